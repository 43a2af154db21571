#include "qlb/QlbReader.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "console/machine/DosError.h"

namespace tarsen {

namespace {
constexpr std::size_t ExecutableHeaderSize = 24;
constexpr std::size_t LibraryHeaderSize = 12;
constexpr std::int64_t EntrySize = 8;
// A name is looked for in this many bytes; one that fills them all has no
// closing zero and comes out empty.
constexpr std::size_t NameReadSize = 40;
// A name lies at a 16-bit signed offset from the library header.
constexpr std::int64_t NamesBefore = 32768;
constexpr std::int64_t NamesAfter = 32767 + NameReadSize;
// The table is read this many bytes at a time.
constexpr std::size_t TablePieceSize = 64 * 1024;

std::uint16_t field16(const char* record, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(record[offset]) |
                                      static_cast<unsigned char>(record[offset + 1]) << 8);
}

std::int16_t signedField16(const char* record, std::size_t offset) {
    return static_cast<std::int16_t>(field16(record, offset));
}

// A position the reader may use: 32-bit signed, like every position.
std::int64_t checkedPosition(std::int64_t position) {
    if (position > INT32_MAX) throw dos::DosError(dos::ErrorNumber::Overflow);
    return position;
}

// The bytes before the first zero among the 40 at name. All 40 may be read:
// the caller makes those past the library's end non-zero. Eight bytes are
// tested at once; the lowest byte flagged is always a true zero.
std::string_view nameBefore40thByte(const char* name) {
    static_assert(std::endian::native == std::endian::little, "the zero search reads words low byte first");
    static_assert(NameReadSize % 8 == 0);
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t Highs = 0x8080808080808080;
    for (std::size_t at = 0; at < NameReadSize; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, name + at, sizeof word);
        if (const std::uint64_t zeros = (word - Ones) & ~word & Highs)
            return std::string_view(name, at + static_cast<std::size_t>(std::countr_zero(zeros)) / 8);
    }
    return {};
}
}  // namespace

void LibraryBytes::readRecord(std::int64_t position, std::span<char> record) {
    const std::size_t got = readBytes(position, record);
    std::fill(record.begin() + static_cast<std::ptrdiff_t>(got), record.end(), '\0');
}

std::size_t LibraryBytes::readBytes(std::int64_t position, std::span<char> into) {
    if (position < 1) throw dos::DosError(dos::ErrorNumber::BadRecordNumber);
    return bytesAt(position, into);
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

bool isListedName(std::string_view SNAME) {
    const std::string_view T = SNAME.substr(0, 2);
    if (T == "__") return false;
    if (SNAME.starts_with('$')) return false;
    // T$ in capitals is "B$": capitals change only a to z, so only b and B.
    if (T == "B$" || T == "b$") return false;
    return true;
}

struct TableWalk::Piece {
    explicit Piece(std::size_t capacity) : bytes(std::make_unique_for_overwrite<char[]>(capacity)) {}
    std::unique_ptr<char[]> bytes;
    std::int64_t start = 0;  // position of bytes[0]
    std::size_t held = 0;    // bytes the library had there
    // Whether [position, position + count) lies within what is held.
    bool holds(std::int64_t position, std::int64_t count) const {
        return position >= start && position + count <= start + static_cast<std::int64_t>(held);
    }
};

TableWalk::TableWalk(LibraryBytes& library, const LibraryHeader& header, SymbolTable table)
    : library_(library),
      table_(table),
      QHDRPOS_(header.QHDRPOS),
      NEXTSYM_(std::int64_t{table == SymbolTable::Code ? header.QHDR.SYMSTART : header.QHDR.DATSTART} +
               header.QHDRPOS) {}

TableWalk::~TableWalk() = default;
TableWalk::TableWalk(TableWalk&&) noexcept = default;

std::optional<SymbolEntry> TableWalk::next() {
    if (ended_) return std::nullopt;
    const char* QLBSYM = entryAt(checkedPosition(NEXTSYM_));
    // The first entry belongs to the table whatever its FLAGS.
    if (!first_ && field16(QLBSYM, 0) == 0) {
        ended_ = true;
        return std::nullopt;
    }
    const std::int64_t after = checkedPosition(NEXTSYM_ + EntrySize);
    const std::int64_t CURRENTSYM = checkedPosition(std::int64_t{signedField16(QLBSYM, 2)} + QHDRPOS_);
    const std::string_view SNAME = nameAt(CURRENTSYM);
    // Nothing has moved until here, so that a failed entry is read again whole.
    NEXTSYM_ = after;
    first_ = false;
    return SymbolEntry{table_, SNAME, isListedName(SNAME)};
}

const char* TableWalk::entryAt(std::int64_t position) {
    if (entries_ && entries_->holds(position, EntrySize))
        return entries_->bytes.get() + (position - entries_->start);
    if (!entries_) entries_ = std::make_unique<Piece>(TablePieceSize);
    entries_->held = 0;  // nothing until the read has succeeded
    const std::span<char> piece(entries_->bytes.get(), TablePieceSize);
    const std::size_t got = library_.readBytes(position, piece);
    entries_->start = position;
    entries_->held = got;
    // An entry cut by the end of the library: what it lacks reads as zeros.
    if (got < EntrySize) std::fill(piece.begin() + static_cast<std::ptrdiff_t>(got), piece.begin() + EntrySize, '\0');
    return entries_->bytes.get();
}

std::string_view TableWalk::nameAt(std::int64_t position) {
    if (position < 1) throw dos::DosError(dos::ErrorNumber::BadRecordNumber);
    if (!names_) {
        // Every name starts within 32 KB of the header: one read holds them all.
        const std::int64_t start = std::max<std::int64_t>(1, QHDRPOS_ - NamesBefore);
        const auto size = static_cast<std::size_t>(QHDRPOS_ + NamesAfter - start);
        auto names = std::make_unique<Piece>(size + NameReadSize);
        names->held = library_.readBytes(start, std::span<char>(names->bytes.get(), size));
        names->start = start;
        // Past the library's end no byte is zero: a name running into it has no closing zero.
        std::fill_n(names->bytes.get() + names->held, NameReadSize, '\xFF');
        names_ = std::move(names);
    }
    if (!names_->holds(position, 1)) return {};
    return nameBefore40thByte(names_->bytes.get() + (position - names_->start));
}

}  // namespace tarsen
