#pragma once
#include "program/Program.h"

namespace tarsen {
// Main-menu key "4": the command interpreter, run interactively until the
// user leaves it with EXIT.
void DROP_DOS(Program& program);
}  // namespace tarsen
