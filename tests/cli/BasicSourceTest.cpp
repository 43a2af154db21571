// What `need` reads in a BASIC program: the statements that declare, call
// and define procedures, the names its code uses, and the metacommands that
// include files, in the order they stand, each at its line, and nothing that
// only looks like them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/basic/BasicSource.h"
#include "cli/basic/NeededProcedures.h"

namespace tarsen::cli {
namespace {

// One line per finding: "LINE KIND NAME", "LINE declared-sub NAME as TEXT"
// for an alias.
std::string found(std::string_view text) {
    std::string lines;
    scanBasicSource(text, [&](const BasicFinding& finding) {
        using Kind = BasicFinding::Kind;
        lines += std::to_string(finding.line) + " ";
        switch (finding.kind) {
        case Kind::DeclaredSub: lines += "declared-sub "; break;
        case Kind::DeclaredFunction: lines += "declared-function "; break;
        case Kind::Called: lines += "called "; break;
        case Kind::Begun: lines += "begun "; break;
        case Kind::Named: lines += "named "; break;
        case Kind::Defined: lines += "defined "; break;
        case Kind::Included: lines += "included "; break;
        }
        lines += finding.name;
        if (finding.alias) lines += " as " + std::string(*finding.alias);
        lines += "\n";
    });
    return lines;
}

// The member found holds the expected lines and shares its name with the function above. The two
// don't clash, since the member is reached only through an object.
struct Case {
    const char* what;
    std::string text;
    std::string found;
};

TEST(BasicSource, FindsTheStatementsWhereStatementsBegin) {
    const Case cases[] = {
        {"each kind, CR LF line ends",
         "DECLARE SUB DrawBox (x%)\r\nDECLARE FUNCTION Area# (r#)\r\nCALL Fill(1)\r\nCALLS Beep\r\n"
         "SUB Mine (a) STATIC\r\nEND SUB\r\nFUNCTION Twice% (n%)\r\nEND FUNCTION\r\n",
         "1 declared-sub DrawBox\n2 declared-function Area\n3 called Fill\n4 called Beep\n5 defined Mine\n"
         "6 begun END\n6 named SUB\n7 defined Twice\n8 begun END\n8 named FUNCTION\n"},
        {"keywords in any letter case, names as written, blanks and tabs", "  declare sub drawBox\n\tcAlL  Fill\n",
         "1 declared-sub drawBox\n2 called Fill\n"},
        {"CDECL and ALIAS after the name, and a statement after the alias",
         "DECLARE SUB Box CDECL ALIAS \"_box\" (BYVAL x%)\n"
         "DECLARE FUNCTION Keys% ALIAS \"ReadKeys\": CALL After\nDECLARE SUB Plain CDECL (x%)\n",
         "1 declared-sub Box as _box\n2 declared-function Keys as ReadKeys\n2 called After\n3 declared-sub Plain\n"},
        {"after a colon, a label and a line number",
         "CLS: CALL One: PRINT \"x\": CALL Two\nstart: CALL Three\n100 CALL Four\n",
         "1 called One\n1 begun PRINT\n1 called Two\n2 called Three\n3 called Four\n"},
        {"after THEN and ELSE of a one-line IF",
         "IF ready THEN CALL One ELSE CALL Two\nIF a THEN b = 1: CALL Three\nIF b THEN\nELSE CALL Four\nEND IF\n",
         "1 begun IF\n1 named ready\n1 called One\n1 called Two\n2 begun IF\n2 named a\n2 begun b\n2 called Three\n"
         "3 begun IF\n3 named b\n4 called Four\n5 begun END\n5 named IF\n"},
        {"the names of code after a statement's first word, type suffixes passed over",
         "PrintAt 1, 2, \"x\"\nx% = Circle(3) + Area#(r!)\nCALL Box(Size&(2)) ' Hidden(1)\n",
         "1 begun PrintAt\n2 begun x\n2 named Circle\n2 named Area\n2 named r\n3 called Box\n3 named Size\n"},
        {"numbers, &H and &O are no names", "x = 1.5E3 + &H1F + &O17 + 2D\n", "1 begun x\n"},
        {"no names of code in DATA, in DECLARE, SUB and FUNCTION lines, nor in labels",
         "DATA Circle, Ready: CALL One\nDECLARE SUB Box (r AS Circle)\nSUB Mine (Ready)\nGOTO Circle\n"
         "ON n GOSUB Ready, Circle\nIF Ready GOTO Circle ELSE Fill\nRESTORE Circle: RESUME Ready: RETURN Circle\n",
         "1 called One\n2 declared-sub Box\n3 defined Mine\n5 begun ON\n5 named n\n6 begun IF\n6 named Ready\n"
         "6 begun Fill\n"},
        {"a label alone at the start of a line is no statement's name",
         "Ready: x = 1\n10 Ready: x = 2\nx = 3: Ready: x = 4\n",
         "1 begun x\n2 begun Ready\n2 begun x\n3 begun x\n3 begun Ready\n3 begun x\n"},
        {"text in strings is not code",
         "PRINT \"CALL Hidden: CALL Also\": CALL Shown\nPRINT \"unclosed: CALL Hidden\n",
         "1 begun PRINT\n1 called Shown\n2 begun PRINT\n"},
        {"text after ' and REM is not code", "CALL One ' CALL Hidden\nREM CALL Hidden\nx = 1: REM : CALL Hidden\n"
                                            "REMARK = 2: CALL Two\n",
         "1 called One\n3 begun x\n4 begun REMARK\n4 called Two\n"},
        {"not a statement's start", "PRINT CALL\nx = CALLS + 1\nEND SUB\nEXIT SUB\nDECLARE DEF FNx\n",
         "1 begun PRINT\n1 named CALL\n2 begun x\n2 named CALLS\n3 begun END\n3 named SUB\n4 begun EXIT\n"
         "4 named SUB\n"},
        {"the metacommand after ' or REM, in any case",
         "'$INCLUDE: 'QB.BI'\nREM $INCLUDE: 'inc\\GRAPH.BI'\n' $include : ' spaced.bi '\nCALL After\n",
         "1 included QB.BI\n2 included inc\\GRAPH.BI\n3 included spaced.bi\n4 called After\n"},
        {"the metacommand after code, and one only named in a comment",
         "CALL One ' $INCLUDE: 'after.bi'\n' see $INCLUDE: 'not.bi'\n'$INCLUDE 'noColon.bi'\n",
         "1 called One\n1 included after.bi\n"},
        {"the last line without its end", "CALL One\r\nCALL Two", "1 called One\n2 called Two\n"},
        {"a file name to the line's end, without its CR, where the quote is not closed",
         "'$INCLUDE: 'OPEN.BI\r\nREM $INCLUDE: 'LF.BI  \n", "1 included OPEN.BI\n2 included LF.BI\n"},
        {"a line continued by _ after CALL, after the name, in the arguments, before THEN; CR LF too",
         "CALL _\n  Continued(1)\nCALL Box _\r\n  (Circle(2), _  \r\n  Area(3))\nIF a _\nTHEN CALL Last\n",
         "2 called Continued\n3 called Box\n4 named Circle\n5 named Area\n6 begun IF\n6 named a\n7 called Last\n"},
        {"_ continues the DECLARE and the statement begun, right after a name too",
         "DECLARE SUB _\n Box ALIAS _\n \"_box\"\nPrintAt_\n 1, Circle(2)\nDECLARE FUNCTION Area _\n (r)\n",
         "2 declared-sub Box as _box\n4 begun PrintAt\n5 named Circle\n6 declared-function Area\n"},
        {"no _ continues a comment, a string, or a line where more follows it",
         "CALL Two ' _\nCALL Three\nPRINT \"_\nCALL Four\nx = a_b _ + 1\n",
         "1 called Two\n2 called Three\n3 begun PRINT\n4 called Four\n5 begun x\n5 named a_b\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.text), c.found) << c.what;
}

TEST(NeededProcedures, AreTheUsedOnesNotDefinedByTheirLibraryNamesOnceInTheOrderFirstUsedWithTheirPlaces) {
    struct Program {
        const char* what;
        std::vector<std::string> sources;  // read as A.BAS, B.BAS
        // "NAME FILE:LINE...", each place it is used.
        std::vector<std::string> needed;
    };
    const Program programs[] = {
        {"declared and called, each once in any letter case, spelled as declared, a place once",
         {"DECLARE SUB Box\nCALL box\nCALL Fill\nCALL FILL: CALL Fill\n"}, {"Box A.BAS:2", "Fill A.BAS:3 A.BAS:4"}},
        {"a procedure of its own, in another source", {"CALL Mine\nCALL Other\n", "SUB MINE\nEND SUB\n"},
         {"Other A.BAS:2"}},
        {"the alias, also for a use before the DECLARE; two declarations of one alias are one name",
         {"CALL Box\nTwo\n", "DECLARE SUB Box ALIAS \"_box\"\nDECLARE SUB Two ALIAS \"_BOX\"\n"},
         {"_box A.BAS:1 A.BAS:2"}},
        {"a defined procedure with an alias is its own", {"DECLARE SUB Box ALIAS \"_box\"\nSUB Box\nEND SUB\n"}, {}},
        {"a declaration alone is no use; a SUB begins a statement, a FUNCTION stands in code",
         {"DECLARE SUB One (x%)\nDECLARE SUB Two\nDECLARE SUB Three\nDECLARE SUB Four\nDECLARE FUNCTION Area% (r)\n",
          "CALL One(1)\nTwo\nIF Area%(2) > 1 THEN PRINT Three\nArea 1\n"},
         {"One B.BAS:1", "Two B.BAS:2", "Area B.BAS:3"}},
        {"uses before the DECLAREs, in another source",
         {"PrintAt 1, 2\nIF Ready% THEN PrintAt 3, 4\n", "DECLARE SUB PrintAt (r, c)\nDECLARE FUNCTION Ready%\n"},
         {"PrintAt A.BAS:1 A.BAS:2", "Ready A.BAS:2"}},
        {"a name neither called nor declared is a variable", {"x = Circle(3)\nReady = 1\nPrintAt 1\n"}, {}},
    };
    for (const Program& program : programs) {
        NeededProcedures procedures;
        for (std::size_t i = 0; i < program.sources.size(); ++i) {
            const std::size_t file = procedures.addFile(std::string(1, static_cast<char>('A' + i)) + ".BAS");
            scanBasicSource(program.sources[i], [&](const BasicFinding& finding) { procedures.add(finding, file); });
        }
        std::vector<std::string> needed;
        for (const NeededProcedure& procedure : procedures.needed()) {
            std::string line = procedure.name;
            for (const UsePlace& use : procedure.uses)
                line += " " + std::string(use.file) + ":" + std::to_string(use.line);
            needed.push_back(line);
        }
        EXPECT_EQ(needed, program.needed) << program.what;
    }
}

}  // namespace
}  // namespace tarsen::cli
