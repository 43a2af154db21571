#pragma once
// What a checking walk finds in a Quick Library: the facts of its headers
// and tables that `info` shows, and the problems `check` reports, worded so
// that scripts can match them. The tables are walked by the one reader,
// names whole, as the commands for scripts read them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qlb/reader/QlbReader.h"

namespace tarsen::cli {

// The problem that stands alone: a file that is not a library has no other.
inline constexpr const char* NotAQuickLibrary = "not a valid Quick Library";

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
    // In the order they are reported; none for a sound library.
    std::vector<std::string> problems;
};

// The library, its header as read from its bytes; size gives how many
// bytes it holds, asked once, when the walk first needs it. Throws what its
// bytes or size throw when they cannot be read, and std::bad_alloc.
LibraryFacts checkLibrary(LibraryBytes& library, const LibraryHeader& header,
                          const std::function<std::int64_t()>& size);

}  // namespace tarsen::cli
