// tarsen diff: the names only one of two libraries holds, table by table,
// letter case (a to z) and repeats aside; the statuses of diff(1).
#include <gtest/gtest.h>

#include "tests/cli/CommandCase.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

// OLD.QLB and NEW.QLB differ in one code and one data name each way;
// CASED.QLB is OLD in other letter cases, with a name repeated.
class Libraries : public FixtureTree {
public:
    // The expected lines below follow the order in which the names stand here, so moving a name
    // changes the output of several cases.
    Libraries() {
        // __chkstk is in no other library here, yet it counts as a difference only with --all.
        write("OLD.QLB", buildQlb(symbols({"DRAWBOX", "__chkstk", "ReadKeys", "FlushKeys"}),
                                  symbols({"SCORES", "LEVEL"})));
        // DRAWBOX stands here twice. It is in OLD too, so neither entry is a difference; against a
        // library without it, it is still written once.
        write("NEW.QLB",
              buildQlb(symbols({"FillBox", "DRAWBOX", "ReadKeys", "DRAWBOX"}), symbols({"HISCORE", "SCORES"})));
        write("CASED.QLB",
              buildQlb(symbols({"drawbox", "READKEYS", "flushkeys", "DrawBox"}), symbols({"scores", "Level"})));
        write("NOTALIB.QLB", "just text\n");
        // The two bytes of the file name are not UTF-8, so JSON shows two replacement characters
        // and adds old_bytes. The 0x80 in the code name is another matter: it has a glyph, Ç, and
        // needs no bytes beside it.
        write("\xC7\xFF.QLB", buildQlb(symbols({"\x80X"}), symbols({"SCORES"})));
    }
};

TEST(Diff, WritesWhatOnlyOneSideHoldsWithTheStatusesOfDiff) {
    const Libraries libraries;
    // The code table comes before the data table, and within each the removed names before the
    // added ones. The status is 0 when nothing differs, 1 when something does and 2 when either
    // library cannot be used. In that last case the output stays empty, even in JSON, while
    // symbols would put the error into its array.
    const CommandCase cases[] = {
        {"one code and one data name each way: OLD's in its order, then NEW's",
         {"diff", "OLD.QLB", "NEW.QLB"}, "C",
         "- code FlushKeys\n+ code FillBox\n- data LEVEL\n+ data HISCORE\n", "", 1},
        {"the other way round", {"diff", "NEW.QLB", "OLD.QLB"}, "C",
         "- code FillBox\n+ code FlushKeys\n- data HISCORE\n+ data LEVEL\n", "", 1},
        {"letter case only, a name repeated: nothing differs", {"diff", "OLD.QLB", "CASED.QLB"}, "C", "", "", 0},
        {"a library and itself", {"diff", "NEW.QLB", "NEW.QLB"}, "C", "", "", 0},
        {"the names the listing leaves out, with --all", {"diff", "--all", "OLD.QLB", "CASED.QLB"}, "C",
         "- code __chkstk\n", "", 1},
        {"JSON", {"diff", "--json", "OLD.QLB", "NEW.QLB"}, "C",
         R"({"old": "OLD.QLB", "new": "NEW.QLB", "code": {"removed": ["FlushKeys"], "added": ["FillBox"]},
             "data": {"removed": ["LEVEL"], "added": ["HISCORE"]}})",
         "", 1, true},
        {"JSON of nothing differing", {"diff", "--json", "OLD.QLB", "CASED.QLB"}, "C",
         R"({"old": "OLD.QLB", "new": "CASED.QLB", "code": {"removed": [], "added": []},
             "data": {"removed": [], "added": []}})",
         "", 0, true},
        {"names as the locale shows them, JSON paths exact", {"diff", "--json", "\xC7\xFF.QLB", "OLD.QLB"}, "C",
         R"({"old": "\ufffd\ufffd.QLB", "old_bytes": "x/8uUUxC", "new": "OLD.QLB",
             "code": {"removed": ["ÇX"], "added": ["DRAWBOX", "ReadKeys", "FlushKeys"]},
             "data": {"removed": [], "added": ["LEVEL"]}})",
         "", 1, true},
        {"names in ASCII", {"diff", "\xC7\xFF.QLB", "NEW.QLB"}, "C",
         "- code \\x80X\n+ code FillBox\n+ code DRAWBOX\n+ code ReadKeys\n+ data HISCORE\n", "", 1},
        {"names as glyphs in UTF-8", {"diff", "NEW.QLB", "\xC7\xFF.QLB"}, "C.UTF-8",
         "- code FillBox\n- code DRAWBOX\n- code ReadKeys\n+ code ÇX\n- data HISCORE\n", "", 1},
        {"either that cannot be read or is not a library: both said, nothing written",
         {"diff", "MISSING.QLB", "NOTALIB.QLB"}, "C", "",
         "tarsen: MISSING.QLB: No such file or directory\ntarsen: NOTALIB.QLB: not a valid Quick Library\n", 2},
        {"NEW alone, in JSON also nothing written", {"diff", "--json", "OLD.QLB", "NOTALIB.QLB"}, "C", "",
         "tarsen: NOTALIB.QLB: not a valid Quick Library\n", 2},
    };
    // The cases share one set of files, which has to live until the last of them has run.
    expectCases(cases, libraries.root());
}

}  // namespace
}  // namespace tarsen::fixtures
