// tarsen check and tarsen info: what a checking walk finds in a library,
// each problem worded as scripts match it, and the facts of its headers
// and tables; the worked example of the format as info shows it.
#include <gtest/gtest.h>

#include "cli/LibraryCheck.h"
#include "tests/cli/CommandCase.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

const Bytes Name46 = "CorrelationCoefficientOfPearsonBetweenTwoTails";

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

//   LIBS/GRAPHICS.QLB  the worked example (140 bytes)
//   lib/   SOUND.QLB (its header says 140 bytes)   TRUNCATED.QLB (cut to 130 of them)
//          PASTEND.QLB (its last name's zero cut)  NOEND.QLB (the code table runs to the end)
//          NOSIG.QLB (no "MZ")                     NOTALIB.QLB   sub/LONG.QLB (a name of 46 bytes)
//   sound/ A.QLB B.QLB C.QLB (its last byte an empty name's zero) D.QLB (the file ends with FLAGS 0)
//   HALFEND.QLB  the file ends within the code table's end entry's FLAGS
//   MANY.QLB  every problem there can be at once but one
//   BEFORE.QLB  the code table starts before the file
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

        std::vector<QlbSymbol> code = symbols({"A", Name46, Name46});
        code.push_back(QlbSymbol{"", 1, 2'000});  // past the end
        std::vector<QlbSymbol> data = symbols({"D"});
        data.push_back(QlbSymbol{"", 1, -200});  // before the start
        QlbOptions many = endless();
        many.signature = false;
        write("MANY.QLB", buildQlb(code, data, many));
        QlbOptions before;
        before.symStart = -200;
        write("BEFORE.QLB", buildQlb(symbols({"A"}), symbols({"B"}), before));
    }
};

const Libraries& libraries() {
    static const Libraries theLibraries;
    return theLibraries;
}

TEST(Check, SaysOkOrEachProblemInOneLinePerLibrary) {
    const CommandCase cases[] = {
        {"a directory: one line each, in the order find walks it",
         {"check", "lib"}, "C",
         "lib/NOEND.QLB: the code table has no end before the end of the file\n"
         "lib/NOSIG.QLB: no executable signature\n"
         "lib/NOTALIB.QLB: not a valid Quick Library\n"
         "lib/PASTEND.QLB: 1 name runs past the end of the file\n"
         "lib/SOUND.QLB: ok\n"
         "lib/TRUNCATED.QLB: shorter than its executable header says (130 of 140 bytes); "
         "2 names run past the end of the file\n"
         "lib/sub/LONG.QLB: 1 name has no closing zero within 40 bytes\n",
         "", 1},
        {"the problems of one library in their order", {"check", "MANY.QLB"}, "C",
         "MANY.QLB: no executable signature; the code table has no end before the end of the file; "
         "1 name runs past the end of the file; 2 names have no closing zero within 40 bytes; "
         "a table or a name lies before the start of the file\n",
         "", 1},
        {"a table before the start of the file", {"check", "BEFORE.QLB"}, "C",
         "BEFORE.QLB: a table or a name lies before the start of the file\n", "", 1},
        {"sound libraries", {"check", "sound", "LIBS/GRAPHICS.QLB"}, "C",
         "sound/A.QLB: ok\nsound/B.QLB: ok\nsound/C.QLB: ok\nsound/D.QLB: ok\nLIBS/GRAPHICS.QLB: ok\n", "", 0},
        {"an end entry cut within its FLAGS", {"check", "HALFEND.QLB"}, "C",
         "HALFEND.QLB: the code table has no end before the end of the file\n", "", 1},
        {"a path that cannot be read: said, the others still checked", {"check", "gone", "sound/A.QLB"}, "C",
         "sound/A.QLB: ok\n", "tarsen: gone: No such file or directory\n", 2},
        {"JSON", {"check", "--json", "lib/SOUND.QLB", "lib/TRUNCATED.QLB", "gone"}, "C",
         R"json([{"path": "lib/SOUND.QLB", "problems": []},
             {"path": "lib/TRUNCATED.QLB", "problems": ["shorter than its executable header says (130 of 140 bytes)",
                                                         "2 names run past the end of the file"]},
             {"path": "gone", "error": "No such file or directory"}])json",
         "tarsen: gone: No such file or directory\n", 2, true},
    };
    expectCases(cases, libraries().root());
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
         "\n",
         "", 0},
        {"several, each with its problems; a table before the file at its offset",
         {"info", "lib/TRUNCATED.QLB", "lib/sub/LONG.QLB", "BEFORE.QLB"}, "C",
         "path: lib/TRUNCATED.QLB\nsize: 130\nexecutable size: 140\nentry point: 0001:0010\nheader offset: 64\n"
         "code table offset: 76\ncode entries: 2 (2 listed)\ndata table offset: 100\ndata entries: 1 (1 listed)\n"
         "problems: shorter than its executable header says (130 of 140 bytes); "
         "2 names run past the end of the file\n\n"
         "path: lib/sub/LONG.QLB\nsize: 178\nexecutable size: 0\nentry point: 0001:0010\nheader offset: 64\n"
         "code table offset: 76\ncode entries: 2 (1 listed)\ndata table offset: 100\ndata entries: 1 (0 listed)\n"
         "problems: 1 name has no closing zero within 40 bytes\n\n"
         "path: BEFORE.QLB\nsize: 112\nexecutable size: 0\nentry point: 0001:0010\nheader offset: 64\n"
         "code table offset: -136\ncode entries: 0 (0 listed)\ndata table offset: 92\ndata entries: 1 (1 listed)\n"
         "problems: a table or a name lies before the start of the file\n\n",
         "", 0},
        {"what could be read of a file that is not a library, and none where there is no signature",
         {"info", "lib/NOTALIB.QLB", "lib/NOSIG.QLB", "gone"}, "C",
         "path: lib/NOTALIB.QLB\nsize: 32\nexecutable size: 0\nentry point: 0000:0000\nheader offset: 0\n"
         "problems: not a valid Quick Library\n\n"
         "path: lib/NOSIG.QLB\nsize: 140\nexecutable size: none\nentry point: 0001:0010\nheader offset: 64\n"
         "code table offset: 76\ncode entries: 2 (2 listed)\ndata table offset: 100\ndata entries: 1 (1 listed)\n"
         "problems: no executable signature\n\n",
         "tarsen: gone: No such file or directory\n", 2},
        {"JSON", {"info", "--json", "LIBS/GRAPHICS.QLB", "lib/NOSIG.QLB", "lib/NOTALIB.QLB", "gone"}, "C",
         R"([{"path": "LIBS/GRAPHICS.QLB", "size": 140, "executable_size": 0, "entry_point": {"cs": 1, "ip": 16},
              "header_offset": 64, "code": {"offset": 76, "entries": 2, "listed": 2},
              "data": {"offset": 100, "entries": 1, "listed": 1}, "problems": []},
             {"path": "lib/NOSIG.QLB", "size": 140, "executable_size": null, "entry_point": {"cs": 1, "ip": 16},
              "header_offset": 64, "code": {"offset": 76, "entries": 2, "listed": 2},
              "data": {"offset": 100, "entries": 1, "listed": 1}, "problems": ["no executable signature"]},
             {"path": "lib/NOTALIB.QLB", "size": 32, "executable_size": 0, "entry_point": {"cs": 0, "ip": 0},
              "header_offset": 0, "code": null, "data": null, "problems": ["not a valid Quick Library"]},
             {"path": "gone", "error": "No such file or directory"}])",
         "tarsen: gone: No such file or directory\n", 2, true},
        {"standard input, read whole", {"info", "-"}, "C",
         "path: -\nsize: 140\nexecutable size: 0\nentry point: 0001:0010\nheader offset: 64\ncode table offset: 76\n"
         "code entries: 2 (2 listed)\ndata table offset: 100\ndata entries: 1 (1 listed)\nproblems: none\n\n",
         "", 0, false, "", buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}))},
        {"a directory is not a library", {"info", "lib"}, "C", "", "tarsen: lib: Is a directory\n", 2},
    };
    expectCases(cases, libraries().root());
}

// The last name, with no zero after it, runs past the end however long it
// is: the search for the last zero reads back through the file in pieces.
TEST(LibraryCheck, ANameWithNoZeroAfterItRunsPastTheEndHoweverLong) {
    for (const std::size_t length : {1, 39, 40, 4'095, 4'096, 4'097, 9'000}) {
        SCOPED_TRACE(length);
        Bytes bytes = buildQlb(symbols({"SHORT"}), symbols({"D", Bytes(length, 'T')}));
        bytes.pop_back();  // its zero
        MemoryBytes source(bytes);
        cli::LibraryFile library(source);
        const cli::LibraryFacts facts = cli::checkLibrary(library);
        std::vector<std::string> expected{"1 name runs past the end of the file"};
        if (length >= 40) expected.push_back("1 name has no closing zero within 40 bytes");
        EXPECT_EQ(facts.problems, expected);
    }
}

}  // namespace
}  // namespace tarsen::fixtures
