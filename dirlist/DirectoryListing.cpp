#include "dirlist/DirectoryListing.h"

namespace tarsen {
void DISPLAY_QLB_FILES(Program& program) {
    program.dos.ClearScreen();
    program.dos.PrintText("The directory listing is not built yet.", dos::Ending::Newline);
    program.dos.WaitForKey();
}
}  // namespace tarsen
