#include "qlb/QlbReader.h"

#include <algorithm>
#include <array>


namespace tarsen {

namespace {
constexpr int ExecutableHeaderSize = 24;
constexpr int LibraryHeaderSize = 12;
constexpr int EntrySize = 8;
// A name is looked for in this many bytes; one that fills them all has no
// closing zero and comes out empty.
constexpr int NameReadSize = 40;

std::uint16_t field16(std::string_view record, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(record[offset]) |
                                      static_cast<unsigned char>(record[offset + 1]) << 8);
}

std::int16_t signedField16(std::string_view record, std::size_t offset) {
    return static_cast<std::int16_t>(field16(record, offset));
}
}  // namespace

bool isListedName(std::string_view SNAME) {
    const std::string_view T = SNAME.substr(0, 2);
    if (T == "__") return false;
    if (SNAME.starts_with('$')) return false;
    // T$ in capitals is "B$": capitals change only a to z, so only b and B.
    if (T == "B$" || T == "b$") return false;
    return true;
}

bool QlbReader::checkHeader() {
    dos::Console& dos = program_.dos;
    const dos::Text exeHeader = program_.step(
        [&] { return dos.ReadRecordAt(LibraryChannel, std::nullopt, ExecutableHeaderSize); });
    EXEHDR& EHDR = globals_.EHDR;
    EHDR.CPARHDR = field16(exeHeader, 8);
    EHDR.IP = field16(exeHeader, 20);
    EHDR.CS = field16(exeHeader, 22);

    // At most (2 * 65535) * 16 + 65535 + 1: no overflow in 32 bits.
    globals_.QHDRPOS = (std::int32_t{EHDR.CPARHDR} + EHDR.CS) * 16 + EHDR.IP + 1;

    const dos::Text libraryHeader = program_.step(
        [&] { return dos.ReadRecordAt(LibraryChannel, globals_.QHDRPOS, LibraryHeaderSize); });
    QBHDR& QHDR = globals_.QHDR;
    QHDR.MAGIC = field16(libraryHeader, 6);
    QHDR.SYMSTART = signedField16(libraryHeader, 8);
    QHDR.DATSTART = signedField16(libraryHeader, 10);
    return QHDR.MAGIC == QlbMagic;
}

QBSYM QlbReader::readEntryAt(std::int32_t position) {
    std::array<char, EntrySize> entry;
    library_.ReadRecordAt(position, entry);
    const std::string_view bytes(entry.data(), entry.size());
    return QBSYM{field16(bytes, 0), signedField16(bytes, 2)};
}

void QlbReader::DUMPSYM(std::int16_t SYMSTART, std::int32_t QHDRPOS) {
    std::int32_t NEXTSYM = SYMSTART + QHDRPOS;
    // The first entry belongs to the table whatever its FLAGS.
    QBSYM QLBSYM = readEntryAt(NEXTSYM);
    dos::Text line = "  ";  // reused: a long table costs no allocation per line
    for (;;) {
        NEXTSYM = library_.FilePosition();
        const std::int32_t CURRENTSYM = QLBSYM.NAMESTART + QHDRPOS;
        library_.SeekFile(CURRENTSYM);
        const std::string_view PROSPECT = library_.ReadBytes(NameReadSize);
        const auto zero = std::find(PROSPECT.begin(), PROSPECT.end(), '\0');
        const std::string_view SNAME =
            PROSPECT.substr(0, zero == PROSPECT.end() ? 0 : static_cast<std::size_t>(zero - PROSPECT.begin()));
        if (isListedName(SNAME)) {
            line.resize(2);
            line.append(SNAME);
            program_.step(
                [&] { program_.dos.WriteFileText(ListingChannel, line, dos::Ending::Newline); });
        }
        QLBSYM = readEntryAt(NEXTSYM);
        if (QLBSYM.FLAGS == 0) break;
    }
    library_.syncChannel();
}

}  // namespace tarsen
