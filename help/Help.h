#pragma once
#include "program/Program.h"

namespace tarsen {
// Main-menu key "H": the help menu and its four pages.
void HELPME(Program& program);
}  // namespace tarsen
