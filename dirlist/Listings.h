#pragma once
// The three destinations of the directory listing. Each listing reads the
// settings it needs and ends towards the main screen.

#include "program/Program.h"

namespace tarsen {

void LIST_SCREEN(Program& program);
void LIST_DISK_FILE(Program& program);
void LIST_PRINTER(Program& program);

}  // namespace tarsen
