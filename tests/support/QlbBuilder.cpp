/*
 * Turns symbol lists and layout options into the bytes of a library file. buildQlb first settles
 * the place of the header, the tables and the names, and the total size. Only then does it
 * allocate one zeroed buffer and write the fields into it, so whatever is not written stays zero.
 * Stored places are relative to the library header; offsetFromHeader converts them and throws when
 * one does not fit.
 */
#include "tests/support/QlbBuilder.h"

#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>

namespace tarsen::fixtures {

namespace {
constexpr std::size_t ExecutableHeaderSize = 24;
constexpr std::size_t LibraryHeaderSize = 12;
constexpr std::size_t EntrySize = 8;

// Overwrites two bytes in place, low byte first: 0x6C75 is stored as 75 6C. The buffer must
// already hold both bytes.
void put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// A place in the file as an offset from the library header, which must fit
// the signed 16-bit fields.
std::int16_t offsetFromHeader(std::size_t place, std::size_t header, const char* what) {
    // Signed arithmetic lets a place before the header come out negative instead of wrapping: with
    // the header at 64, place 24 gives -40.
    const long long offset = static_cast<long long>(place) - static_cast<long long>(header);
    if (offset < std::numeric_limits<std::int16_t>::min() ||
        offset > std::numeric_limits<std::int16_t>::max())
        throw std::invalid_argument(std::string(what) + " lies too far from the library header");
    return static_cast<std::int16_t>(offset);
}

std::size_t tableSize(const std::vector<QlbSymbol>& table, bool withEnd) {
    return (table.size() + (withEnd ? 1 : 0)) * EntrySize;
}

// The names to store, in table order, and where each symbol's name goes
// relative to the start of the name area.
struct NameArea {
    Bytes bytes;
    std::vector<std::size_t> codePlaces;
    std::vector<std::size_t> dataPlaces;
};

NameArea layOutNames(const std::vector<QlbSymbol>& code, const std::vector<QlbSymbol>& data,
                     bool share) {
    NameArea area;
    std::map<Bytes, std::size_t> stored;
    auto place = [&](const QlbSymbol& symbol) -> std::size_t {
        // The 0 only keeps the places in step with the table's indexes; the forced NAMESTART is
        // what gets written.
        if (symbol.nameStart) return 0;  // not stored
        if (share) {
            // The map serves both tables, so a name that code and data have in common is stored
            // once.
            const auto found = stored.find(symbol.name);
            if (found != stored.end()) return found->second;
        }
        const std::size_t at = area.bytes.size();
        area.bytes += symbol.name;
        area.bytes += '\0';
        if (share) stored.emplace(symbol.name, at);
        return at;
    };
    for (const QlbSymbol& symbol : code) area.codePlaces.push_back(place(symbol));
    for (const QlbSymbol& symbol : data) area.dataPlaces.push_back(place(symbol));
    return area;
}
}  // namespace

std::vector<QlbSymbol> symbols(const std::vector<Bytes>& names) {
    std::vector<QlbSymbol> result;
    result.reserve(names.size());
    for (const Bytes& name : names) result.push_back(QlbSymbol{name});
    return result;
}

std::size_t headerOffset(const QlbOptions& options) {
    return (std::size_t{options.headerParagraphs} + options.entrySegment) * 16 +
           options.entryOffset;
}

Bytes buildQlb(const std::vector<QlbSymbol>& code, const std::vector<QlbSymbol>& data,
               const QlbOptions& options) {
    const std::size_t header = headerOffset(options);
    if (header < ExecutableHeaderSize)
        throw std::invalid_argument("the library header would overlap the executable header");

    // A table of no symbols, its end entry alone, lies at the end of the
    // file: the reader takes a table's first entry whatever its FLAGS and
    // reads on to a zero FLAGS, which past the end it meets at once.
    const bool codeAtEnd = code.empty() && options.codeTableEnd;
    const bool dataAtEnd = data.empty() && options.dataTableEnd;
    // A table put off to the end takes no room here, so what follows closes up.
    const std::size_t codeSize = codeAtEnd ? 0 : tableSize(code, options.codeTableEnd);
    const std::size_t dataSize = dataAtEnd ? 0 : tableSize(data, options.dataTableEnd);
    const std::size_t tablesStart = header + LibraryHeaderSize;
    const bool codeFirst = options.tableOrder == TableOrder::CodeFirst;
    // With default options, two code symbols and one data symbol, the header is at 64, the code
    // table at 76 (24 bytes), the data table at 100 (16 bytes) and the names at 116.
    std::size_t codeAt = codeFirst ? tablesStart : tablesStart + dataSize;
    std::size_t dataAt = codeFirst ? tablesStart + codeSize : tablesStart;
    const std::size_t tablesEnd = tablesStart + codeSize + dataSize;

    const NameArea names = layOutNames(code, data, options.shareNames);
    std::size_t namesAt = tablesEnd;
    if (options.names == NamePlace::BeforeHeader) {
        // The names end right against the header; the default header place of 64 leaves them 64 -
        // 24 = 40 bytes.
        if (header < ExecutableHeaderSize + names.bytes.size())
            throw std::invalid_argument("the names do not fit before the library header");
        namesAt = header - names.bytes.size();
    }

    // Names before the header add nothing here, so the file then ends with the tables;
    // stressLibrary relies on this to find the code table's end entry.
    std::size_t end = std::max(tablesEnd, namesAt + names.bytes.size());
    // Visits the tables in layout order, so when both are empty the first one gets the earlier
    // eight bytes.
    for (const bool codeTable : {codeFirst, !codeFirst}) {
        if (codeTable ? codeAtEnd : dataAtEnd) {
            (codeTable ? codeAt : dataAt) = end;
            end += EntrySize;
        }
    }
    Bytes bytes(end, '\0');
    if (options.signature) {
        bytes[0] = 'M';
        bytes[1] = 'Z';
    }
    if (options.executableSize) {
        // Rounds up to whole 512-byte pages: 1000 bytes give 2 pages with 488 in the last, 1024
        // give 2 pages and a remainder of 0.
        const std::size_t pages = (*options.executableSize + 511) / 512;
        if (pages > 0xFFFF) throw std::invalid_argument("the executable size does not fit its page count");
        put16(bytes, 2, static_cast<std::uint16_t>(*options.executableSize % 512));
        put16(bytes, 4, static_cast<std::uint16_t>(pages));
    }
    // These must be the values headerOffset used, or a reader computing the entry point would miss
    // the library header.
    put16(bytes, 8, options.headerParagraphs);
    put16(bytes, 20, options.entryOffset);
    put16(bytes, 22, options.entrySegment);

    put16(bytes, header + 6, options.magic);
    put16(bytes, header + 8,
          static_cast<std::uint16_t>(options.symStart.value_or(
              offsetFromHeader(codeAt, header, "the code symbol table"))));
    put16(bytes, header + 10,
          static_cast<std::uint16_t>(options.datStart.value_or(
              offsetFromHeader(dataAt, header, "the data symbol table"))));

    auto writeTable = [&](const std::vector<QlbSymbol>& table,
                          const std::vector<std::size_t>& places, std::size_t at) {
        for (std::size_t i = 0; i < table.size(); ++i, at += EntrySize) {
            const QlbSymbol& symbol = table[i];
            put16(bytes, at, symbol.flags);
            const std::int16_t nameStart = symbol.nameStart.value_or(
                offsetFromHeader(namesAt + places[i], header, "a symbol name"));
            // The cast keeps the two's complement bits: -40 is stored as 0xFFD8. The entry's last
            // four bytes stay zero.
            put16(bytes, at + 2, static_cast<std::uint16_t>(nameStart));
        }
        // The end entry, if any, is already eight zero bytes.
    };
    writeTable(code, names.codePlaces, codeAt);
    writeTable(data, names.dataPlaces, dataAt);
    bytes.replace(namesAt, names.bytes.size(), names.bytes);

    // Comes last because the writes above need the full layout; a cut may drop tables or names
    // that the header still points to.
    if (options.size) bytes.resize(*options.size, '\0');
    return bytes;
}

void writeFile(const std::string& hostPath, const Bytes& bytes) {
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream, so the check after it also catches a write that fails only then.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + hostPath);
}

}  // namespace tarsen::fixtures
