#pragma once
// What a checking walk finds in a Quick Library: the facts of its headers
// and tables that `info` shows, and the problems `check` reports, worded so
// that scripts can match them. The tables are walked by the one reader,
// names whole, as the commands for scripts read them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/LibrarySymbols.h"
#include "qlb/reader/QlbReader.h"

namespace tarsen::cli {

struct TableFacts {
    std::int64_t offset = 0;  // the file offset of its first entry
    long entries = 0;         // every entry the walk takes
    long listed = 0;          // those `symbols` lists without --all
};

struct LibraryFacts {
    std::int64_t size = 0;
    // What the executable header's page count and last-page byte count
    // give, where the file starts with its signature.
    std::optional<std::int64_t> executableSize;
    EXEHDR EHDR;
    std::int64_t headerOffset = 0;  // the file offset of QBHDR
    bool valid = false;
    TableFacts code, data;  // where it is valid
    // In the order they are reported; none for a sound library. A file that
    // is not a library has one alone: NotAQuickLibrary.
    std::vector<std::string> problems;
};

// The library's size is asked of its bytes once, when the walk first needs
// it. Throws what its bytes throw when they cannot be read, and
// std::bad_alloc.
LibraryFacts checkLibrary(LibraryFile& library);

}  // namespace tarsen::cli
