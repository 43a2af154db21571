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
// A long walk takes the entries in between with forEachHeld(visit) before
// each next(): the same entries in the same order, fewer instructions each.
//
// It stands on the standard library alone. Its own failures are thrown as
// PositionError: a read below position 1, or a position that would pass
// 2,147,483,647; a source's failure to read comes as whatever the source
// throws. A walk that threw has not moved: calling next() again performs the
// same entry again, which is how the listing retries a step through its
// error handler.

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarsen {

// A table or a name at a position no library has. Those who use the reader
// say it in their own terms: the listing as a DOS error, the command line as
// a sentence.
class PositionError : public std::runtime_error {
public:
    enum class Where {
        BeforeTheStart,  // below position 1
        PastTheLargest,  // past 2,147,483,647, the largest position
    };
    explicit PositionError(Where where);
    Where where() const { return where_; }

private:
    Where where_;
};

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
    // Both: a position below 1 is PositionError::Where::BeforeTheStart.

    // How many bytes the library holds, as its source tells; a source that
    // cannot tell says what a read met at the library's end, once one from
    // one of its bytes (or from its start) has; else nothing.
    virtual std::optional<std::int64_t> size() const { return sizeSeen_; }

protected:
    // What a source provides: the bytes from position (1 or more) on, up to
    // into.size(), fewer only where the library ends; returns how many.
    virtual std::size_t bytesAt(std::int64_t position, std::span<char> into) = 0;

private:
    std::optional<std::int64_t> sizeSeen_;
};

// A library held in memory: for the fuzz target and the tests.
class MemoryBytes final : public LibraryBytes {
public:
    // The bytes stay the caller's and must outlive the source.
    explicit MemoryBytes(std::span<const char> bytes) : bytes_(bytes) {}
    explicit MemoryBytes(std::string&&) = delete;

    std::optional<std::int64_t> size() const override { return static_cast<std::int64_t>(bytes_.size()); }

protected:
    std::size_t bytesAt(std::int64_t position, std::span<char> into) override;

private:
    std::span<const char> bytes_;
};

// The start of the DOS executable header (24 bytes); only these fields are used.
struct EXEHDR {
    // The first six bytes of OTHER1: "MZ" (or "ZM"), then the executable's
    // size as whole 512-byte pages, the last holding LASTPAGE bytes (0: all).
    std::uint16_t SIGNATURE = 0;
    std::uint16_t LASTPAGE = 0;
    std::uint16_t PAGES = 0;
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
inline constexpr std::int64_t SymbolEntrySize = 8;  // a QBSYM
// The listing looks for a name in this many bytes; one that fills them all
// has no closing zero and comes out empty.
inline constexpr std::size_t NameReadSize = 40;
// A whole name is read to its closing zero, but no further than this.
inline constexpr std::size_t WholeNameMost = 4096;

// How far a walk reads a name.
enum class NameReach {
    Listing,  // the listing's NameReadSize bytes: a name that fills them comes out empty
    // To its closing zero, up to WholeNameMost bytes or the library's end; a
    // name with no zero there is the bytes there are. The commands for scripts'.
    Whole,
};

// The little-endian 16-bit field at offset in a record.
inline std::uint16_t field16(const char* record, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(record[offset]) |
                                      static_cast<unsigned char>(record[offset + 1]) << 8);
}
inline std::int16_t signedField16(const char* record, std::size_t offset) {
    return static_cast<std::int16_t>(field16(record, offset));
}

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
[[gnu::always_inline]] inline bool isListedName(std::string_view SNAME) {
    if (SNAME.empty()) return true;
    if (SNAME[0] == '$') return false;
    if (SNAME.size() < 2) return true;
    // The first two bytes as one number, the first the low byte. In capitals
    // they are "B$" only for "B$" and "b$": setting bit 5 of the first byte
    // makes b of exactly those two.
    const std::uint16_t T = field16(SNAME.data(), 0);
    return T != ('_' | '_' << 8) && (T | 0x20) != ('b' | '$' << 8);
}

enum class SymbolTable { Code, Data };

// One entry of a symbol table as the walk reads it.
struct SymbolEntry {
    SymbolTable table;
    // The bytes before the first zero at the entry's name, as far as the
    // walk's NameReach goes.
    std::string_view name;
    bool listed;  // isListedName(name)
    std::int64_t CURRENTSYM;  // the position of the name's first byte
};

// DUMPSYM's reading of one table: the first entry at the table's start
// always belongs to it, each later one up to the first whose FLAGS is zero.
// The table and the names are read in large pieces, so a walk costs a few
// reads of its source, not several per entry.
class TableWalk {
public:
    TableWalk(LibraryBytes& library, const LibraryHeader& header, SymbolTable table,
              NameReach reach = NameReach::Listing);
    // The walk of another table of the same library, taking over what
    // before has read (the names, the last run of its table) and its reach,
    // so that a library's second walk reads again only what the first did
    // not hold.
    TableWalk(TableWalk&& before, SymbolTable table);

    // The next entry, or nothing once the table has ended. Inline is the way
    // nearly every entry goes: held by the last read of the table, well
    // before the last position, naming bytes that the names' read holds
    // whole, a name that ends within its first 40 bytes (or any, in the
    // listing's reach). The table's end and everything else take every check.
    [[gnu::always_inline]] std::optional<SymbolEntry> next() {
        if (NEXTSYM_ + SymbolEntrySize <= entriesShortcutEnd_) {
            const char* QLBSYM = entries_.at(NEXTSYM_);
            const auto name = static_cast<std::uint64_t>(std::int64_t{signedField16(QLBSYM, 2)} + namesBias_);
            if ((first_ || field16(QLBSYM, 0) != 0) && name < namesShortcutEnd_) {
                const std::optional<std::string_view> SNAME = nameIn40Bytes(names_.bytes.get() + name);
                if (SNAME || reach_ == NameReach::Listing) {
                    NEXTSYM_ += SymbolEntrySize;
                    first_ = false;
                    const std::string_view shown = SNAME ? *SNAME : std::string_view();
                    return SymbolEntry{table_, shown, isListedName(shown),
                                       static_cast<std::int64_t>(name) + names_.start};
                }
            }
        }
        return nextChecked();
    }

    // Calls visit(const SymbolEntry&) for each of the coming entries that
    // next() would take inline, one after the other, and stops before the
    // first that needs a check (which next() then performs). Reads nothing,
    // so it never fails; the walk has moved past each entry before its visit,
    // so an entry is never visited twice, whatever a visit throws. The walk's
    // state stays in registers between entries: the way a long listing goes.
    template <class Visit>
    [[gnu::always_inline]] void forEachHeld(Visit&& visit) {
        if (first_) return;  // the first entry takes next(), which also reads the names
        const char* const entries = entries_.bytes.get();
        const std::int64_t entriesStart = entries_.start;
        const std::int64_t entriesEnd = entriesShortcutEnd_;
        const char* const names = names_.bytes.get();
        const std::int64_t namesStart = names_.start;
        const std::int64_t bias = namesBias_;
        const std::uint64_t namesEnd = namesShortcutEnd_;
        const SymbolTable table = table_;
        const NameReach reach = reach_;
        for (std::int64_t position = NEXTSYM_; position + SymbolEntrySize <= entriesEnd;) {
            const char* QLBSYM = entries + (position - entriesStart);
            const auto name = static_cast<std::uint64_t>(std::int64_t{signedField16(QLBSYM, 2)} + bias);
            if (field16(QLBSYM, 0) == 0 || name >= namesEnd) return;
            const std::optional<std::string_view> SNAME = nameIn40Bytes(names + name);
            if (!SNAME && reach == NameReach::Whole) return;
            const std::string_view shown = SNAME ? *SNAME : std::string_view();
            position += SymbolEntrySize;
            NEXTSYM_ = position;
            visit(SymbolEntry{table, shown, isListedName(shown), static_cast<std::int64_t>(name) + namesStart});
        }
    }

private:
    // Bytes of the library held from one read.
    struct Piece {
        std::unique_ptr<char[]> bytes;
        std::int64_t start = 0;  // position of bytes[0]
        std::size_t held = 0;    // how many the library had there
        bool holds(std::int64_t position, std::int64_t count) const {
            return position >= start && position + count <= start + static_cast<std::int64_t>(held);
        }
        const char* at(std::int64_t position) const { return bytes.get() + (position - start); }
    };

    // The bytes before the first zero among the 40 at name, all of which may
    // be read (those past the library's end are made non-zero); nothing when
    // none is zero, which the listing shows as the empty name and a whole
    // walk reads on through the checks. Eight bytes are tested at once; the
    // lowest byte flagged is always a true zero.
    [[gnu::always_inline]] static std::optional<std::string_view> nameIn40Bytes(const char* name) {
        static_assert(std::endian::native == std::endian::little, "the zero search reads words low byte first");
        static_assert(NameReadSize % 8 == 0);
        constexpr std::uint64_t Ones = 0x0101010101010101;
        constexpr std::uint64_t Highs = 0x8080808080808080;
#pragma GCC unroll 5
        for (std::size_t at = 0; at < NameReadSize; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, name + at, sizeof word);
            if (const std::uint64_t zeros = (word - Ones) & ~word & Highs)
                return std::string_view(name, at + static_cast<std::size_t>(std::countr_zero(zeros)) / 8);
        }
        return std::nullopt;
    }

    // Every step with its checks: the first entry, the table's end, a read of
    // the library, a position below 1 or past the last.
    std::optional<SymbolEntry> nextChecked();
    const char* readEntries(std::int64_t position);
    std::string_view checkedName(std::int64_t position);
    void readNames(std::int64_t position);  // a piece of the names holding position's
    std::string_view wholeName(std::int64_t position);

    LibraryBytes& library_;
    SymbolTable table_;
    NameReach reach_;
    std::int32_t QHDRPOS_;
    std::int64_t NEXTSYM_;  // position of the entry read next
    std::int16_t SYMSTART_;
    std::int16_t DATSTART_;
    bool first_ = true;
    bool ended_ = false;
    Piece entries_;  // a run of the table
    Piece names_;    // of the bytes a name can start at (within 32 KB of the header), and 40 more
    bool namesEndTheLibrary_ = false;  // the library ended within names_
    std::unique_ptr<char[]> longName_;  // the last name read alone
    // What next() may take without a check: entries ending at or before this
    // position, names at these offsets from the name bytes (NAMESTART plus
    // namesBias_ below namesShortcutEnd_).
    std::int64_t entriesShortcutEnd_ = INT64_MIN;
    std::int64_t namesBias_ = 0;
    std::uint64_t namesShortcutEnd_ = 0;
};

}  // namespace tarsen
