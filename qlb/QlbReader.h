#pragma once
// The Quick Library reader: finds a library's own header through the file's
// DOS executable header, checks its magic word, and walks its code and data
// symbol tables. It reads bytes and nothing else (no console, no channel, no
// error handler), so the listing command, the command line and the fuzz
// target share it.
//
// Using it:
//
//     tarsen::MemoryBytes library(bytes);   // or HostFileBytes, or the listing's channel
//     const tarsen::LibraryHeader header = tarsen::readHeader(library);
//     if (!header.valid()) { /* "Not a valid QBX Quick-Library" */ }
//     for (const tarsen::SymbolTable table : {tarsen::SymbolTable::Code, tarsen::SymbolTable::Data}) {
//         tarsen::TableWalk walk(library, header, table);
//         while (const std::optional<tarsen::SymbolEntry> entry = walk.next())
//             if (entry->listed) use(entry->name);  // the name is valid until the next next()
//     }
//
// Failures are thrown as dos::DosError: BadRecordNumber for a read below
// position 1, Overflow for a position that would pass 2,147,483,647, and
// whatever a source throws when it cannot read. A walk that threw has not
// moved: calling next() again performs the same entry again, which is how
// the listing retries a step through its error handler.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarsen {

// A library's bytes, by 1-based position: position 1 is the first byte, and
// position p is file offset p - 1. The two reads the reader makes follow the
// same rules whatever the source.
class LibraryBytes {
public:
    virtual ~LibraryBytes() = default;

    // A fixed-size record (a header, a table entry): the bytes the library
    // lacks read as zeros, so a read past the end never fails.
    void readRecord(std::int64_t position, std::span<char> record);
    // Up to into.size() bytes: fewer only where the library ends, none from
    // past its end. Returns how many.
    std::size_t readBytes(std::int64_t position, std::span<char> into);
    // Both: a position below 1 is BadRecordNumber.

protected:
    // What a source provides: the bytes from position (1 or more) on, up to
    // into.size(), fewer only where the library ends; returns how many.
    virtual std::size_t bytesAt(std::int64_t position, std::span<char> into) = 0;
};

// A library held in memory: for the fuzz target and the tests.
class MemoryBytes final : public LibraryBytes {
public:
    // The bytes stay the caller's and must outlive the source.
    explicit MemoryBytes(std::span<const char> bytes) : bytes_(bytes) {}
    explicit MemoryBytes(std::string&&) = delete;

protected:
    std::size_t bytesAt(std::int64_t position, std::span<char> into) override;

private:
    std::span<const char> bytes_;
};

// The start of the DOS executable header (24 bytes); only these fields are used.
struct EXEHDR {
    std::uint16_t CPARHDR = 0;  // header size in 16-byte paragraphs
    std::uint16_t IP = 0;       // entry point offset
    std::uint16_t CS = 0;       // entry point segment, relative to the load image
};

// The Quick Library header (12 bytes), at the executable's entry point.
struct QBHDR {
    std::uint16_t MAGIC = 0;
    std::int16_t SYMSTART = 0;  // code symbol table, from the header's first byte
    std::int16_t DATSTART = 0;  // data symbol table, likewise
};

inline constexpr std::uint16_t QlbMagic = 0x6C75;

// What the header check finds.
struct LibraryHeader {
    EXEHDR EHDR;
    std::int32_t QHDRPOS = 0;  // position of QBHDR
    QBHDR QHDR;
    bool valid() const { return QHDR.MAGIC == QlbMagic; }
};

// The header check: EHDR from position 1, QHDRPOS from it, QHDR from there.
LibraryHeader readHeader(LibraryBytes& library);

// Whether a symbol name is listed: names starting "__", "$", "B$" or "b$" are
// the run-time library's own and are left out.
bool isListedName(std::string_view SNAME);

enum class SymbolTable { Code, Data };

// One entry of a symbol table as the walk reads it.
struct SymbolEntry {
    SymbolTable table;
    // The bytes before the first zero among the 40 read at the entry's name,
    // empty when none of them is zero (or the library has none there).
    std::string_view name;
    bool listed;  // isListedName(name)
};

// DUMPSYM's reading of one table: the first entry at the table's start
// always belongs to it, each later one up to the first whose FLAGS is zero.
// The table and the names are read in large pieces, so a walk costs a few
// reads of its source, not several per entry.
class TableWalk {
public:
    TableWalk(LibraryBytes& library, const LibraryHeader& header, SymbolTable table);
    ~TableWalk();
    TableWalk(TableWalk&&) noexcept;
    TableWalk& operator=(TableWalk&&) = delete;

    // The next entry, or nothing once the table has ended.
    std::optional<SymbolEntry> next();

private:
    struct Piece;  // bytes of the library held from one read
    const char* entryAt(std::int64_t position);
    std::string_view nameAt(std::int64_t position);

    LibraryBytes& library_;
    SymbolTable table_;
    std::int32_t QHDRPOS_;
    std::int64_t NEXTSYM_;  // position of the entry read next
    bool first_ = true;
    bool ended_ = false;
    std::unique_ptr<Piece> entries_;  // a run of the table
    std::unique_ptr<Piece> names_;    // every byte a name of this library can start at
};

}  // namespace tarsen
