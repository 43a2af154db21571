#pragma once
// The main screen: START draws it, MAINLOOP runs its clock and one-key menu.

#include "program/Program.h"

namespace tarsen {

// Closes every file a command left open, shows main.ovl and writes the date.
void START(Program& program);

// Rewrites the time while it waits for a key, then runs the command the key
// chooses and returns when that command goes back to START. Keys that choose
// nothing are ignored.
void MAINLOOP(Program& program);

}  // namespace tarsen
