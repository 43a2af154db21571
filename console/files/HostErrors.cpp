/*
 * Translates host errno values into DOS error numbers, with a separate switch for each kind of
 * activity because one errno can need different answers. dosErrorNumber picks the switch, and
 * throwHostError wraps its result in a DosError. EAGAIN shows the difference: AccessDenied for a
 * disk, DeviceTimeout for a printer, OutOfMemory for a program start.
 */
#include "console/files/HostErrors.h"

#include <cerrno>

#include "console/machine/DosError.h"

namespace dos {

namespace {
ErrorNumber diskErrorNumber(int errnoValue, bool missingIsDirectory) {
    using enum ErrorNumber;
    switch (errnoValue) {
    case ENOENT:
        // The errno does not say which part of the path was missing, so the caller has to; the
        // flag affects no other case.
        return missingIsDirectory ? PathNotFound : FileNotFound;
    case ENOTDIR:
    case ELOOP:
        return PathNotFound;
    case EACCES:
    case EISDIR:
    case EPERM:
    case ENOTEMPTY:
        return PathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
    case ENOLCK:
        return AccessDenied;  // write-protected, or locked by another program
    case EMFILE:
    case ENFILE:
    case EMLINK:
        return TooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return DiskFull;
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
        return BadFileName;  // a name the host refuses
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case ETIMEDOUT:
    case ESTALE:
    case EHOSTDOWN:
        return DiskNotReady;
    case EMEDIUMTYPE:
    case EUCLEAN:
        return DiskMediaError;
    case ENOMEM:
        return OutOfMemory;
    default:
        return DeviceIoError;  // EIO and any other fault
    }
}

// The choice of group also steers Printer::fail: it keeps the stream open after DeviceTimeout and
// gives it up after any other number. Moving an errno between groups therefore changes whether the
// next write opens the printer afresh.
ErrorNumber printerErrorNumber(int errnoValue) {
    using enum ErrorNumber;
    switch (errnoValue) {
    case EAGAIN:
    case ETIMEDOUT:
    case ENXIO:
    case ENODEV:
    case ENOENT:
    case EBUSY:
        return DeviceTimeout;  // not there, off line, not answering
    case EPIPE:
        return DeviceFault;  // whatever took the job went away
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return PrinterOutOfPaper;  // nowhere left to put the job
    default:
        return DeviceIoError;
    }
}

// Only a shortage of memory or processes is told apart; a missing program, ENOENT, ends in the
// default.
ErrorNumber spawnErrorNumber(int errnoValue) {
    using enum ErrorNumber;
    switch (errnoValue) {
    case ENOMEM:
    case EAGAIN:
        return OutOfMemory;
    default:
        return IllegalFunctionCall;  // it cannot be started
    }
}
}  // namespace

ErrorNumber dosErrorNumber(int errnoValue, HostActivity activity, bool missingIsDirectory) {
    switch (activity) {
    case HostActivity::Printer:
        return printerErrorNumber(errnoValue);
    case HostActivity::Spawn:
        return spawnErrorNumber(errnoValue);
    // Disk leaves the switch for the call below, the only one that is given missingIsDirectory.
    case HostActivity::Disk:
        break;
    }
    return diskErrorNumber(errnoValue, missingIsDirectory);
}

// The errno comes in as an argument, so the caller must read it before another host call can
// change it.
void throwHostError(int errnoValue, HostActivity activity, bool missingIsDirectory) {
    throw DosError(dosErrorNumber(errnoValue, activity, missingIsDirectory));
}

}  // namespace dos
