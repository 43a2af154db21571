#pragma once
// Writes the bytes of a Quick Library from a list of code and data symbols:
// the start of a DOS executable header, the load image up to the entry point,
// the Quick Library header there, the two symbol tables and the names. Options
// bend the layout into the damaged and unusual shapes that tests need.
//
// The default layout, for code symbols C1..Cn and data symbols D1..Dm:
//   executable header (24 bytes, "MZ" first), zeros up to the entry point;
//   at the entry point the 12-byte library header;
//   the code table right after it, then its end entry (eight zero bytes);
//   the data table, then its end entry;
//   the names, each closed by a zero byte, in table order;
//   a table of no symbols, its end entry alone, after the names.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarsen::fixtures {

using Bytes = std::string;

struct QlbSymbol {
    Bytes name;               // the stored bytes of the name, before its closing zero
    std::uint16_t flags = 1;  // FLAGS; zero ends a table (except for its first entry)
    // Forces NAMESTART; the name is then stored nowhere by the builder.
    std::optional<std::int16_t> nameStart = std::nullopt;
};

// Symbols with the given names and FLAGS 1.
std::vector<QlbSymbol> symbols(const std::vector<Bytes>& names);

enum class TableOrder { CodeFirst, DataFirst };

// Where the names go: after the tables (positive NAMESTART), or in the load
// image just before the library header (negative NAMESTART).
enum class NamePlace { AfterTables, BeforeHeader };

struct QlbOptions {
    // The entry point, where the library header lies: file offset (CPARHDR + CS) * 16 + IP.
    std::uint16_t headerParagraphs = 2;  // CPARHDR
    std::uint16_t entrySegment = 1;      // CS
    std::uint16_t entryOffset = 16;      // IP
    bool signature = true;               // "MZ" at the start
    // The executable header's page count and last-page byte count made to
    // give this size; else both zero.
    std::optional<std::size_t> executableSize;
    std::uint16_t magic = 0x6C75;
    TableOrder tableOrder = TableOrder::CodeFirst;
    bool codeTableEnd = true;  // the code table's end entry is written
    bool dataTableEnd = true;
    // Force the SYMSTART / DATSTART fields; the tables stay where the layout puts them.
    std::optional<std::int16_t> symStart;
    std::optional<std::int16_t> datStart;
    NamePlace names = NamePlace::AfterTables;
    // Equal names are stored once and shared by every entry that has them.
    bool shareNames = false;
    // The file is cut to this many bytes (or padded with zeros to it).
    std::optional<std::size_t> size;
};

// The library's bytes. Throws std::invalid_argument when an offset does not
// fit in 16 signed bits or the names do not fit before the header.
Bytes buildQlb(const std::vector<QlbSymbol>& code, const std::vector<QlbSymbol>& data,
               const QlbOptions& options = {});

// File offset of the library header for these options.
std::size_t headerOffset(const QlbOptions& options);

// Writes bytes to a host file, replacing it.
void writeFile(const std::string& hostPath, const Bytes& bytes);

}  // namespace tarsen::fixtures
