#include "shell/Goodbye.h"

namespace tarsen {

void GOODBYE(Program& program) {
    dos::Console& dos = program.dos;
    dos.ClearScreen();
    program.step([&] { dos.ShowScreenImage("soreg.ovl"); });
    dos.WaitForKey();  // GBLOOP
    dos.ClearScreen();
    program.step([&] { dos.CloseAllFiles(); });
    throw dos::ProgramEnd(0);
}

}  // namespace tarsen
