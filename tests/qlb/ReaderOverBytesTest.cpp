// The reader on its own, over bytes in memory, over a host file, and over
// sources that fail or claim more than two gigabytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <system_error>

#include "cli/sources/HostFileBytes.h"
#include "console/machine/DosError.h"
#include "host/FaultInjection.h"
#include "host/HostCalls.h"
#include "host/HostFile.h"
#include "qlb/SymbolListing.h"
#include "qlb/reader/QlbReader.h"
#include "tests/qlb/HugeLibrary.h"
#include "tests/support/HostFiles.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

struct Listed {
    SymbolTable table;
    Bytes name;
    bool listed;
    bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& entry) {
    return out << (entry.table == SymbolTable::Code ? "code " : "data ") << '"' << entry.name << '"'
               << (entry.listed ? "" : " (left out)");
}

// Every entry of both tables; a failed step is performed again, as the
// listing's error handler does, and counted.
std::vector<Listed> walkBoth(LibraryBytes& library, int* failures = nullptr, NameReach reach = NameReach::Listing) {
    auto retried = [&](auto step) {
        for (;;) {
            try {
                return step();
            } catch (const dos::DosError&) {
                if (!failures) throw;
                ++*failures;
            }
        }
    };
    const LibraryHeader header = retried([&] { return readHeader(library); });
    std::vector<Listed> entries;
    for (const SymbolTable table : {SymbolTable::Code, SymbolTable::Data}) {
        TableWalk walk(library, header, table, reach);
        while (const std::optional<SymbolEntry> entry = retried([&] { return walk.next(); }))
            entries.push_back(Listed{entry->table, Bytes(entry->name), entry->listed});
    }
    return entries;
}

// The DOS error the listing reports the reader's failure as.
int errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PositionError& error) {
        return static_cast<int>(errorNumberOf(error.where()));
    }
    return 0;
}

TEST(ReaderOverBytes, TheHeaderCheckFindsTheWorkedExamplesFields) {
    const Bytes sample = buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}));
    MemoryBytes library(sample);
    const LibraryHeader header = readHeader(library);
    EXPECT_EQ(header.EHDR.SIGNATURE, 'M' | 'Z' << 8);
    EXPECT_EQ(header.EHDR.LASTPAGE, 0);
    EXPECT_EQ(header.EHDR.PAGES, 0);
    EXPECT_EQ(header.EHDR.CPARHDR, 2);
    EXPECT_EQ(header.EHDR.IP, 16);
    EXPECT_EQ(header.EHDR.CS, 1);
    EXPECT_EQ(header.QHDRPOS, 65);
    EXPECT_EQ(header.QHDR.MAGIC, QlbMagic);
    EXPECT_EQ(header.QHDR.SYMSTART, 12);
    EXPECT_EQ(header.QHDR.DATSTART, 36);
    EXPECT_TRUE(header.valid());

    QlbOptions sized;
    sized.executableSize = 1000;
    const Bytes paged = buildQlb(symbols({"A"}), {}, sized);
    MemoryBytes pagedLibrary(paged);
    const LibraryHeader pages = readHeader(pagedLibrary);
    EXPECT_EQ(pages.EHDR.LASTPAGE, 488);
    EXPECT_EQ(pages.EHDR.PAGES, 2);

    const Bytes nothing;
    MemoryBytes empty(nothing);
    const LibraryHeader none = readHeader(empty);
    EXPECT_EQ(none.QHDRPOS, 1);
    EXPECT_EQ(none.QHDR.MAGIC, 0);
    EXPECT_FALSE(none.valid());
}

TEST(ReaderOverBytes, EntriesTellTheirTableTheirNameAndWhetherTheyAreListed) {
    const Bytes bytes = buildQlb(symbols({"__chkstk", "DRAWBOX"}), symbols({"$HEAP", "b$x", "SCORES"}));
    MemoryBytes library(bytes);
    EXPECT_EQ(walkBoth(library), (std::vector<Listed>{
                                     {SymbolTable::Code, "__chkstk", false},
                                     {SymbolTable::Code, "DRAWBOX", true},
                                     {SymbolTable::Data, "$HEAP", false},
                                     {SymbolTable::Data, "b$x", false},
                                     {SymbolTable::Data, "SCORES", true},
                                 }));
}

TEST(ReaderOverBytes, APositionBelowOneIsBadRecordNumberAndTheWalkStaysThere) {
    std::vector<QlbSymbol> code = symbols({"OK"});
    code.push_back(QlbSymbol{"", 1, -65});  // the header is at 65: position 0
    const Bytes bytes = buildQlb(code, symbols({"D"}));
    MemoryBytes library(bytes);
    const LibraryHeader header = readHeader(library);
    TableWalk walk(library, header, SymbolTable::Code);
    ASSERT_EQ(walk.next()->name, "OK");
    EXPECT_EQ(errorOf([&] { walk.next(); }), 63);
    EXPECT_EQ(errorOf([&] { walk.next(); }), 63);

    // A table that starts before the file.
    QlbOptions options;
    options.datStart = -65;
    const Bytes earlyBytes = buildQlb(symbols({"A"}), symbols({"D"}), options);
    MemoryBytes early(earlyBytes);
    TableWalk data(early, readHeader(early), SymbolTable::Data);
    EXPECT_EQ(errorOf([&] { data.next(); }), 63);

    char record[4];
    EXPECT_EQ(errorOf([&] { library.readRecord(0, record); }), 63);
    EXPECT_EQ(errorOf([&] { library.readBytes(-1, record); }), 63);
}

TEST(ReaderOverBytes, ReadsPastTheEndGiveZerosForRecordsAndFewerBytesForNames) {
    const Bytes abc = "ABC";
    MemoryBytes library(abc);
    char record[5] = {'x', 'x', 'x', 'x', 'x'};
    library.readRecord(2, record);
    EXPECT_EQ(Bytes(record, 5), Bytes("BC\0\0\0", 5));
    EXPECT_EQ(library.readBytes(3, record), 1u);
    EXPECT_EQ(record[0], 'C');
    EXPECT_EQ(library.readBytes(4, record), 0u);
    EXPECT_EQ(library.readBytes(1'000'000, record), 0u);
}

TEST(ReaderOverBytes, AReadThatMeetsTheEndTellsTheSize) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::int64_t position;
        std::size_t count;
        std::optional<std::int64_t> size;
    };
    const Case cases[] = {
        {"a read that ends within", "ABCDEF", 2, 3, std::nullopt},
        {"a read that ends at the last byte", "ABCDEF", 4, 3, std::nullopt},
        {"a read that stops short at it", "ABCDEF", 4, 4, 6},
        {"a read from past the end only bounds it", "ABCDEF", 8, 4, std::nullopt},
        {"from just past the end, likewise", "ABCDEF", 7, 4, std::nullopt},
        {"an empty library read from its start", "", 1, 4, 0},
    };
    // A source that cannot tell its size itself.
    class Untold final : public LibraryBytes {
    public:
        explicit Untold(const Bytes& bytes) : bytes_(bytes) {}

    protected:
        std::size_t bytesAt(std::int64_t position, std::span<char> into) override {
            return bytes_.readBytes(position, into);
        }

    private:
        MemoryBytes bytes_;
    };
    for (const Case& c : cases) {
        Untold library(c.bytes);
        EXPECT_EQ(library.size(), std::nullopt) << c.what;
        char into[8];
        library.readBytes(c.position, std::span<char>(into, c.count));
        EXPECT_EQ(library.size(), c.size) << c.what;
        EXPECT_EQ(MemoryBytes(c.bytes).size(), static_cast<std::int64_t>(c.bytes.size())) << c.what;
    }
}

// A library whose reads fail once, at a chosen read.
class FlakyBytes final : public LibraryBytes {
public:
    FlakyBytes(const Bytes& bytes, int failingRead) : bytes_(bytes), failingRead_(failingRead) {}
    int reads = 0;

protected:
    std::size_t bytesAt(std::int64_t position, std::span<char> into) override {
        if (++reads == failingRead_) throw dos::DosError(dos::ErrorNumber::DeviceIoError);
        return bytes_.readBytes(position, into);
    }

private:
    MemoryBytes bytes_;
    int failingRead_;
};

// Each of a walk's reads (of both tables) fails in its turn, once: the
// walk, retried as the listing's error handler retries a step, gives the
// same entries, and meets that one failure.
void expectEachFailedReadPerformedAgain(const Bytes& bytes, int reads, const std::vector<Listed>& expected,
                                        NameReach reach = NameReach::Listing) {
    for (int failing = 1; failing <= reads; ++failing) {
        SCOPED_TRACE("read " + std::to_string(failing) + " fails");
        FlakyBytes flaky(bytes, failing);
        int failures = 0;
        EXPECT_EQ(walkBoth(flaky, &failures, reach), expected);
        EXPECT_EQ(failures, 1);
    }
}

TEST(ReaderOverBytes, AFailedReadIsPerformedAgainWithNoEntryLostOrRepeated) {
    // A code table far longer than one read of the table, names before the header.
    std::vector<Bytes> names;
    for (int i = 0; i < 20'000; ++i) names.push_back("P" + std::to_string(i % 300));
    QlbOptions options;
    options.entrySegment = 200;
    options.tableOrder = TableOrder::DataFirst;
    options.names = NamePlace::BeforeHeader;
    options.shareNames = true;
    const Bytes bytes = buildQlb(symbols(names), symbols({"D"}), options);
    FlakyBytes clean(bytes, 0);
    const std::vector<Listed> expected = walkBoth(clean);
    ASSERT_EQ(expected.size(), names.size() + 1);
    ASSERT_GT(clean.reads, 5);
    expectEachFailedReadPerformedAgain(bytes, clean.reads, expected);
}

// Bytes in memory that count what they deliver.
class CountedBytes final : public LibraryBytes {
public:
    explicit CountedBytes(const Bytes& bytes) : bytes_(bytes) {}
    std::size_t delivered = 0;

protected:
    std::size_t bytesAt(std::int64_t position, std::span<char> into) override {
        const std::size_t got = bytes_.readBytes(position, into);
        delivered += got;
        return got;
    }

private:
    MemoryBytes bytes_;
};

// Both tables the way a long listing walks them: the held entries in one
// loop, the rest through next(), the data walk taking over the code walk's reads.
std::vector<Listed> walkHeldAndTakenOver(LibraryBytes& library, NameReach reach = NameReach::Listing) {
    const LibraryHeader header = readHeader(library);
    std::vector<Listed> entries;
    const auto take = [&](const SymbolEntry& entry) {
        entries.push_back(Listed{entry.table, Bytes(entry.name), entry.listed});
    };
    const auto walkAll = [&](TableWalk& walk) {
        for (;;) {
            walk.forEachHeld(take);
            const std::optional<SymbolEntry> entry = walk.next();
            if (!entry) return;
            take(*entry);
        }
    };
    TableWalk code(library, header, SymbolTable::Code, reach);
    walkAll(code);
    TableWalk data(std::move(code), SymbolTable::Data);
    walkAll(data);
    return entries;
}

TEST(ReaderOverBytes, AWholeWalkReadsANameToItsZeroUpTo4096BytesOrTheEnd) {
    // Each length on both sides of the listing's 40 bytes and of the 4,096.
    std::vector<Bytes> names;
    for (const std::size_t length : {39, 40, 41, 46, 4095, 4096, 4097, 5000})
        names.push_back(Bytes(length - 1, 'N') + static_cast<char>('a' + names.size()));
    const auto shownWhole = [](const Bytes& name) { return name.substr(0, WholeNameMost); };
    const auto shownInTheListing = [](const Bytes& name) { return name.size() < NameReadSize ? name : ""; };
    // Where the names come last, the last is cut by the end of the file.
    const Bytes lastName(60, 'L');
    const Bytes cutName = Bytes(3000, 'D') + "__";
    for (const NamePlace place : {NamePlace::AfterTables, NamePlace::BeforeHeader}) {
        SCOPED_TRACE(place == NamePlace::AfterTables ? "names after the tables" : "names before the header");
        QlbOptions options;
        options.entrySegment = 1'600;  // 25 KB before the header, for the names
        options.names = place;
        std::vector<Bytes> code = names, data = {"SCORES", lastName};
        if (place == NamePlace::AfterTables) data.back() = cutName;
        Bytes bytes = buildQlb(symbols(code), symbols(data), options);
        if (place == NamePlace::AfterTables) {
            bytes.resize(bytes.size() - 3);  // the zero and "__"
            data.back() = Bytes(3000, 'D');
        }
        std::vector<Listed> whole, listing;
        for (const Bytes& name : code) {
            whole.push_back({SymbolTable::Code, shownWhole(name), true});
            listing.push_back({SymbolTable::Code, shownInTheListing(name), true});
        }
        for (const Bytes& name : data) {
            whole.push_back({SymbolTable::Data, shownWhole(name), true});
            listing.push_back({SymbolTable::Data, shownInTheListing(name), true});
        }
        MemoryBytes library(bytes), again(bytes), inTheListing(bytes);
        EXPECT_EQ(walkBoth(library, nullptr, NameReach::Whole), whole);
        EXPECT_EQ(walkHeldAndTakenOver(again, NameReach::Whole), whole);
        EXPECT_EQ(walkBoth(inTheListing), listing);
    }
}

TEST(ReaderOverBytes, AWholeNameRunningPastTheNamesReadIsReadOnAndFailsAsAnyRead) {
    // A code table of 32 KB puts the names after it, where a name may start
    // nearly as far from the header as any: the long one runs on well past
    // the bytes that one read of the names takes. Its data name is a code
    // name's, stored before it.
    std::vector<Bytes> code(4'000, "S");
    const Bytes longName = Bytes(3'000, 'L') + "END";
    code.push_back(longName);
    QlbOptions options;
    options.shareNames = true;
    const Bytes bytes = buildQlb(symbols(code), symbols({"S"}), options);
    std::vector<Listed> expected;
    for (const Bytes& name : code) expected.push_back({SymbolTable::Code, name, true});
    expected.push_back({SymbolTable::Data, "S", true});
    MemoryBytes library(bytes), again(bytes);
    EXPECT_EQ(walkBoth(library, nullptr, NameReach::Whole), expected);
    EXPECT_EQ(walkHeldAndTakenOver(again, NameReach::Whole), expected);
    // That name takes a read of its own, which fails and is performed again
    // as any read does, nothing lost.
    FlakyBytes clean(bytes, 0), inTheListing(bytes, 0);
    walkBoth(clean, nullptr, NameReach::Whole);
    walkBoth(inTheListing);
    EXPECT_EQ(clean.reads, inTheListing.reads + 1);
    expectEachFailedReadPerformedAgain(bytes, clean.reads, expected, NameReach::Whole);
}

TEST(ReaderOverBytes, HeldEntriesAndATakenOverWalkGiveTheSameEntriesFromFewerBytes) {
    std::vector<Bytes> many;
    for (int i = 0; i < 20'000; ++i) many.push_back(i % 7 == 0 ? "B$P" + std::to_string(i % 300) : "P" + std::to_string(i % 300));
    struct Case {
        const char* layout;
        std::vector<Bytes> code;
        TableOrder order;
        NamePlace names;
    };
    const std::vector<Case> cases = {
        {"few, code first, names after", {"DRAWBOX", "__x", "$H", "b$Q", "A"}, TableOrder::CodeFirst, NamePlace::AfterTables},
        {"few, data first, names before", {"DRAWBOX", "__x", "$H", "b$Q", "A"}, TableOrder::DataFirst, NamePlace::BeforeHeader},
        // The data table held by the code walk's last read.
        {"some, code first, names before", {many.begin(), many.begin() + 3'000}, TableOrder::CodeFirst,
         NamePlace::BeforeHeader},
        // The data table lies before the code table's last read: the data
        // walk must not take that read for its own.
        {"many, data first, names before", many, TableOrder::DataFirst, NamePlace::BeforeHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        QlbOptions options;
        options.entrySegment = 1'000;  // 16 KB before the header, for the names
        options.tableOrder = c.order;
        options.names = c.names;
        options.shareNames = true;
        const Bytes bytes = buildQlb(symbols(c.code), symbols({"SCORES", "B$RUNTIME", "T"}), options);
        CountedBytes fresh(bytes), takenOver(bytes);
        const std::vector<Listed> expected = walkBoth(fresh);
        ASSERT_EQ(expected.size(), c.code.size() + 3);
        EXPECT_EQ(walkHeldAndTakenOver(takenOver), expected);
        EXPECT_LT(takenOver.delivered, fresh.delivered);  // the names are read once
    }
}

// Where each entry's name starts, read from the bytes themselves: the
// NAMESTART of the table's entries in turn, plus the header's position.
std::vector<std::int64_t> nameStartsIn(const Bytes& bytes, const LibraryHeader& header, SymbolTable table,
                                       std::size_t entries) {
    const std::int16_t tableStart = table == SymbolTable::Code ? header.QHDR.SYMSTART : header.QHDR.DATSTART;
    std::vector<std::int64_t> starts;
    for (std::size_t i = 0; i < entries; ++i) {
        const auto entry = static_cast<std::size_t>(header.QHDRPOS - 1 + tableStart) + 8 * i;
        starts.push_back(header.QHDRPOS + signedField16(bytes.data(), entry + 2));
    }
    return starts;
}

TEST(ReaderOverBytes, EachEntryTellsWhereItsNameStartsHoweverItIsTaken) {
    // Enough entries for the held ones to go through next()'s and
    // forEachHeld's shortcuts; a name of 50 bytes takes every check; the
    // last data name starts past the end of the file.
    std::vector<Bytes> code;
    for (int i = 0; i < 500; ++i) code.push_back("P" + std::to_string(i));
    code.push_back(Bytes(50, 'L'));
    for (const NamePlace place : {NamePlace::AfterTables, NamePlace::BeforeHeader}) {
        SCOPED_TRACE(place == NamePlace::AfterTables ? "names after the tables" : "names before the header");
        QlbOptions options;
        options.names = place;
        options.entrySegment = 400;  // room for the names before the header
        std::vector<QlbSymbol> data = symbols({"SCORES"});
        data.push_back(QlbSymbol{"", 1, 30'000});
        const Bytes bytes = buildQlb(symbols(code), data, options);
        MemoryBytes headerBytes(bytes);
        const LibraryHeader header = readHeader(headerBytes);
        std::vector<std::int64_t> expected = nameStartsIn(bytes, header, SymbolTable::Code, code.size());
        for (const std::int64_t start : nameStartsIn(bytes, header, SymbolTable::Data, data.size()))
            expected.push_back(start);
        ASSERT_GT(expected.back(), static_cast<std::int64_t>(bytes.size()));
        for (const NameReach reach : {NameReach::Listing, NameReach::Whole}) {
            for (const bool held : {false, true}) {
                SCOPED_TRACE(std::string(held ? "held and taken over" : "one by one") +
                             (reach == NameReach::Whole ? ", whole" : ", the listing's reach"));
                MemoryBytes library(bytes);
                std::vector<std::int64_t> starts;
                const auto take = [&](const SymbolEntry& entry) { starts.push_back(entry.CURRENTSYM); };
                const auto walkAll = [&](TableWalk& walk) {
                    for (;;) {
                        if (held) walk.forEachHeld(take);
                        const std::optional<SymbolEntry> entry = walk.next();
                        if (!entry) return;
                        take(*entry);
                    }
                };
                TableWalk codeWalk(library, header, SymbolTable::Code, reach);
                walkAll(codeWalk);
                TableWalk dataWalk = held ? TableWalk(std::move(codeWalk), SymbolTable::Data)
                                          : TableWalk(library, header, SymbolTable::Data, reach);
                walkAll(dataWalk);
                EXPECT_EQ(starts, expected);
            }
        }
    }
}

TEST(ReaderOverBytes, NamesAreReadWhereTheyLieNotTheWholeWindowAroundTheHeader) {
    // 31 KB of load image before the header, the tables and the names after
    // it, as most libraries are: a name could start anywhere within 32 KB of
    // the header, but these lie in the last hundred bytes.
    QlbOptions options;
    options.entrySegment = 1'980;
    const Bytes bytes = buildQlb(symbols({"DRAWBOX", "ReadKeys", "__chkstk"}), symbols({"SCORES"}), options);
    ASSERT_GT(bytes.size(), 31'000u);
    CountedBytes counted(bytes);
    const std::vector<Listed> expected = {{SymbolTable::Code, "DRAWBOX", true},
                                          {SymbolTable::Code, "ReadKeys", true},
                                          {SymbolTable::Code, "__chkstk", false},
                                          {SymbolTable::Data, "SCORES", true}};
    EXPECT_EQ(walkHeldAndTakenOver(counted), expected);
    EXPECT_LT(counted.delivered, 1'024u);
}

TEST(ReaderOverBytes, NamesAnywhereWithin32KBOfTheHeaderAreRead) {
    // Names at both ends of the window and between, met out of order: the
    // names' reads reach further each time, and each of them that fails is
    // performed again as any read is.
    QlbOptions options;
    options.entrySegment = 2'100;  // 33 KB before the header
    const std::size_t header = headerOffset(options);
    options.size = header + 32'768 + 64;
    const std::vector<std::pair<Bytes, std::int16_t>> placed = {
        {"LOWEST", -32'768}, {"HIGHEST", 32'767 - 8}, {"MIDDLE", -16'000}, {"NEAR", 6'000}};
    std::vector<QlbSymbol> code = symbols({"FIRST"});
    for (const auto& [name, at] : placed) code.push_back(QlbSymbol{"", 1, at});
    Bytes bytes = buildQlb(code, symbols({"SCORES"}), options);
    for (const auto& [name, at] : placed)
        bytes.replace(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(header) + at), name.size() + 1, name + '\0');
    std::vector<Listed> expected = {{SymbolTable::Code, "FIRST", true}};
    for (const auto& [name, at] : placed) expected.push_back({SymbolTable::Code, name, true});
    expected.push_back({SymbolTable::Data, "SCORES", true});
    for (const NameReach reach : {NameReach::Listing, NameReach::Whole}) {
        MemoryBytes library(bytes), again(bytes);
        EXPECT_EQ(walkBoth(library, nullptr, reach), expected);
        EXPECT_EQ(walkHeldAndTakenOver(again, reach), expected);
    }
    FlakyBytes clean(bytes, 0);
    walkBoth(clean);
    expectEachFailedReadPerformedAgain(bytes, clean.reads, expected);
}

TEST(ReaderOverBytes, APositionPastTwoGigabytesIsOverflowNeverAWrap) {
    // Entries at INT32_MAX - 30, -22, -14 are listed; the one at -6 would move
    // the walk past the last 32-bit position.
    const std::int32_t QHDRPOS = INT32_MAX - 30;
    HugeLibrary library(QHDRPOS, QHDRPOS, 0);
    TableWalk walk(library, headerAt(QHDRPOS), SymbolTable::Code);
    for (int i = 0; i < 3; ++i) {
        const std::optional<SymbolEntry> entry = walk.next();
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, "N");
    }
    EXPECT_EQ(errorOf([&] { walk.next(); }), 6);
    EXPECT_EQ(errorOf([&] { walk.next(); }), 6);
}

TEST(ReaderOverBytes, AWalkMayEndAtTheLastPositionWithoutOverflow) {
    // The position after the last entry listed is INT32_MAX itself, where
    // the end entry is read.
    const std::int32_t QHDRPOS = INT32_MAX - 16;
    HugeLibrary library(QHDRPOS, QHDRPOS, INT32_MAX);
    TableWalk walk(library, headerAt(QHDRPOS), SymbolTable::Code);
    EXPECT_TRUE(walk.next());
    EXPECT_TRUE(walk.next());
    EXPECT_FALSE(walk.next());
}

TEST(ReaderOverBytes, ATableStartPastTwoGigabytesIsOverflow) {
    const std::int32_t QHDRPOS = INT32_MAX - 10;
    HugeLibrary library(QHDRPOS, QHDRPOS, 0);
    TableWalk farTable(library, headerAt(QHDRPOS, 100), SymbolTable::Code);
    EXPECT_EQ(errorOf([&] { farTable.next(); }), 6);
}

TEST(ReaderOverBytes, AHostFileIsReadInPiecesNotWhole) {
    // A 4 MiB file: 32 KB of load image before the header, then the tables,
    // the names and a long tail the walk has no business reading.
    QlbOptions options;
    options.entrySegment = 2'000;
    options.size = 4 << 20;
    const Bytes bytes = buildQlb(symbols({"DRAWBOX", "__x", "ReadKeys"}), symbols({"SCORES"}), options);
    const dos::test_support::TemporaryDirectory directory;
    writeFile(directory / "LIB.QLB", bytes);

    dos::FaultPlan faults;
    dos::HostCalls host(faults);
    dos::HostFile file(host, directory / "LIB.QLB");
    class Counted final : public LibraryBytes {
    public:
        explicit Counted(LibraryBytes& inner) : inner_(inner) {}
        std::size_t delivered = 0;

    protected:
        std::size_t bytesAt(std::int64_t position, std::span<char> into) override {
            const std::size_t got = inner_.readBytes(position, into);
            delivered += got;
            return got;
        }

    private:
        LibraryBytes& inner_;
    };
    HostFileBytes fileBytes(file);
    Counted counted(fileBytes);
    MemoryBytes inMemory(bytes);
    EXPECT_EQ(walkBoth(counted), walkBoth(inMemory));
    EXPECT_LT(counted.delivered, 400'000u);
}

TEST(ReaderOverBytes, ARegularHostFileTakesTwoReadsWhereItsTablesAndNamesLieByTheHeader) {
    // 32 KB, the header 1 KB before the end: the executable header is one
    // read, the library header with the tables and names another, and no
    // read goes looking for the end.
    QlbOptions options;
    options.entrySegment = 1'980;
    options.size = 32 * 1024;
    const dos::test_support::TemporaryDirectory directory;
    writeFile(directory / "LIB.QLB", buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}), options));
    const std::vector<Listed> expected = {{SymbolTable::Code, "DRAWBOX", true},
                                          {SymbolTable::Code, "ReadKeys", true},
                                          {SymbolTable::Data, "SCORES", true}};
    for (const int failing : {1, 2, 3}) {
        SCOPED_TRACE("read " + std::to_string(failing) + " fails");
        dos::FaultPlan faults;
        dos::HostCalls host(faults);
        dos::HostFile file(host, directory / "LIB.QLB");
        HostFileBytes library(file, true);
        faults.failOn(dos::HostOperation::Read, failing, EIO);
        try {
            EXPECT_EQ(walkBoth(library), expected);
            EXPECT_EQ(failing, 3) << "no read " << failing;
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::errc::io_error);
            EXPECT_LT(failing, 3);
        }
    }
}

TEST(ReaderOverBytes, AHostFileThatCannotBeOpenedOrReadSaysWhyInHostTerms) {
    const dos::test_support::TemporaryDirectory directory;
    dos::FaultPlan faults;
    dos::HostCalls host(faults);
    try {
        dos::HostFile missing(host, directory / "NONE.QLB");
        FAIL() << "opened a missing file";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(error.what()).find("NONE.QLB"), std::string::npos);
    }

    writeFile(directory / "LIB.QLB", buildQlb(symbols({"A"}), symbols({"B"})));
    dos::HostFile file(host, directory / "LIB.QLB");
    HostFileBytes library(file);
    const LibraryHeader header = readHeader(library);
    faults.failOn(dos::HostOperation::Read, 1, EIO);
    TableWalk walk(library, header, SymbolTable::Code);
    try {
        walk.next();
        FAIL() << "the failed read went unnoticed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::io_error);
    }
    EXPECT_EQ(walk.next()->name, "A");  // the walk had not moved
}

}  // namespace
}  // namespace tarsen::fixtures
