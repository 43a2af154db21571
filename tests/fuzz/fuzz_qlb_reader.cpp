// Any bytes given to the reader as a Quick Library are checked and walked,
// with names in the listing's reach and whole, without a crash, a hang or a
// read out of bounds; every entry is one the bytes allow, and each walk ends
// within what the library's size allows.
// The reader gets the bytes straight from memory: no console, no file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qlb/reader/QlbReader.h"

namespace {

// Random bytes seldom hold the magic word where the executable header points,
// so the walk would hardly be reached: an odd first byte (never examined by
// the reader) puts it there.
std::string libraryFrom(const std::uint8_t* data, std::size_t size) {
    std::string library(reinterpret_cast<const char*>(data), size);
    if (size < 24 || (data[0] & 1) == 0) return library;
    auto field = [&](std::size_t at) { return std::size_t{data[at]} | std::size_t{data[at + 1]} << 8; };
    const std::size_t header = (field(8) + field(22)) * 16 + field(20);
    if (header + 8 <= size) {
        library[header + 6] = '\x75';
        library[header + 7] = '\x6C';
    }
    return library;
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = libraryFrom(data, size);
    tarsen::MemoryBytes library(bytes);
    const tarsen::LibraryHeader header = tarsen::readHeader(library);
    if (!header.valid()) return 0;
    // The magic word is bytes of the file; the rest of the header may lie past its end.
    check(header.QHDRPOS >= 1 && static_cast<std::size_t>(header.QHDRPOS) + 7 <= size);
    for (const tarsen::NameReach reach : {tarsen::NameReach::Listing, tarsen::NameReach::Whole}) {
        for (const tarsen::SymbolTable table : {tarsen::SymbolTable::Code, tarsen::SymbolTable::Data}) {
            tarsen::TableWalk walk(library, header, table, reach);
            // A table lists at most one entry per 8 bytes the file holds, plus its
            // first entry and the one cut by the end.
            std::size_t entries = 0;
            try {
                while (const std::optional<tarsen::SymbolEntry> entry = walk.next()) {
                    check(++entries <= size / 8 + 2);
                    check(entry->table == table);
                    check(entry->name.size() <= (reach == tarsen::NameReach::Whole ? tarsen::WholeNameMost : 39));
                    check(entry->name.find('\0') == std::string_view::npos);
                    check(entry->listed == tarsen::isListedName(entry->name));
                    // The name is bytes of the library.
                    check(entry->name.empty() || bytes.find(entry->name) != std::string::npos);
                }
            } catch (const tarsen::PositionError& error) {
                // A position before the file; no library reaches 2 GB.
                check(error.where() == tarsen::PositionError::Where::BeforeTheStart);
            }
        }
    }
    return 0;
}
