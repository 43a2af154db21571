#pragma once
#include "program/Program.h"

namespace tarsen {
// Main-menu key "0": the sign-off screen, then the orderly end of the program
// (ProgramEnd with status 0).
[[noreturn]] void GOODBYE(Program& program);
}  // namespace tarsen
