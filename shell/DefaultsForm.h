#pragma once
#include "program/Program.h"

namespace tarsen {
// Main-menu key "1": the form on which the five settings are typed anew; they
// take effect at once and replace TARSEN.DEF.
void SET_GLOBAL_OPTIONS(Program& program);
}  // namespace tarsen
