#include "help/Help.h"

namespace tarsen {
void HELPME(Program& program) {
    program.dos.ClearScreen();
    program.dos.PrintText("The help is not built yet.", dos::Ending::Newline);
    program.dos.WaitForKey();
}
}  // namespace tarsen
