// tarsen need: the procedures a BASIC program uses and does not define,
// each with the libraries whose code tables hold it, its sources' include
// files followed as DOS finds them.
#include <gtest/gtest.h>

#include "tests/cli/CommandCase.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

//   libs/  GRAPHICS.QLB (DRAWBOX, _fill_box; data ReadKeys)  KEYS.QLB (ReadKeys)
//          sub/MORE.QLB (drawbox)  bad.qlb (not a library)
//   prog/  MAIN.BAS, including graphics.bi as GRAPHICS.BI and inc\KEYS.BI as
//          INC/keys.bi, which includes itself and ..\GRAPHICS.BI again;
//          LOOSE.BAS, calling what MAIN.BAS defines
class Program : public FixtureTree {
public:
    // The paths are relative to the fixture's root, and the fourth case starts one level down in
    // libs, which is why its source is ../prog/GRAPHICS.BI.
    Program() {
        // ReadKeys sits in the data table here, so a search that also took data names would
        // wrongly list this library beside KEYS.QLB.
        write("libs/GRAPHICS.QLB", buildQlb(symbols({"DRAWBOX", "_fill_box"}), symbols({"ReadKeys"})));
        write("libs/KEYS.QLB", buildQlb(symbols({"ReadKeys", "FlushKeys"}), symbols({"BUFFER"})));
        // Two entries of the same name must still give one line for this library, and DrawBox must
        // match drawbox whatever the case.
        write("libs/sub/MORE.QLB", buildQlb(symbols({"drawbox", "drawbox"}), symbols({"X"})));
        // Met while walking a directory, this file costs a message but leaves the status alone;
        // named directly with --in, it makes the status 2.
        write("libs/bad.qlb", "not one\n");
        // Names come out in the order first met, with includes expanded where they stand: DrawBox
        // and FlushKeys, then _fill_box from the DECLARE, then ReadKeys and Missing. The call to
        // fill goes by its alias, Missing% loses its suffix, and the calls inside the string and
        // after the apostrophe do not count.
        write("prog/MAIN.BAS",
              "'$INCLUDE: 'graphics.bi'\r\n"
              "REM $INCLUDE: 'inc\\KEYS.BI'\r\n"
              "DECLARE SUB Fill ALIAS \"_fill_box\" (x%)\r\n"
              "CLS: CALL ReadKeys: CALL Missing%\r\n"
              "PRINT \"CALL Hidden\": CALL Mine ' CALL AlsoHidden\r\n"
              "IF 1 THEN CALL fill(2)\r\n"
              "SUB Mine\r\n"
              "END SUB\r\n");
        // A DECLARE alone makes a name needed, as nothing here calls DrawBox.
        write("prog/GRAPHICS.BI", "DECLARE SUB DrawBox (x%, y%)\n");
        // Includes resolve from the directory of the file that holds them, so ..\GRAPHICS.BI is
        // prog/GRAPHICS.BI. The include of itself must end rather than recurse.
        write("prog/INC/keys.bi", "'$INCLUDE: 'KEYS.BI'\n'$INCLUDE: '..\\GRAPHICS.BI'\nDECLARE FUNCTION FlushKeys%\n");
        // Mine is needed when this source is given without MAIN.BAS, as in the JSON case, and
        // drops out when both are given.
        write("prog/LOOSE.BAS", "CALL Mine\nCALL Other\n");
        // The missing include is reported and the rest still read, so ReadKeys is listed although
        // the status is 2.
        write("prog/BROKEN.BAS", "'$INCLUDE: 'NOWHERE.BI'\nCALL ReadKeys\n");
    }
};

// The status is 0 when each needed name is found, 1 when one is not, and 2 when a source, an
// include or a library named with --in cannot be read.
TEST(Need, NamesEachNeededProcedureWithTheLibrariesThatHoldIt) {
    const Program program;
    const CommandCase cases[] = {
        {"an alias, an undeclared call, a procedure of its own and include files; one not found",
         {"need", "--in", "libs", "prog/MAIN.BAS"}, "C",
         "DrawBox: libs/GRAPHICS.QLB\n"
         "DrawBox: libs/sub/MORE.QLB\n"
         "FlushKeys: libs/KEYS.QLB\n"
         "_fill_box: libs/GRAPHICS.QLB\n"
         "ReadKeys: libs/KEYS.QLB\n"
         "Missing: not found\n",
         "tarsen: libs/bad.qlb: not a valid Quick Library\n", 1},
        {"several sources, one defining what another calls; libraries named one by one",
         {"need", "--in", "libs/KEYS.QLB", "--in", "libs/sub", "prog/LOOSE.BAS", "prog/MAIN.BAS"}, "C",
         "Other: not found\n"
         "DrawBox: libs/sub/MORE.QLB\n"
         "FlushKeys: libs/KEYS.QLB\n"
         "_fill_box: not found\n"
         "ReadKeys: libs/KEYS.QLB\n"
         "Missing: not found\n",
         "", 1},
        {"every name found", {"need", "--in", "libs/KEYS.QLB", "--in", "libs/GRAPHICS.QLB", "prog/INC/keys.bi"}, "C",
         "DrawBox: libs/GRAPHICS.QLB\nFlushKeys: libs/KEYS.QLB\n", "", 0},
        {"the current directory by default", {"need", "../prog/GRAPHICS.BI"}, "C",
         "DrawBox: GRAPHICS.QLB\nDrawBox: sub/MORE.QLB\n", "tarsen: bad.qlb: not a valid Quick Library\n", 0, false,
         "libs"},
        {"JSON", {"need", "--json", "--in", "libs/GRAPHICS.QLB", "--in", "libs/sub/MORE.QLB", "prog/GRAPHICS.BI",
                  "prog/LOOSE.BAS"}, "C",
         R"([{"name": "DrawBox", "libraries": ["libs/GRAPHICS.QLB", "libs/sub/MORE.QLB"]},
             {"name": "Mine", "libraries": []}, {"name": "Other", "libraries": []}])",
         "", 1, true},
        {"an include or a source that cannot be read, a library named that is not one",
         {"need", "--in", "libs/KEYS.QLB", "--in", "libs/bad.qlb", "prog/BROKEN.BAS", "prog/GONE.BAS"}, "C",
         "ReadKeys: libs/KEYS.QLB\n",
         "tarsen: prog/NOWHERE.BI: No such file or directory\ntarsen: prog/GONE.BAS: No such file or directory\n"
         "tarsen: libs/bad.qlb: not a valid Quick Library\n",
         2},
    };
    expectCases(cases, program.root());
}

}  // namespace
}  // namespace tarsen::fixtures
