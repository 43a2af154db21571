#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

LibraryFailure LibraryFailure::ofReader(const dos::DosError& fault) {
    switch (fault.errorNumber()) {
    case dos::ErrorNumber::BadRecordNumber: return unreadable("a table or a name lies before the start of the file");
    case dos::ErrorNumber::Overflow: return unreadable("a table runs past the largest position a library has");
    default: return unreadable(fault.what());
    }
}

}  // namespace tarsen::cli
