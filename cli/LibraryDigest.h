#pragma once
// What the reader finds in a library, kept in its place while its bytes are
// not: what an archive's walk holds of a library that comes before its turn
// in the order, so that its bytes need be neither held nor read again. A
// LibraryFile made of a digest gives readSymbols() and checkLibrary() what
// they gave of the bytes, failures included: the header, every entry of both
// tables with its name, and the facts of the check.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/LibraryCheck.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

class LibraryDigest {
public:
    // Reads the library through: its header, and where it is valid its
    // tables, then the check. Throws std::bad_alloc.
    explicit LibraryDigest(LibraryBytes& bytes);

    const LibraryHeader& header() const { return header_; }
    // What checkLibrary() gave, or its failure, thrown.
    LibraryFacts facts() const;
    // About what the digest takes of memory.
    std::size_t heldBytes() const;

private:
    friend void replaySymbols(const LibraryDigest& digest, const SymbolVisit& visit);

    struct Entry {
        SymbolTable table;
        bool listed;
        std::uint32_t nameSize;
        std::size_t nameAt;  // in names_
        std::int64_t CURRENTSYM;
    };

    LibraryHeader header_;
    std::string names_;
    std::vector<Entry> entries_;
    std::optional<LibraryFailure> symbolsFailure_;
    std::variant<LibraryFacts, LibraryFailure> facts_;
};

}  // namespace tarsen::cli
