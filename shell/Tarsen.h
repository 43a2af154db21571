#pragma once
// TARSEN, the main module: start-up, then the main screen and its commands
// until the program ends.

#include "program/Program.h"

namespace tarsen {

// Runs the whole program on the program's console and returns its exit
// status: 0 for every orderly end, 130 after the break key. The error handler
// is in force from the first step, since every step goes through it.
int run(Program& program);

}  // namespace tarsen
