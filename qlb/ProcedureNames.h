#pragma once
#include "program/Program.h"

namespace tarsen {
// Main-menu key "3": lists the code and data symbols of one Quick Library.
void PRINT_PROC_NAMES(Program& program);
}  // namespace tarsen
