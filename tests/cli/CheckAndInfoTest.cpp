// tarsen check and tarsen info: what a checking walk finds in a library,
// its damage and its notes, each worded as scripts match it and with its
// code, and the facts of its headers and tables; the worked example of the
// format as info shows it.
#include <gtest/gtest.h>

#include "cli/library/LibraryCheck.h"
#include "cli/library/LibrarySymbols.h"
#include "tests/cli/CommandCase.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

const Bytes Name46 = "CorrelationCoefficientOfPearsonBetweenTwoTails";
const Bytes Name41(41, 'L');

QlbOptions sized(std::size_t executableSize) {
    QlbOptions options;
    options.executableSize = executableSize;
    return options;
}

// The code table last, its end entry left out, the names before the
// header: the walk runs to the end of the file.
QlbOptions endless() {
    QlbOptions options;
    options.entrySegment = 8;
    options.tableOrder = TableOrder::DataFirst;
    options.names = NamePlace::BeforeHeader;
    options.codeTableEnd = false;
    return options;
}

QlbOptions cut(QlbOptions options, std::size_t size) {
    options.size = size;
    return options;
}

// A symbol whose NAMESTART is forced: its name is whatever lies there.
QlbSymbol at(std::int16_t nameStart) { return QlbSymbol{"", 1, nameStart}; }

// In the default layout the header lies at offset 64 and the code table
// right after it, at NAMESTART 12.
constexpr std::int16_t CodeTable = 12;

//   LIBS/GRAPHICS.QLB  the worked example (140 bytes)
//   lib/   SOUND.QLB (its header says 140 bytes)   TRUNCATED.QLB (cut to 130 of them)
//          PASTEND.QLB (its last name's zero cut)  NOEND.QLB (the code table runs to the end)
//          NOSIG.QLB (no "MZ")                     NOTALIB.QLB   sub/LONG.QLB (a name of 46 bytes)
//   sound/ A.QLB B.QLB C.QLB (its last byte an empty name's zero) D.QLB (the file ends with FLAGS 0)
//          CODE.QLB DATA.QLB NONE.QLB (as make_qlb makes them, with one table asked for or none)
//          LONE.QLB (a data table of one named entry with FLAGS 0, the file's last)
//          THEN.QLB (a code table whose first entry has FLAGS 0 and an empty name, and more after)
//   HALFEND.QLB  the file ends within the code table's end entry's FLAGS
//   MANY.QLB  the damage of today at once, but one, and two notes
//   BEFORE.QLB  the code table starts before the file
//   damage/ INTOCODE.QLB (a name at a zero in the code table)  INTOHEADER.QLB (two at the header)
//           SAME.QLB (the data table is the code table)        CROSSED.QLB (the code table's end entry
//           is the data table's first)                          ALL.QLB (damage and every note)
//   notes/  LONG41.QLB (a name of 41 bytes)  CONTROL.QLB (a name holding 0x01)
//           TWICE.QLB (one name twice in a table in other cases)  TWICES.QLB (two)
//           OTHERTABLES.QLB (the same name once in each table)
class Libraries : public FixtureTree {
public:
    Libraries() {
        const auto worked = [](const QlbOptions& options) {
            return buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}), options);
        };
        write("LIBS/GRAPHICS.QLB", worked({}));
        write("lib/SOUND.QLB", worked(sized(140)));
        write("lib/TRUNCATED.QLB", worked(cut(sized(140), 130)));
        Bytes pastEnd = worked({});
        pastEnd.pop_back();
        write("lib/PASTEND.QLB", pastEnd);
        // Cut where its names begin (their 24 bytes, zeros included, are the
        // last): none of them is there to be compared.
        const Bytes whole = worked({});
        write("NONAMES.QLB", whole.substr(0, whole.size() - 24));
        write("lib/NOEND.QLB", buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}), endless()));
        QlbOptions unsigned_;
        unsigned_.signature = false;
        write("lib/NOSIG.QLB", worked(unsigned_));
        write("lib/NOTALIB.QLB", "MZ" + Bytes(30, '\0'));
        write("lib/sub/LONG.QLB", buildQlb(symbols({Name46, "__chkstk"}), symbols({"$DATA"})));
        write("sound/A.QLB", worked({}));
        write("sound/B.QLB", worked(sized(512)) + Bytes(372, '\0'));
        // The last name empty: its zero is the file's last byte.
        write("sound/C.QLB", buildQlb(symbols({"DRAWBOX"}), symbols({"SCORES", ""})));
        // The code table last: its end entry's FLAGS whole, then but half.
        QlbOptions last = endless();
        last.codeTableEnd = true;
        const Bytes ended = buildQlb(symbols({"DRAWBOX"}), symbols({"SCORES"}), last);
        write("sound/D.QLB", ended.substr(0, ended.size() - 6));
        write("HALFEND.QLB", ended.substr(0, ended.size() - 7));
        // make_qlb's libraries: a table asked for with no name is its end entry alone.
        write("sound/CODE.QLB", buildQlb(symbols({"A"}), {}));
        write("sound/DATA.QLB", buildQlb({}, symbols({"X"})));
        write("sound/NONE.QLB", buildQlb({}, {}));
        QlbOptions lone;
        lone.names = NamePlace::BeforeHeader;
        lone.entrySegment = 8;
        lone.dataTableEnd = false;
        write("sound/LONE.QLB", buildQlb(symbols({"A"}), {QlbSymbol{"D", 0}}, lone));
        write("sound/THEN.QLB", buildQlb({QlbSymbol{"", 0}, QlbSymbol{"B"}}, symbols({"D"})));

        std::vector<QlbSymbol> code = symbols({"A", Name46, Name46});
        code.push_back(at(2'000));  // past the end
        std::vector<QlbSymbol> data = symbols({"D"});
        data.push_back(at(-200));  // before the start
        QlbOptions many = endless();
        many.signature = false;
        write("MANY.QLB", buildQlb(code, data, many));
        QlbOptions before;
        before.symStart = -200;
        write("BEFORE.QLB", buildQlb(symbols({"A"}), symbols({"B"}), before));

        // NAMESTART 17: OTHER of the code table's first entry, zeros.
        write("damage/INTOCODE.QLB", buildQlb({QlbSymbol{"DRAWBOX"}, at(CodeTable + 5)}, symbols({"SCORES"})));
        write("damage/INTOHEADER.QLB", buildQlb({QlbSymbol{"DRAWBOX"}, at(0)}, {at(4)}));
        QlbOptions same;
        same.datStart = CodeTable;
        write("damage/SAME.QLB", worked(same));
        // The code table's end entry taken for the data table's first, its
        // name the header's: the data table is that entry and SCORES's.
        QlbOptions crossed;
        crossed.datStart = CodeTable + 8;
        write("damage/CROSSED.QLB", buildQlb(symbols({"DRAWBOX"}), symbols({"SCORES"}), crossed));
        write("damage/ALL.QLB",
              buildQlb({QlbSymbol{"A\x7F"}, QlbSymbol{"a\x7F"}, QlbSymbol{Name41}, at(1)}, symbols({"B"}), sized(512)));

        write("notes/LONG41.QLB", buildQlb(symbols({Name41}), symbols({"SCORES"})));
        write("notes/CONTROL.QLB", buildQlb(symbols({"Dr\x01wBox", "ReadKeys"}), symbols({"SCORES"})));
        write("notes/TWICE.QLB", buildQlb(symbols({"DrawBox", "Other", "DRAWBOX", "drawbox"}), symbols({"x"})));
        write("notes/TWICES.QLB", buildQlb(symbols({"a", "b", "A", "B", "c"}), symbols({"x"})));
        write("notes/OTHERTABLES.QLB", buildQlb(symbols({"SCORES"}), symbols({"scores"})));
    }
};

const Libraries& libraries() {
    static const Libraries theLibraries;
    return theLibraries;
}

TEST(Check, SaysOkOrEachFindingInOneLinePerLibrary) {
    const CommandCase cases[] = {
        {"a directory: one line each, in the order find walks it; a note alone is no damage",
         {"check", "lib"}, "C",
         "lib/NOEND.QLB: the code table has no end before the end of the file\n"
         "lib/NOSIG.QLB: no executable signature\n"
         "lib/NOTALIB.QLB: not a valid Quick Library\n"
         "lib/PASTEND.QLB: 1 name runs past the end of the file\n"
         "lib/SOUND.QLB: ok\n"
         "lib/TRUNCATED.QLB: shorter than its executable header says (130 of 140 bytes); "
         "2 names run past the end of the file\n"
         "lib/sub/LONG.QLB: note: 1 name of 40 bytes or more (the full-screen listing shows it as a blank line)\n",
         "", 1},
        {"the damage of one library in its order, then its notes", {"check", "MANY.QLB"}, "C",
         "MANY.QLB: no executable signature; the code table has no end before the end of the file; "
         "1 name runs past the end of the file; a table or a name lies before the start of the file; "
         "note: 2 names of 40 bytes or more (the full-screen listing shows them as blank lines); "
         "note: 1 name appears twice in one table\n",
         "", 1},
        {"names that start past the end are not compared", {"check", "NONAMES.QLB"}, "C",
         "NONAMES.QLB: 3 names run past the end of the file\n", "", 1},
        {"a table before the start of the file", {"check", "BEFORE.QLB"}, "C",
         "BEFORE.QLB: a table or a name lies before the start of the file\n", "", 1},
        {"sound libraries: make_qlb's with one table or none, a table ended by its first entry",
         {"check", "sound", "LIBS/GRAPHICS.QLB"}, "C",
         "sound/A.QLB: ok\nsound/B.QLB: ok\nsound/C.QLB: ok\nsound/CODE.QLB: ok\nsound/D.QLB: ok\n"
         "sound/DATA.QLB: ok\nsound/LONE.QLB: ok\nsound/NONE.QLB: ok\nsound/THEN.QLB: ok\nLIBS/GRAPHICS.QLB: ok\n",
         "", 0},
        {"an end entry cut within its FLAGS", {"check", "HALFEND.QLB"}, "C",
         "HALFEND.QLB: the code table has no end before the end of the file\n", "", 1},
        {"names pointing into the header or a table, tables that overlap", {"check", "damage"}, "C",
         "damage/ALL.QLB: shorter than its executable header says (182 of 512 bytes); "
         "1 name points into the header or a table; "
         "note: 1 name of 40 bytes or more (the full-screen listing shows it as a blank line); "
         "note: 1 name appears twice in one table; note: 2 names hold control bytes\n"
         "damage/CROSSED.QLB: 1 name points into the header or a table; the code and data tables overlap\n"
         "damage/INTOCODE.QLB: 1 name points into the header or a table\n"
         "damage/INTOHEADER.QLB: 2 names point into the header or a table\n"
         "damage/SAME.QLB: the code and data tables overlap\n",
         "", 1},
        {"notes alone: status 0", {"check", "notes"}, "C",
         "notes/CONTROL.QLB: note: 1 name holds control bytes\n"
         "notes/LONG41.QLB: note: 1 name of 40 bytes or more (the full-screen listing shows it as a blank line)\n"
         "notes/OTHERTABLES.QLB: ok\n"
         "notes/TWICE.QLB: note: 1 name appears twice in one table\n"
         "notes/TWICES.QLB: note: 2 names appear twice in one table\n",
         "", 0},
        {"a path that cannot be read: said, the others still checked", {"check", "gone", "sound/A.QLB"}, "C",
         "sound/A.QLB: ok\n", "tarsen: gone: No such file or directory\n", 2},
        {"JSON: the damage's words, the notes' without \"note: \", a code for each",
         {"check", "--json", "lib/SOUND.QLB", "lib/TRUNCATED.QLB", "damage/ALL.QLB", "lib/NOTALIB.QLB", "gone"},
         "C",
         R"json([{"path": "lib/SOUND.QLB", "problems": [], "notes": [], "codes": []},
             {"path": "lib/TRUNCATED.QLB", "problems": ["shorter than its executable header says (130 of 140 bytes)",
                                                         "2 names run past the end of the file"],
              "notes": [], "codes": ["shorter-than-header", "names-past-end"]},
             {"path": "damage/ALL.QLB",
              "problems": ["shorter than its executable header says (182 of 512 bytes)",
                           "1 name points into the header or a table"],
              "notes": ["1 name of 40 bytes or more (the full-screen listing shows it as a blank line)",
                        "1 name appears twice in one table", "2 names hold control bytes"],
              "codes": ["shorter-than-header", "names-in-header-or-table", "long-names", "repeated-names",
                        "control-bytes"]},
             {"path": "lib/NOTALIB.QLB", "problems": ["not a valid Quick Library"], "notes": [],
              "codes": ["not-a-library"]},
             {"path": "gone", "error": "No such file or directory"}])json",
         "tarsen: gone: No such file or directory\n", 2, true},
        {"JSON codes of the rest of the damage", {"check", "--json", "MANY.QLB", "lib/NOSIG.QLB", "lib/PASTEND.QLB"},
         "C",
         R"json([{"path": "MANY.QLB",
              "problems": ["no executable signature", "the code table has no end before the end of the file",
                           "1 name runs past the end of the file",
                           "a table or a name lies before the start of the file"],
              "notes": ["2 names of 40 bytes or more (the full-screen listing shows them as blank lines)",
                        "1 name appears twice in one table"],
              "codes": ["no-signature", "code-table-no-end", "names-past-end", "before-file-start", "long-names",
                        "repeated-names"]},
             {"path": "lib/NOSIG.QLB", "problems": ["no executable signature"], "notes": [], "codes": ["no-signature"]},
             {"path": "lib/PASTEND.QLB", "problems": ["1 name runs past the end of the file"], "notes": [],
              "codes": ["names-past-end"]}])json",
         "", 1, true},
    };
    expectCases(cases, libraries().root());
}

// The lines of info for a library laid out as the worked example, from
// its size on: only the problems and notes differ.
std::string workedInfo(const std::string& size, const std::string& problems, const std::string& notes = "none") {
    return "size: " + size + "\nexecutable size: 0\nentry point: 0001:0010\nheader offset: 64\n"
           "code table offset: 76\ncode entries: 2 (2 listed)\ndata table offset: 100\ndata entries: 1 (1 listed)\n"
           "problems: " + problems + "\nnotes: " + notes + "\n\n";
}

TEST(Info, ShowsTheWorkedExampleAsTheReaderSeesIt) {
    const CommandCase cases[] = {
        {"the worked example", {"info", "LIBS/GRAPHICS.QLB"}, "C",
         "path: LIBS/GRAPHICS.QLB\n"
         "size: 140\n"
         "executable size: 0\n"
         "entry point: 0001:0010\n"
         "header offset: 64\n"
         "code table offset: 76\n"
         "code entries: 2 (2 listed)\n"
         "data table offset: 100\n"
         "data entries: 1 (1 listed)\n"
         "problems: none\n"
         "notes: none\n"
         "\n",
         "", 0},
        {"several, each with its damage and notes, each damaged one said to be; a table before the file at its "
         "offset",
         {"info", "lib/TRUNCATED.QLB", "lib/sub/LONG.QLB", "BEFORE.QLB"}, "C",
         "path: lib/TRUNCATED.QLB\nsize: 130\nexecutable size: 140\nentry point: 0001:0010\nheader offset: 64\n"
         "code table offset: 76\ncode entries: 2 (2 listed)\ndata table offset: 100\ndata entries: 1 (1 listed)\n"
         "problems: shorter than its executable header says (130 of 140 bytes); "
         "2 names run past the end of the file\nnotes: none\n\n"
         "path: lib/sub/LONG.QLB\nsize: 178\nexecutable size: 0\nentry point: 0001:0010\nheader offset: 64\n"
         "code table offset: 76\ncode entries: 2 (1 listed)\ndata table offset: 100\ndata entries: 1 (0 listed)\n"
         "problems: none\n"
         "notes: 1 name of 40 bytes or more (the full-screen listing shows it as a blank line)\n\n"
         "path: BEFORE.QLB\nsize: 112\nexecutable size: 0\nentry point: 0001:0010\nheader offset: 64\n"
         "code table offset: -136\ncode entries: 0 (0 listed)\ndata table offset: 92\ndata entries: 1 (1 listed)\n"
         "problems: a table or a name lies before the start of the file\nnotes: none\n\n",
         "tarsen: lib/TRUNCATED.QLB: damaged: shorter than its executable header says (130 of 140 bytes); "
         "2 names run past the end of the file\n"
         "tarsen: BEFORE.QLB: damaged: a table or a name lies before the start of the file\n",
         2},
        {"an empty table holds no entry", {"info", "sound/CODE.QLB", "sound/NONE.QLB"}, "C",
         "path: sound/CODE.QLB\nsize: 102\nexecutable size: 0\nentry point: 0001:0010\nheader offset: 64\n"
         "code table offset: 76\ncode entries: 1 (1 listed)\ndata table offset: 94\ndata entries: 0 (0 listed)\n"
         "problems: none\nnotes: none\n\n"
         "path: sound/NONE.QLB\nsize: 92\nexecutable size: 0\nentry point: 0001:0010\nheader offset: 64\n"
         "code table offset: 76\ncode entries: 0 (0 listed)\ndata table offset: 84\ndata entries: 0 (0 listed)\n"
         "problems: none\nnotes: none\n\n",
         "", 0},
        {"the new damage and the notes", {"info", "damage/SAME.QLB", "notes/CONTROL.QLB"}, "C",
         "path: damage/SAME.QLB\nsize: 140\nexecutable size: 0\nentry point: 0001:0010\nheader offset: 64\n"
         "code table offset: 76\ncode entries: 2 (2 listed)\ndata table offset: 76\ndata entries: 2 (2 listed)\n"
         "problems: the code and data tables overlap\nnotes: none\n\n"
         "path: notes/CONTROL.QLB\n" + workedInfo("140", "none", "1 name holds control bytes"),
         "tarsen: damage/SAME.QLB: damaged: the code and data tables overlap\n", 2},
        {"what could be read of a file that is not a library, and none where there is no signature",
         {"info", "lib/NOTALIB.QLB", "lib/NOSIG.QLB", "gone"}, "C",
         "path: lib/NOTALIB.QLB\nsize: 32\nexecutable size: 0\nentry point: 0000:0000\nheader offset: 0\n"
         "problems: not a valid Quick Library\nnotes: none\n\n"
         "path: lib/NOSIG.QLB\nsize: 140\nexecutable size: none\nentry point: 0001:0010\nheader offset: 64\n"
         "code table offset: 76\ncode entries: 2 (2 listed)\ndata table offset: 100\ndata entries: 1 (1 listed)\n"
         "problems: no executable signature\nnotes: none\n\n",
         "tarsen: lib/NOSIG.QLB: damaged: no executable signature\ntarsen: gone: No such file or directory\n", 2},
        {"JSON", {"info", "--json", "LIBS/GRAPHICS.QLB", "lib/NOSIG.QLB", "lib/NOTALIB.QLB", "gone"}, "C",
         R"([{"path": "LIBS/GRAPHICS.QLB", "size": 140, "executable_size": 0, "entry_point": {"cs": 1, "ip": 16},
              "header_offset": 64, "code": {"offset": 76, "entries": 2, "listed": 2},
              "data": {"offset": 100, "entries": 1, "listed": 1}, "problems": [], "notes": [], "codes": []},
             {"path": "lib/NOSIG.QLB", "size": 140, "executable_size": null, "entry_point": {"cs": 1, "ip": 16},
              "header_offset": 64, "code": {"offset": 76, "entries": 2, "listed": 2},
              "data": {"offset": 100, "entries": 1, "listed": 1}, "problems": ["no executable signature"],
              "notes": [], "codes": ["no-signature"]},
             {"path": "lib/NOTALIB.QLB", "size": 32, "executable_size": 0, "entry_point": {"cs": 0, "ip": 0},
              "header_offset": 0, "code": null, "data": null, "problems": ["not a valid Quick Library"],
              "notes": [], "codes": ["not-a-library"]},
             {"path": "gone", "error": "No such file or directory"}])",
         "tarsen: lib/NOSIG.QLB: damaged: no executable signature\ntarsen: gone: No such file or directory\n", 2,
         true},
        {"standard input, read whole", {"info", "-"}, "C", "path: -\n" + workedInfo("140", "none"), "", 0, false,
         "", buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}))},
        {"a directory is not a library", {"info", "lib"}, "C", "", "tarsen: lib: Is a directory\n", 2},
    };
    expectCases(cases, libraries().root());
}

std::vector<std::string> wordsOf(const std::vector<cli::Finding>& findings) {
    std::vector<std::string> words;
    for (const cli::Finding& finding : findings) words.push_back(finding.text);
    return words;
}

cli::Verdict verdictOf(const Bytes& bytes) {
    MemoryBytes source(bytes);
    cli::LibraryFile library(source);
    return cli::checkLibrary(library).verdict;
}

// The last name, with no zero after it, runs past the end however long it
// is: the search for the last zero reads back through the file in pieces.
TEST(LibraryCheck, ANameWithNoZeroAfterItRunsPastTheEndHoweverLong) {
    for (const std::size_t length : {1, 39, 40, 4'095, 4'096, 4'097, 9'000}) {
        SCOPED_TRACE(length);
        Bytes bytes = buildQlb(symbols({"SHORT"}), symbols({"D", Bytes(length, 'T')}));
        bytes.pop_back();  // its zero
        const cli::Verdict verdict = verdictOf(bytes);
        EXPECT_EQ(wordsOf(verdict.damage), std::vector<std::string>{"1 name runs past the end of the file"});
        EXPECT_EQ(verdict.notes.size(), length >= 40 ? 1u : 0u);
    }
}

// The executable header gives the size in pages of 512 bytes, the last
// holding the byte count there, 0 standing for all 512: a library of that
// size is sound, one a byte shorter is not.
TEST(LibraryCheck, TheExecutableSizeCountsALastPageOf0AsAll512Bytes) {
    struct Pages {
        std::uint16_t pages, lastPage;
        std::int64_t size;
    };
    for (const Pages header : {Pages{1, 0, 512}, Pages{3, 0, 1536}, Pages{3, 1, 1025}, Pages{3, 511, 1535}}) {
        SCOPED_TRACE(header.size);
        Bytes bytes = buildQlb(symbols({"A"}), symbols({"B"}), cut({}, static_cast<std::size_t>(header.size)));
        for (const auto& [offset, value] : {std::pair{2, header.lastPage}, std::pair{4, header.pages}}) {
            bytes[static_cast<std::size_t>(offset)] = static_cast<char>(value & 0xFF);
            bytes[static_cast<std::size_t>(offset) + 1] = static_cast<char>(value >> 8);
        }
        MemoryBytes whole(bytes);
        cli::LibraryFile library(whole);
        const cli::LibraryFacts facts = cli::checkLibrary(library);
        EXPECT_EQ(facts.executableSize, header.size);
        EXPECT_TRUE(facts.verdict.sound()) << cli::verdictLine(facts.verdict);
        bytes.pop_back();
        const std::string declared = std::to_string(header.size);
        EXPECT_EQ(wordsOf(verdictOf(bytes).damage),
                  std::vector<std::string>{"shorter than its executable header says (" +
                                           std::to_string(header.size - 1) + " of " + declared + " bytes)"});
    }
}

// Past 65,536 entries the names' starts are counted at each offset from
// the header: the same count as before.
TEST(LibraryCheck, NamesIntoTheHeaderAreCountedInTablesOfAnySize) {
    for (const int entries : {1'000, 70'000}) {
        SCOPED_TRACE(entries);
        std::vector<QlbSymbol> code;
        for (int i = 0; i < entries; ++i)
            code.push_back(i % 1'000 == 999 ? at(static_cast<std::int16_t>(i % 12)) : QlbSymbol{"N"});
        QlbOptions options;
        options.names = NamePlace::BeforeHeader;
        options.shareNames = true;
        options.tableOrder = TableOrder::DataFirst;  // the long table last, as no offset leads past it
        const cli::Verdict verdict = verdictOf(buildQlb(code, symbols({"D"}), options));
        EXPECT_EQ(wordsOf(verdict.damage),
                  std::vector<std::string>{std::to_string(entries / 1'000) +
                                           (entries == 1'000 ? " name points" : " names point") +
                                           " into the header or a table"});
    }
}

}  // namespace
}  // namespace tarsen::fixtures
