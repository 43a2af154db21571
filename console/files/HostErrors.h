#pragma once
// The one table from host errno values to DOS error numbers.

namespace dos {

// What the failing host call was doing; the same errno means different things
// to a disk, a printer and a program start.
enum class HostActivity {
    Disk,     // files and directories
    Printer,  // the printer stream
    Spawn,    // starting a program
};

// The DOS error number for a host errno: for a disk, ENOENT 53 (76 when
// missingIsDirectory, a directory on the way), ENOTDIR 76, EACCES/EISDIR/EPERM
// 75, EROFS/ETXTBSY/EBUSY 70, EMFILE/ENFILE 67, ENOSPC/EDQUOT/EFBIG 61,
// ENAMETOOLONG 64, ENOMEDIUM 71, EMEDIUMTYPE 72, ENOMEM 7, any other 57.
int dosErrorNumber(int errnoValue, HostActivity activity = HostActivity::Disk,
                   bool missingIsDirectory = false);

// Throws DosError with that number.
[[noreturn]] void throwHostError(int errnoValue, HostActivity activity = HostActivity::Disk,
                                 bool missingIsDirectory = false);

}  // namespace dos
