#include "qlb/reader/QlbReader.h"

#include <algorithm>
#include <climits>

namespace tarsen {

namespace {
constexpr std::size_t ExecutableHeaderSize = 24;
constexpr std::size_t LibraryHeaderSize = 12;
// A name starts at a 16-bit signed offset from the library header.
constexpr std::int64_t NamesBefore = 32768;
constexpr std::int64_t NamesAfter = 32767 + NameReadSize;
// The names' first read, from the first name on: names lie together, and
// most libraries' fit in it.
constexpr std::int64_t NamesFirstRead = 4096;
// The table is read this many bytes at a time.
constexpr std::size_t TablePieceSize = 64 * 1024;

// A position the reader may use: 32-bit signed, like every position.
std::int64_t checkedPosition(std::int64_t position) {
    if (position > INT32_MAX) throw PositionError(PositionError::Where::PastTheLargest);
    return position;
}

}  // namespace

PositionError::PositionError(Where where)
    : std::runtime_error(where == Where::BeforeTheStart ? "a position before the start of the library"
                                                        : "a position past the largest a library has"),
      where_(where) {}

void LibraryBytes::readRecord(std::int64_t position, std::span<char> record) {
    const std::size_t got = readBytes(position, record);
    std::fill(record.begin() + static_cast<std::ptrdiff_t>(got), record.end(), '\0');
}

std::size_t LibraryBytes::readBytes(std::int64_t position, std::span<char> into) {
    if (position < 1) throw PositionError(PositionError::Where::BeforeTheStart);
    const std::size_t got = bytesAt(position, into);
    // A read that stops short at a byte of the library stops at its last;
    // one from past the end only bounds it.
    if (got < into.size() && (got > 0 || position == 1)) sizeSeen_ = position - 1 + static_cast<std::int64_t>(got);
    return got;
}

std::size_t MemoryBytes::bytesAt(std::int64_t position, std::span<char> into) {
    const auto offset = static_cast<std::uint64_t>(position - 1);
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min(into.size(), bytes_.size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes_.data() + offset, count, into.data());
    return count;
}

LibraryHeader readHeader(LibraryBytes& library) {
    LibraryHeader header;
    char exeHeader[ExecutableHeaderSize];
    library.readRecord(1, exeHeader);
    header.EHDR.SIGNATURE = field16(exeHeader, 0);
    header.EHDR.LASTPAGE = field16(exeHeader, 2);
    header.EHDR.PAGES = field16(exeHeader, 4);
    header.EHDR.CPARHDR = field16(exeHeader, 8);
    header.EHDR.IP = field16(exeHeader, 20);
    header.EHDR.CS = field16(exeHeader, 22);

    // At most (2 * 65535) * 16 + 65535 + 1: no overflow in 32 bits.
    header.QHDRPOS = (std::int32_t{header.EHDR.CPARHDR} + header.EHDR.CS) * 16 + header.EHDR.IP + 1;

    char libraryHeader[LibraryHeaderSize];
    library.readRecord(header.QHDRPOS, libraryHeader);
    header.QHDR.MAGIC = field16(libraryHeader, 6);
    header.QHDR.SYMSTART = signedField16(libraryHeader, 8);
    header.QHDR.DATSTART = signedField16(libraryHeader, 10);
    return header;
}

TableWalk::TableWalk(LibraryBytes& library, const LibraryHeader& header, SymbolTable table, NameReach reach)
    : library_(library),
      table_(table),
      reach_(reach),
      QHDRPOS_(header.QHDRPOS),
      NEXTSYM_(std::int64_t{table == SymbolTable::Code ? header.QHDR.SYMSTART : header.QHDR.DATSTART} +
               header.QHDRPOS),
      SYMSTART_(header.QHDR.SYMSTART),
      DATSTART_(header.QHDR.DATSTART) {}

TableWalk::TableWalk(TableWalk&& before, SymbolTable table)
    : library_(before.library_),
      table_(table),
      reach_(before.reach_),
      QHDRPOS_(before.QHDRPOS_),
      NEXTSYM_(std::int64_t{table == SymbolTable::Code ? before.SYMSTART_ : before.DATSTART_} + before.QHDRPOS_),
      SYMSTART_(before.SYMSTART_),
      DATSTART_(before.DATSTART_),
      entries_(std::move(before.entries_)),
      names_(std::move(before.names_)),
      namesEndTheLibrary_(before.namesEndTheLibrary_),
      namesBias_(before.namesBias_),
      namesShortcutEnd_(names_.bytes ? before.namesShortcutEnd_ : 0) {}

std::optional<SymbolEntry> TableWalk::nextChecked() {
    if (ended_) return std::nullopt;
    const std::int64_t position = checkedPosition(NEXTSYM_);
    const char* QLBSYM;
    if (entries_.holds(position, SymbolEntrySize)) {
        QLBSYM = entries_.at(position);
        // Held from its start on, as a piece taken over from another walk
        // may not be: next() may take the rest of the piece.
        entriesShortcutEnd_ = std::min<std::int64_t>(entries_.start + static_cast<std::int64_t>(entries_.held), INT32_MAX);
    } else {
        QLBSYM = readEntries(position);
    }
    // The first entry belongs to the table whatever its FLAGS.
    if (!first_ && field16(QLBSYM, 0) == 0) {
        ended_ = true;
        return std::nullopt;
    }
    const std::int64_t after = checkedPosition(position + SymbolEntrySize);
    const std::int64_t CURRENTSYM = checkedPosition(std::int64_t{signedField16(QLBSYM, 2)} + QHDRPOS_);
    const std::string_view SNAME = checkedName(CURRENTSYM);
    // Nothing has moved until here, so that a failed entry is read again whole.
    NEXTSYM_ = after;
    first_ = false;
    return SymbolEntry{table_, SNAME, isListedName(SNAME), CURRENTSYM};
}

const char* TableWalk::readEntries(std::int64_t position) {
    if (!entries_.bytes) entries_.bytes = std::make_unique_for_overwrite<char[]>(TablePieceSize);
    entries_.held = 0;  // nothing until the read has succeeded
    const std::span<char> piece(entries_.bytes.get(), TablePieceSize);
    entries_.held = library_.readBytes(position, piece);
    entries_.start = position;
    entriesShortcutEnd_ = std::min<std::int64_t>(position + static_cast<std::int64_t>(entries_.held), INT32_MAX);
    // An entry cut by the end of the library: what it lacks reads as zeros.
    if (entries_.held < SymbolEntrySize)
        std::fill(piece.begin() + static_cast<std::ptrdiff_t>(entries_.held), piece.begin() + SymbolEntrySize, '\0');
    return entries_.bytes.get();
}

// The name at position, with every check: before the file, before the
// names are read, where the library ends, longer than 40 bytes.
std::string_view TableWalk::checkedName(std::int64_t position) {
    if (!names_.holds(position, NameReadSize)) {
        if (position < 1) throw PositionError(PositionError::Where::BeforeTheStart);
        // Held, or known to run into the library's end.
        const bool known = names_.bytes && position >= names_.start && namesEndTheLibrary_;
        if (!known) readNames(position);
        if (!names_.holds(position, 1)) return {};
    }
    if (const std::optional<std::string_view> SNAME = nameIn40Bytes(names_.at(position))) return *SNAME;
    if (reach_ == NameReach::Listing) return {};
    return wholeName(position);
}

void TableWalk::readNames(std::int64_t position) {
    // Every name starts within 32 KB of the header. The first read takes the
    // part of that window from the first name on; a name outside what is
    // held takes a read at least twice as large, taking in what was held,
    // so that a few reads at most hold the whole window.
    std::int64_t start = position;
    std::int64_t end = position + NamesFirstRead + std::int64_t{NameReadSize};
    if (names_.bytes) {
        const std::int64_t heldEnd = names_.start + static_cast<std::int64_t>(names_.held);
        const std::int64_t more = std::max(NamesFirstRead, 2 * (heldEnd - names_.start));
        start = std::min({names_.start, position, position + std::int64_t{NameReadSize} - more});
        end = std::max({heldEnd, position + more});
    }
    start = std::max({start, std::int64_t{1}, QHDRPOS_ - NamesBefore});
    end = std::min(end, QHDRPOS_ + NamesAfter);
    const auto size = static_cast<std::size_t>(end - start);
    auto bytes = std::make_unique_for_overwrite<char[]>(size + NameReadSize);
    const std::size_t held = library_.readBytes(start, std::span<char>(bytes.get(), size));
    // Past the library's end no byte is zero: a name running into it has no closing zero.
    std::fill_n(bytes.get() + held, NameReadSize, '\xFF');
    names_ = Piece{std::move(bytes), start, held};
    namesEndTheLibrary_ = held < size;
    namesBias_ = QHDRPOS_ - start;
    // The names whose 40 bytes are all held, at positions that fit 32 bits.
    namesShortcutEnd_ = std::min<std::uint64_t>(held >= NameReadSize ? held - NameReadSize + 1 : 0,
                                                static_cast<std::uint64_t>(INT32_MAX - start + 1));
}

// A name held from its first byte on, with no zero in its first 40: on to
// its first zero, among at most WholeNameMost bytes, or to the library's end.
std::string_view TableWalk::wholeName(std::int64_t position) {
    const auto heldFrom = static_cast<std::size_t>(names_.start + static_cast<std::int64_t>(names_.held) - position);
    const std::string_view held(names_.at(position), std::min(WholeNameMost, heldFrom));
    if (const std::size_t zero = held.find('\0'); zero != std::string_view::npos) return held.substr(0, zero);
    if (held.size() == WholeNameMost || namesEndTheLibrary_) return held;
    // One of the last names, running on past the names' read: read alone.
    if (!longName_) longName_ = std::make_unique_for_overwrite<char[]>(WholeNameMost);
    const std::string_view read(longName_.get(),
                                library_.readBytes(position, std::span<char>(longName_.get(), WholeNameMost)));
    return read.substr(0, read.find('\0'));
}

}  // namespace tarsen
