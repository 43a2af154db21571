#include "cli/library/LibrarySymbols.h"

namespace tarsen::cli {

LibraryFailure LibraryFailure::ofReader(const PositionError& fault) {
    return unreadable(fault.where() == PositionError::Where::BeforeTheStart
                          ? "a table or a name lies before the start of the file"
                          : "a table runs past the largest position a library has");
}

}  // namespace tarsen::cli
