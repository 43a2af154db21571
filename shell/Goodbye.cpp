#include "shell/Goodbye.h"

namespace tarsen {

void GOODBYE(Program& program) {
    dos::Console& console = program.dos;
    console.ClearScreen();
    program.step([&] { console.ShowScreenImage("soreg.ovl"); });
    console.WaitForKey();  // GBLOOP: the sign-off screen stays until a key
    console.ClearScreen();
    program.step([&] { console.CloseAllFiles(); });
    throw dos::ProgramEnd(0);
}

}  // namespace tarsen
