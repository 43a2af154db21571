#pragma once
// TARSEN.DEF, the defaults file: five lines, one setting each, exactly as
// typed, in the current directory.

#include "console/machine/Text.h"
#include "program/Program.h"

namespace tarsen {

inline const dos::Text DefaultsFileName = "TARSEN.DEF";

// Reads the five settings from the file on channel 1. A missing file, or one
// short of five lines, is reported and the failed step retried until it
// succeeds; lines after the fifth are never read.
void readDefaults(Program& program);

// Writes the five settings as five lines on an open channel.
void writeDefaults(Program& program, int channel);

}  // namespace tarsen
