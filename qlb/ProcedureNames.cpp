#include "qlb/ProcedureNames.h"

namespace tarsen {
void PRINT_PROC_NAMES(Program& program) {
    program.dos.ClearScreen();
    program.dos.PrintText("The procedure-name listing is not built yet.", dos::Ending::Newline);
    program.dos.WaitForKey();
}
}  // namespace tarsen
