#pragma once
// What the reader finds in a library, kept in its place while its bytes are
// not: what an archive's walk holds of a library that comes before its turn
// in the order, so that its bytes need be neither held nor read again. A
// LibraryFile made of a digest gives readSymbols() and checkLibrary() what
// they gave of the bytes, failures included: the header, every entry of both
// tables with its name, and the facts of the check.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/library/LibraryCheck.h"
#include "cli/library/LibrarySymbols.h"

namespace tarsen::cli {

class LibraryDigest final : public KeptLibrary {
public:
    // The digest of a library, read through: its header, and where it is
    // valid its tables, then the check; nothing where it would take more
    // than most bytes. Throws std::bad_alloc.
    static std::optional<LibraryDigest> of(LibraryBytes& bytes, std::size_t most);

    const LibraryHeader& header() const override { return header_; }
    std::vector<Finding> replaySymbols(const std::function<void(const SymbolEntry&)>& visit) const override;
    LibraryFacts facts() const override;
    // About what the digest takes of memory.
    std::size_t heldBytes() const;

private:
    LibraryDigest() = default;

    // An entry, its name kept as where it lies among names_: every name
    // starts within 32 KB of the library header, so the bytes the names
    // take are held once, whatever the number of entries.
    struct Entry {
        std::int32_t CURRENTSYM;
        std::uint16_t nameSize;
        bool data;  // of the data table
        bool listed;
    };

    LibraryHeader header_;
    std::vector<Entry> entries_;
    std::string names_;             // the library's bytes from the first name's start to the last name's end
    std::int64_t namesStart_ = 0;   // the position of names_[0]
    std::optional<LibraryFailure> symbolsFailure_;
    std::variant<LibraryFacts, LibraryFailure> facts_;
};

}  // namespace tarsen::cli
