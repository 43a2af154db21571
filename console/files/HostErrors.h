#pragma once
// The one table from host errno values to DOS error numbers.

#include "console/machine/DosError.h"

namespace dos {

// What the failing host call was doing; the same errno means different things
// to a disk, a printer and a program start.
enum class HostActivity {
    Disk,     // files and directories
    Printer,  // the printer stream
    Spawn,    // starting a program
};

// The DOS error number for a host errno, from the activity's table in
// HostErrors.cpp. For a disk, ENOENT is FileNotFound, or PathNotFound when
// missingIsDirectory (a directory on the way is missing). An errno that a
// table does not name is DeviceIoError for a disk or the printer, and
// IllegalFunctionCall (it cannot be started) for a program start.
ErrorNumber dosErrorNumber(int errnoValue, HostActivity activity = HostActivity::Disk,
                           bool missingIsDirectory = false);

// Throws DosError with that number.
[[noreturn]] void throwHostError(int errnoValue, HostActivity activity = HostActivity::Disk,
                                 bool missingIsDirectory = false);

}  // namespace dos
