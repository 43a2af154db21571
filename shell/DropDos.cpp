/*
 * Shows the way back first, because RunCommand holds control until the interpreter ends.
 */
#include "shell/DropDos.h"

namespace tarsen {

void DROP_DOS(Program& program) {
    program.dos.ClearScreen();
    program.dos.PrintText("Type <EXIT> to return to TARSEN", dos::Ending::Newline);
    program.step([&] { program.dos.RunCommand(""); });
}

}  // namespace tarsen
