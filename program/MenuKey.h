#pragma once
// The key loop of the main screen and of the destination menu (MAINLOOP,
// PNTPROCLOOP, DISPDIRLOOP): the clock runs while they wait for a key.

#include "program/Program.h"

namespace tarsen {

// Writes the time at row 2, column 6 and polls for a key, again and again
// until one comes; returns that key, which is also in OPTION$.
dos::Key menuKey(Program& program);

}  // namespace tarsen
