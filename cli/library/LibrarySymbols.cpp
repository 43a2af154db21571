#include "cli/library/LibrarySymbols.h"

namespace tarsen::cli {

LibraryFailure LibraryFailure::ofReader(const PositionError& fault) {
    return unreadable(fault.where() == PositionError::Where::BeforeTheStart
                          ? "a table or a name lies before the start of the file"
                          : "a table runs past the largest position a library has");
}

LibraryFacts checkLibrary(LibraryFile& library) {
    if (const KeptLibrary* kept = library.kept()) return kept->facts();
    return checkLibrary(library.bytes(), library.header());
}

}  // namespace tarsen::cli
