#pragma once
// The three destinations of the directory listing and its destination menu.
// Each listing reads the settings it needs and ends towards the main screen.

#include "program/Program.h"

namespace tarsen {

void LIST_SCREEN(Program& program);
void LIST_DISK_FILE(Program& program);
void LIST_PRINTER(Program& program);

enum class Destination { MainScreen, Screen, DiskFile, Printer };

// The destination menu "list.ovl" and its key loop DISPDIRLOOP.
Destination DISPLAY_QLB_FILES2(Program& program);

}  // namespace tarsen
