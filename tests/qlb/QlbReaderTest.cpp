// The reader through the whole command, and over the same bytes on its own:
// libraries of every shape listed into a disk file, compared byte for byte.
#include <gtest/gtest.h>

#include "qlb/SymbolListing.h"
#include "qlb/reader/QlbReader.h"
#include "tests/qlb/HugeLibrary.h"
#include "tests/qlb/ListingHarness.h"
#include "tests/support/MemoryBackend.h"

namespace tarsen::fixtures {
namespace {

Bytes listing(const std::vector<Bytes>& code, const std::vector<Bytes>& data) {
    Bytes text = "Code Symbols:\r\n\r\n";
    for (const Bytes& name : code) text += "  " + name + "\r\n";
    text += "\r\nData Symbols:\r\n\r\n";
    for (const Bytes& name : data) text += "  " + name + "\r\n";
    return text + "\r\n";
}

// Lists LIB.QLB from drive C: into OUT.LST without any menu or prompt but the name.
struct DiskListing {
    std::optional<int> exitStatus;
    Bytes output;
    std::string message;  // the screen row after the prompt
};

DiskListing listToDisk(const Bytes& library) {
    ListingHarness harness;
    harness.settings().DEFOUT_DEVICE = "2";
    harness.settings().DEFPATH_QLB = "C:";
    harness.settings().DEFOUT_FILE_NAME = "OUT.LST";
    harness.put("LIB.QLB", library);
    harness.keys().type("lib\r");
    DiskListing result;
    result.exitStatus = harness.run();
    result.output = harness.read("OUT.LST");
    result.message = harness.row(2);
    return result;
}

const std::vector<QlbSymbol> Sample = symbols({"DRAWBOX", "ReadKeys"});
const std::vector<QlbSymbol> SampleData = symbols({"SCORES"});

QlbOptions with(auto change) {
    QlbOptions options;
    change(options);
    return options;
}

struct ReaderCase {
    const char* what;
    Bytes library;
    Bytes expected;  // the output file; empty for a file that is not a library
};

std::vector<ReaderCase> readerCases() {
    const Bytes name39(39, 'n');
    const Bytes name40(40, 'm');
    const Bytes sample = buildQlb(Sample, SampleData);

    // Data entries after the names' area, the last one cut by the end of the
    // file right after its NAMESTART.
    const QlbOptions cutOptions = with([](QlbOptions& o) {
        o.entrySegment = 3;
        o.names = NamePlace::BeforeHeader;
        o.dataTableEnd = false;
    });
    const Bytes cutEntry = buildQlb(symbols({"A"}), symbols({"B", "C"}), cutOptions);

    std::vector<QlbSymbol> firstFlagsZero = symbols({"FIRST"});
    firstFlagsZero[0].flags = 0;
    std::vector<QlbSymbol> codeFirstFlagsZero = symbols({"ZERO", "NEXT"});
    codeFirstFlagsZero[0].flags = 0;
    std::vector<QlbSymbol> oddFlags = symbols({"ONE", "TWO", "THREE"});
    oddFlags[1].flags = 0x8000;
    oddFlags[2].flags = 0xFFFF;

    // A code table running on far beyond the 32 KB that its start and every
    // name must lie within, past the stretch of file that is read at once.
    std::vector<Bytes> longTable;
    for (int i = 0; i < 40'000; ++i) longTable.push_back("PROC" + std::to_string(i % 700));
    const Bytes farTable = buildQlb(symbols(longTable), symbols({"LAST"}), with([](QlbOptions& o) {
                                        o.entrySegment = 600;
                                        o.tableOrder = TableOrder::DataFirst;
                                        o.names = NamePlace::BeforeHeader;
                                        o.shareNames = true;
                                    }));

    return {
        {"a code table of 40,000 entries", farTable, listing(longTable, {"LAST"})},
        {"the small sample library", sample, listing({"DRAWBOX", "ReadKeys"}, {"SCORES"})},
        {"names left out and kept",
         buildQlb(symbols({"__x", "$x", "B$x", "b$x", "_x", "B", "Bx", "b", "$", "__", "_", "bB$"}),
                  symbols({"__chkstk", "$HEAP", "ok"})),
         listing({"_x", "B", "Bx", "b", "_", "bB$"}, {"ok"})},
        {"every name left out: the headings and empty lines alone",
         buildQlb(symbols({"__a", "B$b"}), symbols({"$c"})), listing({}, {})},
        {"39 bytes whole, 40 bytes empty", buildQlb(symbols({name39, name40}), symbols({"Z"})),
         listing({name39, ""}, {"Z"})},
        {"an empty name is listed as two blanks", buildQlb(symbols({""}), symbols({})),
         // An empty data table still lists its first entry: the end entry,
         // whose NAMESTART 0 points at the header's first, zero, byte.
         listing({""}, {""})},
        {"the last name's zero byte is the file's last byte", sample,
         listing({"DRAWBOX", "ReadKeys"}, {"SCORES"})},
        {"the last name's zero byte is past the end",
         buildQlb(Sample, SampleData, with([&](QlbOptions& o) { o.size = sample.size() - 1; })),
         listing({"DRAWBOX", "ReadKeys"}, {""})},
        {"an entry cut by the end of the file", cutEntry.substr(0, cutEntry.size() - 4),
         listing({"A"}, {"B", "C"})},
        // A table of no symbols still lists its first entry, the end entry,
        // and nothing after it.
        {"no data symbols", buildQlb(Sample, {}), listing({"DRAWBOX", "ReadKeys"}, {""})},
        {"no code symbols", buildQlb({}, SampleData), listing({""}, {"SCORES"})},
        {"no code symbols, data table first",
         buildQlb({}, SampleData, with([](QlbOptions& o) { o.tableOrder = TableOrder::DataFirst; })),
         listing({""}, {"SCORES"})},
        {"a data table whose first entry has FLAGS 0", buildQlb(Sample, firstFlagsZero),
         listing({"DRAWBOX", "ReadKeys"}, {"FIRST"})},
        {"a code table whose first entry has FLAGS 0", buildQlb(codeFirstFlagsZero, SampleData),
         listing({"ZERO", "NEXT"}, {"SCORES"})},
        {"any non-zero FLAGS goes on", buildQlb(oddFlags, SampleData),
         listing({"ONE", "TWO", "THREE"}, {"SCORES"})},
        {"names before the header (negative NAMESTART)",
         buildQlb(Sample, SampleData, with([](QlbOptions& o) {
                      o.entrySegment = 2;
                      o.names = NamePlace::BeforeHeader;
                  })),
         listing({"DRAWBOX", "ReadKeys"}, {"SCORES"})},
        {"tables in the other order, names shared",
         buildQlb(symbols({"SAME", "SAME", "OTHER"}), symbols({"SAME"}), with([](QlbOptions& o) {
                      o.tableOrder = TableOrder::DataFirst;
                      o.shareNames = true;
                  })),
         listing({"SAME", "SAME", "OTHER"}, {"SAME"})},
        {"a code table without its end runs on into the data table",
         buildQlb(Sample, SampleData, with([](QlbOptions& o) { o.codeTableEnd = false; })),
         listing({"DRAWBOX", "ReadKeys", "SCORES"}, {"SCORES"})},
        {"a data table without its end stops at the end of the file",
         buildQlb(symbols({"A"}), symbols({"B"}), with([](QlbOptions& o) {
                      o.names = NamePlace::BeforeHeader;
                      o.dataTableEnd = false;
                  })),
         listing({"A"}, {"B"})},
        {"no executable signature, magic word in place",
         buildQlb(Sample, SampleData, with([](QlbOptions& o) { o.signature = false; })),
         listing({"DRAWBOX", "ReadKeys"}, {"SCORES"})},
        {"a header position past 16 bits",
         buildQlb(Sample, SampleData, with([](QlbOptions& o) {
                      o.headerParagraphs = 0x1000;
                      o.entrySegment = 0x0FFF;
                      o.entryOffset = 0xFFF0;
                  })),
         listing({"DRAWBOX", "ReadKeys"}, {"SCORES"})},
        {"bytes 0x80-0xFF and control bytes are written unchanged",
         buildQlb(symbols({"\x80\xE9\xFF", "\x1B[2J\x07\x01\x0D\x0A"}), symbols({"\x7F\x1A"})),
         listing({"\x80\xE9\xFF", "\x1B[2J\x07\x01\x0D\x0A"}, {"\x7F\x1A"})},
        {"an empty file", "", ""},
        {"the magic word one off",
         buildQlb(Sample, SampleData, with([](QlbOptions& o) { o.magic = 0x6C76; })), ""},
        {"the header past the end of the file",
         buildQlb(Sample, SampleData).substr(0, 0x40), ""},
    };
}

TEST(QlbReader, ListsEveryShapeOfLibrary) {
    for (const ReaderCase& c : readerCases()) {
        SCOPED_TRACE(c.what);
        const DiskListing result = listToDisk(c.library);
        if (c.expected.empty()) {
            EXPECT_EQ(result.exitStatus, 0);
            EXPECT_EQ(result.message, "Not a valid QBX Quick-Library");
            EXPECT_EQ(result.output, "");
        } else {
            EXPECT_EQ(result.exitStatus, std::nullopt);
            EXPECT_EQ(result.output, c.expected);
        }
    }
}

// The same listing from the reader over the library's bytes, with no console:
// the lines of the listed entries under the two headings.
TEST(QlbReader, OverBytesYieldsWhatTheCommandLists) {
    for (const ReaderCase& c : readerCases()) {
        SCOPED_TRACE(c.what);
        MemoryBytes library(c.library);
        const LibraryHeader header = readHeader(library);
        ASSERT_EQ(header.valid(), !c.expected.empty());
        if (!header.valid()) continue;
        Bytes text;
        for (const SymbolTable table : {SymbolTable::Code, SymbolTable::Data}) {
            text += table == SymbolTable::Code ? "Code Symbols:\r\n\r\n" : "\r\nData Symbols:\r\n\r\n";
            TableWalk walk(library, header, table);
            while (const std::optional<SymbolEntry> entry = walk.next()) {
                EXPECT_EQ(entry->table, table);
                if (entry->listed) text += "  " + Bytes(entry->name) + "\r\n";
            }
        }
        EXPECT_EQ(text + "\r\n", c.expected);
    }
}

TEST(QlbReader, APositionBeforeTheFileGoesToTheErrorHandler) {
    // A name 65 bytes before the header at position 65: position 0.
    std::vector<QlbSymbol> code = symbols({"OK"});
    code.push_back(QlbSymbol{"", 1, -65});
    ListingHarness harness;
    harness.settings().DEFOUT_DEVICE = "2";
    harness.settings().DEFPATH_QLB = "C:";
    harness.settings().DEFOUT_FILE_NAME = "OUT.LST";
    harness.put("LIB.QLB", buildQlb(code, SampleData));
    harness.keys().type("lib\r");
    harness.keys().type("x");  // leaves the first report; the read fails again
    EXPECT_THROW(harness.run(), dos::ScriptExhausted);
    EXPECT_EQ(harness.row(2), "(63) Bad Record Number");
    EXPECT_EQ(harness.row(3), "Press ENTER to continue");
    EXPECT_EQ(harness.row(4), "(63) Bad Record Number");
    EXPECT_EQ(harness.row(5), "Press ENTER to continue");
    harness.console().CloseAllFiles();
    EXPECT_EQ(harness.read("OUT.LST"), "Code Symbols:\r\n\r\n  OK\r\n");
}

TEST(QlbReader, APositionPastTwoGigabytesGoesToTheErrorHandlerAsOverflow) {
    ListingHarness harness;
    harness.console().OpenFile("OUT.LST", ListingChannel, dos::FileMode::Output);
    // The fourth entry, at INT32_MAX - 6, would move the walk past the last position.
    const std::int32_t QHDRPOS = INT32_MAX - 30;
    HugeLibrary library(QHDRPOS, QHDRPOS, 0);
    harness.keys().type("x");  // leaves the first report; the walk fails again
    EXPECT_THROW(DUMPSYM(harness.program(), library, headerAt(QHDRPOS), SymbolTable::Code),
                 dos::ScriptExhausted);
    EXPECT_EQ(harness.row(1), "(6) Overflow");
    EXPECT_EQ(harness.row(2), "Press ENTER to continue");
    EXPECT_EQ(harness.row(3), "(6) Overflow");
    harness.console().CloseAllFiles();
    EXPECT_EQ(harness.read("OUT.LST"), "  N\r\n  N\r\n  N\r\n");
}

}  // namespace
}  // namespace tarsen::fixtures
