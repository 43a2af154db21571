#include "console/files/HostErrors.h"

#include <cerrno>

#include "console/machine/DosError.h"

namespace dos {

namespace {
int diskErrorNumber(int errnoValue, bool missingIsDirectory) {
    switch (errnoValue) {
    case ENOENT:
        return missingIsDirectory ? 76 : 53;  // Path Not Found, File Not Found
    case ENOTDIR:
    case ELOOP:
        return 76;  // Path Not Found
    case EACCES:
    case EISDIR:
    case EPERM:
    case ENOTEMPTY:
        return 75;  // Path/File Access Error
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
    case ENOLCK:
        return 70;  // Access Denied: write-protected, or locked by another program
    case EMFILE:
    case ENFILE:
    case EMLINK:
        return 67;  // Too Many Files
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 61;  // Disk Full
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
        return 64;  // Bad File Name: a name the host refuses
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case ETIMEDOUT:
    case ESTALE:
    case EHOSTDOWN:
        return 71;  // Disk Not Ready
    case EMEDIUMTYPE:
    case EUCLEAN:
        return 72;  // Disk Media Error
    case ENOMEM:
        return 7;  // Out of Memory
    default:
        return 57;  // Device I/O Error: EIO and any other fault
    }
}

int printerErrorNumber(int errnoValue) {
    switch (errnoValue) {
    case EAGAIN:
    case ETIMEDOUT:
    case ENXIO:
    case ENODEV:
    case ENOENT:
    case EBUSY:
        return 24;  // Device Timeout: not there, off line, not answering
    case EPIPE:
        return 25;  // Device Fault: whatever took the job went away
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 27;  // Printer out of Paper: nowhere left to put the job
    default:
        return 57;
    }
}

int spawnErrorNumber(int errnoValue) {
    switch (errnoValue) {
    case ENOMEM:
    case EAGAIN:
        return 7;  // Out of Memory
    default:
        return 5;  // Illegal Function Call: it cannot be started
    }
}
}  // namespace

int dosErrorNumber(int errnoValue, HostActivity activity, bool missingIsDirectory) {
    switch (activity) {
    case HostActivity::Printer:
        return printerErrorNumber(errnoValue);
    case HostActivity::Spawn:
        return spawnErrorNumber(errnoValue);
    case HostActivity::Disk:
        break;
    }
    return diskErrorNumber(errnoValue, missingIsDirectory);
}

void throwHostError(int errnoValue, HostActivity activity, bool missingIsDirectory) {
    throw DosError(dosErrorNumber(errnoValue, activity, missingIsDirectory));
}

}  // namespace dos
