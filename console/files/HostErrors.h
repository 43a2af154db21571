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

// The DOS error number for a host errno: for a disk, ENOENT FileNotFound
// (PathNotFound when missingIsDirectory, a directory on the way), ENOTDIR
// PathNotFound, EACCES/EISDIR/EPERM PathFileAccessError, EROFS/ETXTBSY/EBUSY
// AccessDenied, EMFILE/ENFILE TooManyFiles, ENOSPC/EDQUOT/EFBIG DiskFull,
// ENAMETOOLONG BadFileName, ENOMEDIUM DiskNotReady, EMEDIUMTYPE DiskMediaError,
// ENOMEM OutOfMemory, any other DeviceIoError.
ErrorNumber dosErrorNumber(int errnoValue, HostActivity activity = HostActivity::Disk,
                           bool missingIsDirectory = false);

// Throws DosError with that number.
[[noreturn]] void throwHostError(int errnoValue, HostActivity activity = HostActivity::Disk,
                                 bool missingIsDirectory = false);

}  // namespace dos
