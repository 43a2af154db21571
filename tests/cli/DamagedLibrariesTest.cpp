// The commands that list a library on one that is damaged: what the reader
// reads is listed, then the library is said to be damaged, once and after
// its lines, status 2. And a table that is its end entry alone holds no
// symbol in any of them.
#include <gtest/gtest.h>

#include "tests/cli/CommandCase.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

const Bytes Whole = buildQlb(symbols({"DrawBox", "ReadKeys", "FlushKeys"}), symbols({"SCORES", "HISCORE"}));
const std::string Damaged = "damaged: 3 names run past the end of the file\n";

//   G.QLB  DrawBox ReadKeys FlushKeys; SCORES HISCORE (174 bytes)
//   T.QLB  G.QLB cut to 150 bytes: FlushKeys cut to F, the data names past the end
//   dir/   G.QLB T.QLB
//   empty/ CODE.QLB (A; an empty data table) NONE.QLB (both tables empty)
//   P.ZIP  T.QLB G.QLB, in that order: read in one pass, each held until its turn
//   zipped/E.ZIP  NONE.QLB CODE.QLB
//   USE.BAS  calls DrawBox
class Libraries : public FixtureTree {
public:
    Libraries() {
        write("G.QLB", Whole);
        write("T.QLB", Whole.substr(0, 150));
        write("dir/G.QLB", Whole);
        write("dir/T.QLB", Whole.substr(0, 150));
        write("empty/CODE.QLB", buildQlb(symbols({"A"}), {}));
        write("empty/NONE.QLB", buildQlb({}, {}));
        write("P.ZIP", zipArchive({{"T.QLB", Whole.substr(0, 150)}, {"G.QLB", Whole}}));
        write("zipped/E.ZIP", zipArchive({{"NONE.QLB", buildQlb({}, {})}, {"CODE.QLB", buildQlb(symbols({"A"}), {})}}));
        write("USE.BAS", "CALL DrawBox\n");
    }
};

TEST(DamagedLibraries, AreListedAsReadThenSaidToBeDamaged) {
    const Libraries libraries;
    const CommandCase cases[] = {
        {"symbols", {"symbols", "T.QLB"}, "C", "code DrawBox\ncode ReadKeys\ncode F\ndata \ndata \n",
         "tarsen: T.QLB: " + Damaged, 2},
        {"symbols of several: the sound one still listed", {"symbols", "T.QLB", "G.QLB"}, "C",
         "T.QLB: code DrawBox\nT.QLB: code ReadKeys\nT.QLB: code F\nT.QLB: data \nT.QLB: data \n"
         "G.QLB: code DrawBox\nG.QLB: code ReadKeys\nG.QLB: code FlushKeys\nG.QLB: data SCORES\n"
         "G.QLB: data HISCORE\n",
         "tarsen: T.QLB: " + Damaged, 2},
        {"symbols in JSON: the listing whole, the damage on standard error", {"symbols", "--json", "T.QLB"}, "C",
         R"([{"path": "T.QLB", "code": ["DrawBox", "ReadKeys", "F"], "data": ["", ""]}])",
         "tarsen: T.QLB: " + Damaged, 2, true},
        {"find: the made-up name matches", {"find", "f*", "T.QLB"}, "C", "T.QLB: code F\n", "tarsen: T.QLB: " + Damaged,
         2},
        {"find in a directory: every match, the damaged library said once", {"find", "*e*", "dir"}, "C",
         "dir/G.QLB: code ReadKeys\ndir/G.QLB: code FlushKeys\ndir/G.QLB: data SCORES\ndir/G.QLB: data HISCORE\n"
         "dir/T.QLB: code ReadKeys\n",
         "tarsen: dir/T.QLB: " + Damaged, 2},
        {"diff: what changed, then the damage", {"diff", "G.QLB", "T.QLB"}, "C",
         "- code FlushKeys\n+ code F\n- data SCORES\n- data HISCORE\n+ data \n", "tarsen: T.QLB: " + Damaged, 2},
        {"need: the library that holds the name, and its damage", {"need", "--in", "T.QLB", "USE.BAS"}, "C",
         "DrawBox: T.QLB\n", "tarsen: T.QLB: " + Damaged, 2},
        {"an archive's member held until its turn: said to be damaged after its lines", {"find", "f*", "P.ZIP"}, "C",
         "P.ZIP:G.QLB: code FlushKeys\nP.ZIP:T.QLB: code F\n", "tarsen: P.ZIP:T.QLB: " + Damaged, 2},
    };
    expectCases(cases, libraries.root());
}

TEST(EmptyTables, HoldNoSymbol) {
    const Libraries libraries;
    const CommandCase cases[] = {
        {"symbols lists none", {"symbols", "--all", "empty/CODE.QLB", "empty/NONE.QLB"}, "C",
         "empty/CODE.QLB: code A\n", "", 0},
        {"nor in JSON", {"symbols", "--json", "empty/NONE.QLB"}, "C",
         R"([{"path": "empty/NONE.QLB", "code": [], "data": []}])", "", 0, true},
        {"libraries counts none", {"libraries", "--all", "empty"}, "C",
         "empty/CODE.QLB: 1 code, 0 data\nempty/NONE.QLB: 0 code, 0 data\n", "", 0},
        {"find matches no empty name there", {"find", "", "empty"}, "C", "", "", 1},
        {"diff finds nothing there", {"diff", "empty/CODE.QLB", "empty/NONE.QLB"}, "C", "- code A\n", "", 1},
        {"nor in an archive", {"libraries", "--all", "zipped"}, "C",
         "zipped/E.ZIP:CODE.QLB: 1 code, 0 data\nzipped/E.ZIP:NONE.QLB: 0 code, 0 data\n", "", 0},
    };
    expectCases(cases, libraries.root());
}

}  // namespace
}  // namespace tarsen::fixtures
