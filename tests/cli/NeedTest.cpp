// tarsen need: the procedures a BASIC program uses and does not define,
// each with the libraries whose code tables hold it, its sources' include
// files followed as DOS finds them; with --one, the one library to load.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/cli/CommandCase.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

//   libs/  GRAPHICS.QLB (DRAWBOX, _fill_box; data ReadKeys)  KEYS.QLB (ReadKeys)
//          sub/MORE.QLB (drawbox)  bad.qlb (not a library)
//   prog/  MAIN.BAS, including graphics.bi as GRAPHICS.BI and inc\KEYS.BI as
//          INC/keys.bi, which includes itself and ..\GRAPHICS.BI again;
//          LOOSE.BAS, calling what MAIN.BAS defines; FOUND.BAS, using what
//          the .BI files declare, also in an included file
class Program : public FixtureTree {
public:
    Program() {
        write("libs/GRAPHICS.QLB", buildQlb(symbols({"DRAWBOX", "_fill_box"}), symbols({"ReadKeys"})));
        write("libs/KEYS.QLB", buildQlb(symbols({"ReadKeys", "FlushKeys"}), symbols({"BUFFER"})));
        write("libs/sub/MORE.QLB", buildQlb(symbols({"drawbox", "drawbox"}), symbols({"X"})));
        write("libs/bad.qlb", "not one\n");
        write("prog/MAIN.BAS",
              "'$INCLUDE: 'graphics.bi'\r\n"
              "REM $INCLUDE: 'inc\\KEYS.BI'\r\n"
              "DECLARE SUB Fill ALIAS \"_fill_box\" (x%)\r\n"
              "CLS: CALL ReadKeys: CALL Missing%\r\n"
              "PRINT \"CALL Hidden\": CALL Mine ' CALL AlsoHidden\r\n"
              "IF 1 THEN CALL fill(2)\r\n"
              "drawbox 1, 2: IF FlushKeys% THEN DrawBox 3, 4\r\n"
              "SUB Mine\r\n"
              "END SUB\r\n");
        write("prog/GRAPHICS.BI", "DECLARE SUB DrawBox (x%, y%)\n");
        write("prog/INC/keys.bi", "'$INCLUDE: 'KEYS.BI'\n'$INCLUDE: '..\\GRAPHICS.BI'\nDECLARE FUNCTION FlushKeys%\n");
        write("prog/INC/frame.bi", "DrawBox 3, 4\n");
        write("prog/LOOSE.BAS", "CALL Mine\nCALL Other\n");
        write("prog/FOUND.BAS",
              "'$INCLUDE: 'INC/KEYS.BI'\nIF FlushKeys THEN DrawBox 1, 2\n'$INCLUDE: 'inc/frame.bi'\nDrawBox 5, 6\n");
        write("prog/BROKEN.BAS", "'$INCLUDE: 'NOWHERE.BI'\nCALL ReadKeys\n");
    }
};

TEST(Need, NamesEachNeededProcedureWithTheLibrariesThatHoldIt) {
    const Program program;
    const CommandCase cases[] = {
        {"an alias, an undeclared call, a procedure of its own and include files; one not found",
         {"need", "--in", "libs", "prog/MAIN.BAS"}, "C",
         "ReadKeys: libs/KEYS.QLB\n"
         "Missing: not found\n"
         "_fill_box: libs/GRAPHICS.QLB\n"
         "DrawBox: libs/GRAPHICS.QLB\n"
         "DrawBox: libs/sub/MORE.QLB\n"
         "FlushKeys: libs/KEYS.QLB\n",
         "tarsen: libs/bad.qlb: not a valid Quick Library\n", 1},
        {"several sources, one defining what another calls; libraries named one by one",
         {"need", "--in", "libs/KEYS.QLB", "--in", "libs/sub", "prog/LOOSE.BAS", "prog/MAIN.BAS"}, "C",
         "Other: not found\n"
         "ReadKeys: libs/KEYS.QLB\n"
         "Missing: not found\n"
         "_fill_box: not found\n"
         "DrawBox: libs/sub/MORE.QLB\n"
         "FlushKeys: libs/KEYS.QLB\n",
         "", 1},
        {"every name found", {"need", "--in", "libs/KEYS.QLB", "--in", "libs/GRAPHICS.QLB", "prog/FOUND.BAS"}, "C",
         "FlushKeys: libs/KEYS.QLB\nDrawBox: libs/GRAPHICS.QLB\n", "", 0},
        {"declarations alone need nothing", {"need", "--in", "libs", "prog/INC/keys.bi"}, "C", "",
         "tarsen: libs/bad.qlb: not a valid Quick Library\n", 0},
        {"the current directory by default", {"need", "../prog/FOUND.BAS"}, "C",
         "FlushKeys: KEYS.QLB\nDrawBox: GRAPHICS.QLB\nDrawBox: sub/MORE.QLB\n",
         "tarsen: bad.qlb: not a valid Quick Library\n", 0, false, "libs"},
        {"JSON: the libraries and every place of use, an included file's by the path it was read by",
         {"need", "--json", "--in", "libs/GRAPHICS.QLB", "--in", "libs/sub/MORE.QLB", "prog/FOUND.BAS",
          "prog/LOOSE.BAS"},
         "C",
         R"([{"name": "FlushKeys", "libraries": [], "uses": [{"file": "prog/FOUND.BAS", "line": 2}]},
             {"name": "DrawBox", "libraries": ["libs/GRAPHICS.QLB", "libs/sub/MORE.QLB"],
              "uses": [{"file": "prog/FOUND.BAS", "line": 2}, {"file": "prog/INC/frame.bi", "line": 1},
                       {"file": "prog/FOUND.BAS", "line": 4}]},
             {"name": "Mine", "libraries": [], "uses": [{"file": "prog/LOOSE.BAS", "line": 1}]},
             {"name": "Other", "libraries": [], "uses": [{"file": "prog/LOOSE.BAS", "line": 2}]}])",
         "", 1, true},
        {"an include or a source that cannot be read, a library named that is not one",
         {"need", "--in", "libs/KEYS.QLB", "--in", "libs/bad.qlb", "prog/BROKEN.BAS", "prog/GONE.BAS"}, "C",
         "ReadKeys: libs/KEYS.QLB\n",
         "tarsen: prog/BROKEN.BAS:1: $INCLUDE 'NOWHERE.BI': No such file or directory\n"
         "tarsen: prog/GONE.BAS: No such file or directory\n"
         "tarsen: libs/bad.qlb: not a valid Quick Library\n",
         2},
    };
    expectCases(cases, program.root());
}

//   libs/  SCREEN.QLB (PRINTAT, CLEARBOX)  MATH.QLB (AREA)
//   all/   ALL.QLB (all three)   two/  FIRST.QLB, SECOND.QLB (all three each)
//   USE.BAS, including INC/TOOLKIT.BI: four SUBs and a FUNCTION declared, two
//   of the SUBs (one with CALL, one without) and the FUNCTION used; the other
//   two SUBs in no library. CONTINUED.BAS: CALL _ and the name on the next
//   line; MISSING.BAS: an include that is not there; NONE.BAS: a call of
//   what no library holds
class Toolkit : public FixtureTree {
public:
    Toolkit() {
        write("libs/SCREEN.QLB", buildQlb(symbols({"PRINTAT", "CLEARBOX"}), symbols({"X"})));
        write("libs/MATH.QLB", buildQlb(symbols({"AREA"}), symbols({"X"})));
        write("all/ALL.QLB", buildQlb(symbols({"AREA", "CLEARBOX", "PRINTAT"}), symbols({"X"})));
        write("two/FIRST.QLB", buildQlb(symbols({"PrintAt", "Area", "ClearBox"}), symbols({"X"})));
        write("two/SECOND.QLB", buildQlb(symbols({"Other", "CLEARBOX", "AREA", "PRINTAT"}), symbols({"X"})));
        write("INC/TOOLKIT.BI",
              "DECLARE SUB PrintAt (r%, c%, text$)\nDECLARE SUB ClearBox (n%)\nDECLARE SUB Unused1\n"
              "DECLARE SUB Unused2 (x%)\nDECLARE FUNCTION Area! (r!)\n");
        write("USE.BAS", "'$INCLUDE: 'INC/TOOLKIT.BI'\nCALL ClearBox(1)\nPrintAt 1, 2, \"x\"\nx = Area!(3) * 2\n");
        write("CONTINUED.BAS", "CALL _\n  ClearBox(1)\n");
        write("NONE.BAS", "CALL Nowhere\n");
        write("MISSING.BAS", "CALL ClearBox(1)\nPrintAt 1, 2, \"x\"\n'$INCLUDE: 'INC/nothere.bi'\nCALL Missing\n");
    }
};

TEST(Need, CountsUsesNotDeclarationsAndReadsStandardInput) {
    const Toolkit toolkit;
    const CommandCase cases[] = {
        {"the two SUBs and the FUNCTION used, each with its library; the two unused not listed",
         {"need", "--in", "libs", "USE.BAS"}, "C",
         "ClearBox: libs/SCREEN.QLB\nPrintAt: libs/SCREEN.QLB\nArea: libs/MATH.QLB\n", "", 0},
        {"CALL _ continued on the next line", {"need", "--in", "libs", "CONTINUED.BAS"}, "C",
         "ClearBox: libs/SCREEN.QLB\n", "", 0},
        {"- is standard input, its $INCLUDE relative to the current directory", {"need", "--in", "libs", "-"}, "C",
         "PrintAt: libs/SCREEN.QLB\n", "", 0, false, "", "'$INCLUDE: 'inc/toolkit.bi'\nPrintAt 1, 1, \"\"\n"},
        {"JSON of standard input", {"need", "--json", "--in", "libs", "-"}, "C",
         R"([{"name": "Area", "libraries": ["libs/MATH.QLB"],
              "uses": [{"file": "-", "line": 3}, {"file": "-", "line": 4}]}])", "", 0, true, "",
         "'$INCLUDE: 'INC/TOOLKIT.BI'\n\nIF Area(1) > _\n  Area(2) THEN END\n"},
        {"an include that cannot be read is named by the file and line that include it; the rest is read",
         {"need", "--in", "libs", "MISSING.BAS", "NONE.BAS"}, "C",
         "ClearBox: libs/SCREEN.QLB\nMissing: not found\nNowhere: not found\n",
         "tarsen: MISSING.BAS:3: $INCLUDE 'INC/nothere.bi': No such file or directory\n", 2},
    };
    expectCases(cases, toolkit.root());
}

TEST(Need, StandardInputIsReadWholeUpTo64MiB) {
    FixtureTree tree;
    constexpr std::size_t MiB = 1 << 20;
    for (const auto& [size, out, err, status] :
         {std::tuple{64 * MiB, "Last: not found\n", "", 1},
          std::tuple{64 * MiB + 1, "", "tarsen: -: larger than 64 MiB, not read\n", 2}}) {
        const std::string ending = "\nCALL Last\n";
        tree.write("BIG.BAS", std::string(size - ending.size(), ' ') + ending);
        RunSetting setting;
        setting.inputFile = tree.root() / "BIG.BAS";
        const Finished run = runTarsen({"need", "-"}, "C", tree.root(), setting);
        EXPECT_EQ(run.out, out) << size;
        EXPECT_EQ(run.err, err) << size;
        EXPECT_EQ(run.status, status) << size;
    }
}

TEST(Need, IncludesAreNamedByTheChainThatReachedThem) {
    FixtureTree tree;
    tree.write("A.BAS", "CALL One\n'$INCLUDE: 'INC/B.BI'\n");
    tree.write("INC/B.BI", "\n\n'$INCLUDE: 'C.BI'\n");
    tree.write("INC/C.BI", "'$INCLUDE: 'gone.bi'\n");
    const CommandCase cases[] = {
        {"each file and line on the way", {"need", "A.BAS"}, "C", "One: not found\n",
         "tarsen: A.BAS:2: $INCLUDE 'INC/B.BI': INC/B.BI:3: $INCLUDE 'C.BI': INC/C.BI:1: $INCLUDE 'gone.bi': "
         "No such file or directory\n",
         2},
    };
    expectCases(cases, tree.root());
}

TEST(Need, OneNamesTheLibrariesThatAloneHoldEveryName) {
    const Toolkit toolkit;
    const CommandCase cases[] = {
        {"three libraries, one holding every name: that one alone",
         {"need", "--one", "--in", "libs", "--in", "all", "USE.BAS"}, "C", "all/ALL.QLB\n", "", 0},
        {"two that do, in walk order", {"need", "--one", "--in", "two", "--in", "libs", "USE.BAS"}, "C",
         "two/FIRST.QLB\ntwo/SECOND.QLB\n", "", 0},
        {"none does: nothing on standard output, the fewest that do together on standard error",
         {"need", "--one", "--in", "libs", "USE.BAS"}, "C", "",
         "tarsen: no one library holds every name; together: libs/MATH.QLB, libs/SCREEN.QLB\n", 1},
        {"and the names no library holds", {"need", "--one", "--in", "libs", "MISSING.BAS"}, "C", "",
         "tarsen: MISSING.BAS:3: $INCLUDE 'INC/nothere.bi': No such file or directory\n"
         "tarsen: no one library holds every name; together: libs/SCREEN.QLB\n"
         "tarsen: not found anywhere: Missing\n",
         2},
        {"no library holds any", {"need", "--one", "--in", "libs", "NONE.BAS"}, "C", "",
         "tarsen: no one library holds every name\ntarsen: not found anywhere: Nowhere\n", 1},
        {"nothing needed: nothing to load", {"need", "--one", "--in", "libs", "INC/TOOLKIT.BI"}, "C", "", "", 0},
        {"JSON: the fewest together may be one",
         {"need", "--one", "--json", "--in", "libs", "--in", "all", "USE.BAS", "NONE.BAS"}, "C",
         R"({"alone": [], "together": ["all/ALL.QLB"], "not_found": ["Nowhere"]})", "", 1, true},
        {"JSON of one that does", {"need", "--json", "--one", "--in", "all", "USE.BAS"}, "C",
         R"({"alone": ["all/ALL.QLB"], "together": ["all/ALL.QLB"], "not_found": []})", "", 0, true},
    };
    expectCases(cases, toolkit.root());
}

}  // namespace
}  // namespace tarsen::fixtures
