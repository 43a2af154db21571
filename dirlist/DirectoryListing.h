#pragma once
#include "program/Program.h"

namespace tarsen {
// Main-menu key "2": lists the Quick Libraries of one directory.
void DISPLAY_QLB_FILES(Program& program);
}  // namespace tarsen
