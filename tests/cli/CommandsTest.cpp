// The commands for scripts, run as the program itself on libraries made by the
// fixture builder: text and JSON output, error lines and exit statuses, in a
// UTF-8 and in the C locale.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/CommandCase.h"
#include "tests/cli/RunTarsen.h"
#include "tests/support/HostFiles.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

namespace fs = std::filesystem;

// Locale names for the runs. Byte 0x80 in a name comes out as Ç under C.UTF-8 and as \x80 under C;
// in JSON it is the glyph under C as well.
const std::string Utf8 = "C.UTF-8";
const std::string Plain = "C";

// The worked example of the format: DRAWBOX and ReadKeys, then SCORES.
const Bytes Worked = buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}));
// The listing leaves out run-time names; the empty name and lone "_" / "B" stay.
const Bytes Filtered = buildQlb(symbols({"__chkstk", "$HEAP", "B$RUN", "b$low", "_", "B", "", "Keep"}),
                                symbols({"$DATA", "SCORES"}));
// ESC, BEL and bytes above 0x7F.
const Bytes Odd = buildQlb(symbols({"\x1B[31mRED", "BEL\x07"}), symbols({"\x80\x9A\xE1"}));
// Names of 40 bytes and more; the one of 5,000 has no zero within 4,096.
const Bytes Name46 = "CorrelationCoefficientOfPearsonBetweenTwoTails";
// Used as the data name of LONG.QLB, where it must come out whole in both the text and the JSON
// listing.
const Bytes Name40(40, 'W');
// Exactly as many bytes as are read of a name without a zero. LONG.QLB follows these with 904 Y,
// 5,000 bytes in all, so one Y in the output would mean that the limit was passed, and a missing X
// that it was not reached.
const Bytes Name4096(4096, 'X');
const Bytes Long = buildQlb(symbols({Name46, "SHORT", Name4096 + Bytes(904, 'Y')}), symbols({Name40}));
// The last name's closing zero would be the byte past the end of the file.
const Bytes CutName = [] {
    Bytes bytes = buildQlb(symbols({"A"}), symbols({Name46}));
    // Only the closing zero goes, and the 46 bytes of the name stay. The listing must therefore
    // show the name in full, although its end is the end of the file and not a zero.
    bytes.pop_back();
    return bytes;
}();

// Two names far from the header whose bytes run past those the names are
// read in, so each is read alone: the second's read must not change the
// first, which is written after it was read.
const Bytes FarRun = [] {
    Bytes run;
    // The letters repeat every 26 bytes, so the same run read from two places looks different:
    // from byte 0 it begins with A, from byte 60 with I, as 60 % 26 is 8. That is how a first name
    // overwritten by the second would show in the output.
    for (int i = 0; i < 300; ++i) run += static_cast<char>('A' + i % 26);
    return run;
}();
const Bytes Far = [] {
    QlbOptions options;
    // The run of 300 bytes begins 32,700 past the header and ends at 33,000, which leaves 100
    // bytes of the file behind it. The names must end inside the file here, unlike the one in
    // CUTNAME.QLB.
    options.size = headerOffset(options) + 33'100;
    // Both symbols have an empty name and an offset from the header instead, so their bytes have
    // to be put in by hand below. The second offset is 60 bytes into the run: the two names
    // overlap and share their end.
    Bytes bytes = buildQlb({QlbSymbol{"", 1, 32'700}, QlbSymbol{"", 1, 32'760}}, symbols({"D"}), options);
    // As many bytes are taken out as are put in, so nothing behind the run moves and the offsets
    // already in the tables still hold.
    bytes.replace(headerOffset(options) + 32'700, FarRun.size(), FarRun);
    return bytes;
}();

// The fixture tree, made once:
//   libs/  WORKED.QLB FILTERED.QLB ODD.QLB EMPTY.QLB NOTALIB.QLB lower.qlb
//          LINK.QLB -> WORKED.QLB, LINKDIR.QLB -> SUB.QLB, .HIDDEN.QLB, readme.txt
//          SUB.QLB/DEEP.QLB (a directory named like a library)
//   tree/  B.QLB (filtered) a.qlb (worked) a/b.qlb (drawBox) bad.qlb (not one)
//          odd.QLB .hidden/X.QLB (DRAWBOX) up -> ../libs (a link to a directory)
//   empty/
//   long/  LONG.QLB CUTNAME.QLB
//   far/   FAR.QLB
//   paths/ a<newline>b.qlb, a\x0ab.qlb (a backslash, an x...), c<0xFF>.qlb (all worked)
//   BEFORE.QLB (a code table that starts before the file)
//   BROKEN.QLB (a code name before the file, after one that is read)
class Fixture {
public:
    // The expected outputs further down list whole directories. A file added to libs/, tree/ or
    // paths/ therefore changes the results of cases that do not name it, and those have to be
    // changed along with it.
    Fixture() {
        const fs::path libs = root() / "libs", tree = root() / "tree";
        // This makes libs/ as well, which the files written next need.
        fs::create_directories(libs / "SUB.QLB");
        writeFile(libs / "WORKED.QLB", Worked);
        writeFile(libs / "FILTERED.QLB", Filtered);
        writeFile(libs / "ODD.QLB", Odd);
        writeFile(libs / "EMPTY.QLB", "");
        writeFile(libs / "NOTALIB.QLB", "just some text\n");
        writeFile(libs / "lower.qlb", Worked);
        writeFile(libs / ".HIDDEN.QLB", Worked);
        QlbOptions beforeTheFile;
        beforeTheFile.symStart = -200;  // the code table would start before position 1
        writeFile(root() / "BEFORE.QLB", buildQlb(symbols({"A"}), symbols({"B"}), beforeTheFile));
        // The good name comes first so that the failure happens after something was read: the JSON
        // case expects "OK" in the code list and the error beside it in the same object.
        std::vector<QlbSymbol> broken = symbols({"OK"});
        broken.push_back(QlbSymbol{"", 1, -65});  // the header is at 65: position 0
        writeFile(root() / "BROKEN.QLB", buildQlb(broken, symbols({"D"})));
        fs::create_directories(root() / "long");
        writeFile(root() / "long" / "LONG.QLB", Long);
        writeFile(root() / "long" / "CUTNAME.QLB", CutName);
        fs::create_directories(root() / "far");
        writeFile(root() / "far" / "FAR.QLB", Far);
        fs::create_directories(root() / "paths");
        // The first name holds a real newline, the second a backslash and the characters x0a. In
        // text output both become a\x0ab.qlb, and only JSON tells them apart. The hex escape of
        // the third ends at the dot, which is no hex digit, so the name has the single byte 0xFF
        // after the c.
        for (const char* name : {"a\nb.qlb", "a\\x0ab.qlb", "c\xFF.qlb"}) writeFile(root() / "paths" / name, Worked);
        // The content is a valid library on purpose: nothing but the ending of its name can keep
        // it out of a listing.
        writeFile(libs / "readme.txt", Worked);
        // Its names occur nowhere else in the tree, so output with DEEPSYM or DEEPDATA shows that
        // this directory was entered.
        writeFile(libs / "SUB.QLB" / "DEEP.QLB", buildQlb(symbols({"DEEPSYM"}), symbols({"DEEPDATA"})));
        // The target is relative to the directory of the link, not to the one the test runs in, so
        // it is given without libs/.
        fs::create_symlink("WORKED.QLB", libs / "LINK.QLB");
        fs::create_symlink("SUB.QLB", libs / "LINKDIR.QLB");

        fs::create_directories(tree / "a");
        fs::create_directories(tree / ".hidden");
        fs::create_directories(root() / "empty");
        writeFile(tree / "B.QLB", Filtered);
        writeFile(tree / "a.qlb", Worked);
        // Same name as in a.qlb but in other letter case, and READINGS is in the data table: one
        // search for drawbox must find both spellings, and one for READ* must find names in both
        // tables.
        writeFile(tree / "a" / "b.qlb", buildQlb(symbols({"drawBox"}), symbols({"READINGS"})));
        writeFile(tree / "bad.qlb", "MZ but nothing more");
        writeFile(tree / "odd.QLB", Odd);
        // Holds DRAWBOX, yet no search of tree/ may report it: the walk passes hidden directories
        // by.
        writeFile(tree / ".hidden" / "X.QLB", Worked);
        // If the walk followed this link, a search of tree/ would also report the libraries of
        // libs/ under tree/up/, and the expected lists would no longer fit.
        fs::create_symlink("../libs", tree / "up");
    }
    // The directory the relative paths in the cases start from.
    const fs::path& root() const { return directory_.path(); }

private:
    static void writeFile(const fs::path& path, const Bytes& bytes) { dos::test_support::writeHostFile(path, bytes); }
    // A member is built before the constructor's body runs, so root() can be used from its first
    // line on.
    dos::test_support::TemporaryDirectory directory_;
};

// Built at the first call, which comes from a running test, when the byte constants above are
// already initialised. All cases in one process share the tree and get it as const; a case that
// changed files in it would alter the results of those after it.
const Fixture& fixture() {
    static const Fixture theFixture;
    return theFixture;
}

using Case = CommandCase;

// One suite with one body, instantiated three times below under the names of the commands. A new
// case needs only a new entry in a table.
class Commands : public testing::TestWithParam<Case> {};

// The root goes along with the case, because a case may name a directory below it to run in; its
// arguments and the paths in its output are then relative to that one.
TEST_P(Commands, WriteTheirOutputErrorsAndStatus) { expectCase(GetParam(), fixture().root()); }

INSTANTIATE_TEST_SUITE_P(
    Symbols, Commands,
    testing::Values(
        Case{"the worked example", {"symbols", "libs/WORKED.QLB"}, Utf8,
             "code DRAWBOX\ncode ReadKeys\ndata SCORES\n", "", 0},
        Case{"run-time names left out, the empty name kept", {"symbols", "libs/FILTERED.QLB"}, Plain,
             "code _\ncode B\ncode \ncode Keep\ndata SCORES\n", "", 0},
        Case{"--all lists every name in its place", {"symbols", "--all", "libs/FILTERED.QLB"}, Plain,
             "code __chkstk\ncode $HEAP\ncode B$RUN\ncode b$low\ncode _\ncode B\ncode \ncode Keep\n"
             "data $DATA\ndata SCORES\n",
             "", 0},
        Case{"names as the screen's glyphs in UTF-8", {"symbols", "libs/ODD.QLB"}, Utf8,
             "code ←[31mRED\ncode BEL•\ndata ÇÜß\n", "", 0},
        Case{"names in ASCII with escapes in the C locale", {"symbols", "libs/ODD.QLB"}, Plain,
             "code \\x1b[31mRED\ncode BEL\\x07\ndata \\x80\\x9a\\xe1\n", "", 0},
        Case{"several libraries: each line names its own, the others still listed",
             {"symbols", "libs/WORKED.QLB", "libs/MISSING.QLB", "libs/EMPTY.QLB", "libs/NOTALIB.QLB",
              "libs/SUB.QLB/DEEP.QLB"},
             Plain,
             "libs/WORKED.QLB: code DRAWBOX\nlibs/WORKED.QLB: code ReadKeys\nlibs/WORKED.QLB: data SCORES\n"
             "libs/SUB.QLB/DEEP.QLB: code DEEPSYM\nlibs/SUB.QLB/DEEP.QLB: data DEEPDATA\n",
             "tarsen: libs/MISSING.QLB: No such file or directory\n"
             "tarsen: libs/EMPTY.QLB: not a valid Quick Library\n"
             "tarsen: libs/NOTALIB.QLB: not a valid Quick Library\n",
             2},
        Case{"a directory is not a library", {"symbols", "libs/SUB.QLB"}, Plain, "",
             "tarsen: libs/SUB.QLB: Is a directory\n", 2},
        Case{"a table before the start of the file", {"symbols", "BEFORE.QLB"}, Plain, "",
             "tarsen: BEFORE.QLB: a table or a name lies before the start of the file\n", 2},
        Case{"JSON: one object per library, errors in their place",
             {"symbols", "--json", "libs/WORKED.QLB", "libs/NOPE.QLB", "libs/NOTALIB.QLB"}, Utf8,
             R"([{"path": "libs/WORKED.QLB", "code": ["DRAWBOX", "ReadKeys"], "data": ["SCORES"]},
                 {"path": "libs/NOPE.QLB", "error": "No such file or directory"},
                 {"path": "libs/NOTALIB.QLB", "error": "not a valid Quick Library"}])",
             "tarsen: libs/NOPE.QLB: No such file or directory\n"
             "tarsen: libs/NOTALIB.QLB: not a valid Quick Library\n",
             2, true},
        Case{"JSON is UTF-8 with glyphs in any locale", {"symbols", "--json", "--all", "libs/ODD.QLB"}, Plain,
             R"([{"path": "libs/ODD.QLB", "code": ["←[31mRED", "BEL•"], "data": ["ÇÜß"]}])", "", 0, true},
        Case{"JSON of the filtered library", {"symbols", "--json", "libs/FILTERED.QLB"}, Plain,
             R"([{"path": "libs/FILTERED.QLB", "code": ["_", "B", "", "Keep"], "data": ["SCORES"]}])", "", 0,
             true},
        Case{"names of 40 bytes and more whole, up to 4,096 bytes", {"symbols", "long/LONG.QLB"}, Plain,
             "code " + Name46 + "\ncode SHORT\ncode " + Name4096 + "\ndata " + Name40 + "\n", "", 0},
        Case{"a name cut by the end of the file is the bytes there are, and the library damaged",
             {"symbols", "long/CUTNAME.QLB"}, Plain, "code A\ndata " + Name46 + "\n",
             "tarsen: long/CUTNAME.QLB: damaged: 1 name runs past the end of the file\n", 2},
        Case{"names read alone, one after the other, each as it is", {"symbols", "far/FAR.QLB"}, Plain,
             "code " + FarRun + "\ncode " + FarRun.substr(60) + "\ndata D\n", "", 0},
        Case{"JSON of names of 40 bytes and more", {"symbols", "--json", "long/LONG.QLB"}, Utf8,
             R"([{"path": "long/LONG.QLB", "code": [")" + Name46 + R"(", "SHORT", ")" + Name4096 +
                 R"("], "data": [")" + Name40 + R"("]}])",
             "", 0, true},
        Case{"JSON of a library that fails after a name: the names read, then the error",
             {"symbols", "--json", "BROKEN.QLB", "libs/WORKED.QLB"}, Plain,
             R"([{"path": "BROKEN.QLB", "code": ["OK"], "data": [],
                  "error": "a table or a name lies before the start of the file"},
                 {"path": "libs/WORKED.QLB", "code": ["DRAWBOX", "ReadKeys"], "data": ["SCORES"]}])",
             "tarsen: BROKEN.QLB: a table or a name lies before the start of the file\n", 2, true},
        Case{"a library from standard input, shown as -", {"symbols", "-", "libs/ODD.QLB"}, Plain,
             "-: code DRAWBOX\n-: code ReadKeys\n-: data SCORES\n"
             "libs/ODD.QLB: code \\x1b[31mRED\nlibs/ODD.QLB: code BEL\\x07\nlibs/ODD.QLB: data \\x80\\x9a\\xe1\n",
             "", 0, false, "", Worked},
        Case{"/dev/stdin when it is a pipe", {"symbols", "/dev/stdin"}, Plain,
             "code DRAWBOX\ncode ReadKeys\ndata SCORES\n", "", 0, false, "", Worked},
        Case{"JSON of standard input", {"symbols", "--json", "-"}, Utf8,
             R"([{"path": "-", "code": ["DRAWBOX", "ReadKeys"], "data": ["SCORES"]}])", "", 0, true, "", Worked},
        Case{"an empty standard input is not a library", {"symbols", "-"}, Plain, "",
             "tarsen: -: not a valid Quick Library\n", 2, false, "", ""}));

// An entry that is no library gets its line in the output, not on the error output, and still
// makes the status 2; only a directory that cannot be listed gives an error line. Byte order puts
// capitals first, so lower.qlb comes after WORKED.QLB. FILTERED.QLB shows how names are counted:
// it holds 8 code and 2 data names, of which 4 and 1 remain without --all. Subdirectories are not
// entered, so tree/a/b.qlb is missing from the list of tree. The slash in "libs/" is not doubled.
INSTANTIATE_TEST_SUITE_P(
    Libraries, Commands,
    testing::Values(
        Case{"regular .qlb entries in byte order; links to files followed, to directories not",
             {"libraries", "libs"}, Utf8,
             "libs/EMPTY.QLB: not a valid Quick Library\n"
             "libs/FILTERED.QLB: 4 code, 1 data\n"
             "libs/LINK.QLB: 2 code, 1 data\n"
             "libs/NOTALIB.QLB: not a valid Quick Library\n"
             "libs/ODD.QLB: 2 code, 1 data\n"
             "libs/WORKED.QLB: 2 code, 1 data\n"
             "libs/lower.qlb: 2 code, 1 data\n",
             "", 2},
        Case{"--all counts every entry", {"libraries", "--all", "libs/"}, Plain,
             "libs/EMPTY.QLB: not a valid Quick Library\n"
             "libs/FILTERED.QLB: 8 code, 2 data\n"
             "libs/LINK.QLB: 2 code, 1 data\n"
             "libs/NOTALIB.QLB: not a valid Quick Library\n"
             "libs/ODD.QLB: 2 code, 1 data\n"
             "libs/WORKED.QLB: 2 code, 1 data\n"
             "libs/lower.qlb: 2 code, 1 data\n",
             "", 2},
        Case{"the current directory by default, names alone", {"libraries"}, Plain,
             "DEEP.QLB: 1 code, 1 data\n", "", 0, false, "libs/SUB.QLB"},
        Case{"a directory without libraries lists nothing", {"libraries", "empty"}, Plain, "", "", 0},
        Case{"the directory joined as given", {"libraries", "tree/a/.."}, Plain,
             "tree/a/../B.QLB: 4 code, 1 data\ntree/a/../a.qlb: 2 code, 1 data\n"
             "tree/a/../bad.qlb: not a valid Quick Library\ntree/a/../odd.QLB: 2 code, 1 data\n",
             "", 2},
        Case{"a directory that cannot be read; the others still listed",
             {"libraries", "nowhere", "libs/SUB.QLB", "libs/WORKED.QLB"}, Plain, "libs/SUB.QLB/DEEP.QLB: 1 code, 1 data\n",
             "tarsen: nowhere: No such file or directory\ntarsen: libs/WORKED.QLB: Not a directory\n", 2},
        Case{"JSON counts and errors",
             {"libraries", "--json", "nowhere", "tree"}, Plain,
             R"([{"path": "nowhere", "error": "No such file or directory"},
                 {"path": "tree/B.QLB", "code": 4, "data": 1},
                 {"path": "tree/a.qlb", "code": 2, "data": 1},
                 {"path": "tree/bad.qlb", "error": "not a valid Quick Library"},
                 {"path": "tree/odd.QLB", "code": 2, "data": 1}])",
             "tarsen: nowhere: No such file or directory\n", 2, true},
        // `printf 'paths/c\xff.qlb' | base64` gives the path_bytes.
        Case{"JSON paths exact: a newline is not the four characters \\x0a, bytes not UTF-8 beside",
             {"libraries", "--json", "paths"}, Plain,
             R"([{"path": "paths/a\nb.qlb", "code": 2, "data": 1},
                 {"path": "paths/a\\x0ab.qlb", "code": 2, "data": 1},
                 {"path": "paths/c\ufffd.qlb", "path_bytes": "cGF0aHMvY/8ucWxi", "code": 2, "data": 1}])",
             "", 0, true},
        Case{"text paths keep their escapes", {"libraries", "paths"}, Utf8,
             "paths/a\\x0ab.qlb: 2 code, 1 data\npaths/a\\x0ab.qlb: 2 code, 1 data\npaths/c\\xff.qlb: 2 code, 1 data\n",
             "", 0}));

INSTANTIATE_TEST_SUITE_P(
    Find, Commands,
    testing::Values(
        Case{"any letter case, paths in byte order, links to directories not followed, the bad one named",
             {"find", "drawbox", "tree"}, Plain, "tree/a.qlb: code DRAWBOX\ntree/a/b.qlb: code drawBox\n",
             "tarsen: tree/bad.qlb: not a valid Quick Library\n", 0},
        Case{"wildcards, in both tables", {"find", "READ*", "tree"}, Plain,
             "tree/a.qlb: code ReadKeys\ntree/a/b.qlb: data READINGS\n",
             "tarsen: tree/bad.qlb: not a valid Quick Library\n", 0},
        Case{"a name the listing leaves out is found by name", {"find", "?_CHKSTK", "libs/FILTERED.QLB"}, Plain,
             "libs/FILTERED.QLB: code __chkstk\n", "", 0},
        Case{"the current directory by default", {"find", "scores"}, Plain,
             "B.QLB: data SCORES\na.qlb: data SCORES\n", "tarsen: bad.qlb: not a valid Quick Library\n", 0,
             false, "tree"},
        Case{"nothing found", {"find", "NOSUCH*", "libs/WORKED.QLB", "tree/a"}, Plain, "", "", 1},
        Case{"a path that cannot be read; matches elsewhere still shown",
             {"find", "DRAWBOX", "gone", "libs/WORKED.QLB"}, Plain, "libs/WORKED.QLB: code DRAWBOX\n",
             "tarsen: gone: No such file or directory\n", 2},
        Case{"a library named that is not one", {"find", "X", "libs/NOTALIB.QLB"}, Plain, "",
             "tarsen: libs/NOTALIB.QLB: not a valid Quick Library\n", 2},
        Case{"a typed glyph finds its byte, letter case only for a to z", {"find", "ÇÜ?", "tree/odd.QLB"}, Utf8,
             "tree/odd.QLB: data ÇÜß\n", "", 0},
        Case{"control bytes never reach the output", {"find", "*RED", "tree/odd.QLB"}, Plain,
             "tree/odd.QLB: code \\x1b[31mRED\n", "", 0},
        Case{"JSON matches", {"find", "--json", "*box", "tree"}, Utf8,
             R"([{"path": "tree/a.qlb", "table": "code", "name": "DRAWBOX"},
                 {"path": "tree/a/b.qlb", "table": "code", "name": "drawBox"}])",
             "tarsen: tree/bad.qlb: not a valid Quick Library\n", 0, true},
        Case{"JSON of nothing found", {"find", "--json", "NOSUCH", "libs/WORKED.QLB"}, Utf8, "[]", "", 1,
             true},
        Case{"whole names are matched; a damaged library is said to be, after its matches",
             {"find", "*twotails", "long"}, Plain,
             "long/CUTNAME.QLB: data " + Name46 + "\nlong/LONG.QLB: code " + Name46 + "\n",
             "tarsen: long/CUTNAME.QLB: damaged: 1 name runs past the end of the file\n", 2},
        Case{"a name of 40 bytes", {"find", "w*", "long/LONG.QLB"}, Plain, "long/LONG.QLB: data " + Name40 + "\n", "",
             0},
        Case{"a name without a zero within 4,096 bytes is those bytes", {"find", "*Y*", "long/LONG.QLB"}, Plain, "",
             "", 1},
        Case{"JSON paths exact", {"find", "--json", "drawbox", "paths/a\nb.qlb"}, Plain,
             R"([{"path": "paths/a\nb.qlb", "table": "code", "name": "DRAWBOX"}])", "", 0, true}));

// Far more lines than one write carries: none lost or doubled where the
// output is sent on.
TEST(LongListing, EveryLineOnceInOrder) {
    std::vector<Bytes> names;
    std::string expected;
    // The names go round after 500, so each occurs 60 times and a listing that dropped repeats
    // would fail. The expected text grows in the same loop, in the same order, to 563,412 bytes
    // with the data line.
    for (int i = 0; i < 30'000; ++i) {
        names.push_back("PROCEDURE_" + std::to_string(i % 500));
        expected += "code " + names.back() + "\n";
    }
    expected += "data SCORES\n";
    // The data table first and the names, stored once each, before the
    // header: where 16-bit offsets reach them.
    QlbOptions options;
    // Stored once each, the 500 different names take 6,890 bytes with their closing zeros. Stored
    // for every symbol they would take 413,400, far more than a 16-bit offset can span.
    options.tableOrder = TableOrder::DataFirst;
    options.names = NamePlace::BeforeHeader;
    options.entrySegment = 1'000;
    options.shareNames = true;
    dos::test_support::TemporaryDirectory directory;
    dos::test_support::writeHostFile(directory / "LONG.QLB", buildQlb(symbols(names), symbols({"SCORES"}), options));
    // The run starts in the temporary directory, so the bare file name finds the library.
    const Finished run = runTarsen({"symbols", "LONG.QLB"}, Plain, directory.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not half a megabyte
    // of text twice.
    EXPECT_TRUE(run.out == expected) << run.out.size() << " bytes, expected " << expected.size();
}

}  // namespace
}  // namespace tarsen::fixtures
