#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

LibraryFailure LibraryFailure::ofReader(const dos::DosError& fault) {
    switch (fault.number()) {
    case 63: return unreadable("a table or a name lies before the start of the file");
    case 6: return unreadable("a table runs past the largest position a library has");
    default: return unreadable(fault.what());
    }
}

LibraryFile::LibraryFile(const std::string& path) : file_(host_, path), header_(readHeader(bytes_)) {
    if (!header_.valid()) throw LibraryFailure::notAQuickLibrary();
}

}  // namespace tarsen::cli
