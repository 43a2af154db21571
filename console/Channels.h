#pragma once
// The numbered file channels: open files, CON and PRN.

#include "console/DosFileSystem.h"
#include "console/Printer.h"

namespace dos {

class Console;

class Channels {
public:
    Channels(DosFileSystem& files, Printer& printer, Console& console);
};

}  // namespace dos
