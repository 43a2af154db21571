// What `need` reads in a BASIC program: the statements that declare, call
// and define procedures and the metacommands that include files, in the
// order they stand, and nothing that only looks like them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/BasicSource.h"
#include "cli/NeededProcedures.h"

namespace tarsen::cli {
namespace {

// One line per statement found: "declared NAME", "declared NAME as TEXT",
// "called NAME", "defined NAME", "included FILE".
std::string found(std::string_view text) {
    std::string lines;
    for (const BasicStatement& statement : scanBasicSource(text)) {
        // The switch has no default, so a kind added to the enum without a case here would give a
        // line that starts with the bare name.
        switch (statement.kind) {
        case BasicStatement::Kind::Declared: lines += "declared "; break;
        case BasicStatement::Kind::Called: lines += "called "; break;
        case BasicStatement::Kind::Defined: lines += "defined "; break;
        case BasicStatement::Kind::Included: lines += "included "; break;
        }
        lines += statement.name;
        // The alias is written whatever the kind, so one that turned up on a call or a definition
        // would change the line and fail the comparison. With name Box and alias _box a
        // declaration gives "declared Box as _box".
        if (statement.alias) lines += " as " + *statement.alias;
        lines += "\n";
    }
    // A text with no statements gives an empty string, which is what the case of lookalikes such
    // as END SUB and PRINT CALL expects.
    return lines;
}

// The member found holds the expected lines and shares its name with the function above. The two
// don't clash, since the member is reached only through an object.
struct Case {
    const char* what;
    std::string text;
    std::string found;
};

// Each row compares one joined string, so a missing, extra or misplaced statement fails it. The
// rows also fix edges that are easy to break: REM must be a whole word, so REMARK = 2 is code and
// the CALL after its colon counts, while the colon in "REM : CALL Hidden" doesn't end the comment.
// An ELSE that begins its own line still lets a CALL follow.
TEST(BasicSource, FindsTheStatementsWhereStatementsBegin) {
    const Case cases[] = {
        {"each kind, CR LF line ends",
         "DECLARE SUB DrawBox (x%)\r\nDECLARE FUNCTION Area# (r#)\r\nCALL Fill(1)\r\nCALLS Beep\r\n"
         "SUB Mine (a) STATIC\r\nEND SUB\r\nFUNCTION Twice% (n%)\r\nEND FUNCTION\r\n",
         "declared DrawBox\ndeclared Area\ncalled Fill\ncalled Beep\ndefined Mine\ndefined Twice\n"},
        {"keywords in any letter case, names as written, blanks and tabs", "  declare sub drawBox\n\tcAlL  Fill\n",
         "declared drawBox\ncalled Fill\n"},
        {"CDECL and ALIAS after the name", "DECLARE SUB Box CDECL ALIAS \"_box\" (BYVAL x%)\n"
                                           "DECLARE FUNCTION Keys% ALIAS \"ReadKeys\"\nDECLARE SUB Plain CDECL (x%)\n",
         "declared Box as _box\ndeclared Keys as ReadKeys\ndeclared Plain\n"},
        {"after a colon, a label and a line number",
         "CLS: CALL One: PRINT \"x\": CALL Two\nstart: CALL Three\n100 CALL Four\n",
         "called One\ncalled Two\ncalled Three\ncalled Four\n"},
        {"after THEN and ELSE of a one-line IF",
         "IF ready THEN CALL One ELSE CALL Two\nIF a THEN b = 1: CALL Three\nIF b THEN\nELSE CALL Four\nEND IF\n",
         "called One\ncalled Two\ncalled Three\ncalled Four\n"},
        {"text in strings is not code",
         "PRINT \"CALL Hidden: CALL Also\": CALL Shown\nPRINT \"unclosed: CALL Hidden\n",
         "called Shown\n"},
        {"text after ' and REM is not code", "CALL One ' CALL Hidden\nREM CALL Hidden\nx = 1: REM : CALL Hidden\n"
                                            "REMARK = 2: CALL Two\n",
         "called One\ncalled Two\n"},
        {"not a statement's start", "PRINT CALL\nx = CALLS + 1\nEND SUB\nEXIT SUB\nDECLARE DEF FNx\n", ""},
        {"the metacommand after ' or REM, in any case",
         "'$INCLUDE: 'QB.BI'\nREM $INCLUDE: 'inc\\GRAPH.BI'\n' $include : ' spaced.bi '\nCALL After\n",
         "included QB.BI\nincluded inc\\GRAPH.BI\nincluded spaced.bi\ncalled After\n"},
        {"the metacommand after code, and one only named in a comment",
         "CALL One ' $INCLUDE: 'after.bi'\n' see $INCLUDE: 'not.bi'\n'$INCLUDE 'noColon.bi'\n",
         "called One\nincluded after.bi\n"},
        {"the last line without its end", "CALL One\r\nCALL Two", "called One\ncalled Two\n"},
        {"a file name to the line's end, without its CR, where the quote is not closed",
         "'$INCLUDE: 'OPEN.BI\r\nREM $INCLUDE: 'LF.BI  \n", "included OPEN.BI\nincluded LF.BI\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.text), c.found) << c.what;
}

// Names match without regard to letter case, but the spelling met first is the one reported: Box
// from the DECLARE wins over the later call of box. Whether a procedure is the program's own goes
// by its BASIC name, so SUB Box removes Box although its alias is _box.
TEST(NeededProcedures, AreTheUsedOnesNotDefinedByTheirLibraryNamesOnceInTheOrderFirstMet) {
    struct Program {
        const char* what;
        std::vector<std::string> sources;
        std::vector<std::string> needed;
    };
    // In the third program the call of Box comes before the source that gives it an alias, yet
    // _box is expected. Two has the alias _BOX, which differs only in case, so it adds no second
    // entry.
    const Program programs[] = {
        {"declared and called, each once in any letter case", {"DECLARE SUB Box\nCALL box\nCALL Fill\nCALL FILL\n"},
         {"Box", "Fill"}},
        {"a procedure of its own, in another source", {"CALL Mine\nCALL Other\n", "SUB MINE\nEND SUB\n"}, {"Other"}},
        {"the alias, also for a call before the DECLARE",
         {"CALL Box\n", "DECLARE SUB Box ALIAS \"_box\"\nDECLARE SUB Two ALIAS \"_BOX\"\n"}, {"_box"}},
        {"a defined procedure with an alias is its own", {"DECLARE SUB Box ALIAS \"_box\"\nSUB Box\nEND SUB\n"}, {}},
    };
    for (const Program& program : programs) {
        // One collector serves the sources of one program and is new for the next. Made once per
        // source, it would report Mine as needed, because the SUB MINE that cancels the call
        // stands in the second source.
        NeededProcedures procedures;
        for (const std::string& source : program.sources)
            for (const BasicStatement& statement : scanBasicSource(source)) procedures.add(statement);
        // The result is read only after the last source has been added, since a later definition
        // or alias can still change what an earlier call needs.
        EXPECT_EQ(procedures.needed(), program.needed) << program.what;
    }
}

}  // namespace
}  // namespace tarsen::cli
