// ARCHIVE:MEMBER as users type it: the member of exactly that path, else
// the one equal to it without "./" or "/" in front and in any letter case,
// more than one such an error; a folder of the archive naming the libraries
// below it for the commands that walk, and refused by those that read one
// library; libraries ARCHIVE listing an archive's libraries.
#include <gtest/gtest.h>

#include "tests/cli/CommandCase.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

Bytes library(const Bytes& code) { return buildQlb(symbols({code}), symbols({"D"})); }

//   pack.zip   EMPTY/ (a folder's own entry), LIBS/GRAPHICS.QLB (DRAWBOX, ReadKeys; SCORES),
//              LIBS/INNER.ZIP holding SUB/DEEP.QLB (DRAWDEEP), OTHER.QLB (OTHER)
//   deflated.zip  LIBS/GRAPHICS.QLB, deflated
//   t.tar.gz   ./KEYBOARD.QLB (KEYIN), ./LIBS/K2.QLB (KEYTWO)
//   case.tgz   a.qlb (LOWER), then A.QLB (UPPER): the exact one comes after a loose one
//   twice.zip  A.QLB (UPPER), a.qlb (LOWER)
//   folds.zip  LIBS/A.QLB (FOLDA), libs/B.QLB (FOLDB)
//   n.tar.gz   B.ZIP holding LIBS/X.QLB (NESTED)
//   odd/many.zip  ten spellings of A.QLB, a.qlb not among them; E<ESC>.QLB, e<ESC>.qlb
class MemberPaths : public FixtureTree {
public:
    MemberPaths() {
        const Bytes graphics = buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}));
        const Bytes inner = writtenArchive(WrittenFormat::Zip, {{"SUB/DEEP.QLB", library("DRAWDEEP")}});
        write("pack.zip", zipArchive({{"EMPTY/", ""},
                                      {"LIBS/GRAPHICS.QLB", graphics},
                                      {"LIBS/INNER.ZIP", inner},
                                      {"OTHER.QLB", library("OTHER")}}));
        write("deflated.zip", writtenArchive(WrittenFormat::Zip, {{"LIBS/GRAPHICS.QLB", graphics}}));
        write("t.tar.gz", writtenArchive(WrittenFormat::Tar,
                                         {{"./KEYBOARD.QLB", library("KEYIN")}, {"./LIBS/K2.QLB", library("KEYTWO")}},
                                         WrittenFilter::Gzip));
        write("case.tgz", writtenArchive(WrittenFormat::Tar, {{"a.qlb", library("LOWER")}, {"A.QLB", library("UPPER")}},
                                         WrittenFilter::Gzip));
        write("twice.zip", zipArchive({{"A.QLB", library("UPPER")}, {"a.qlb", library("LOWER")}}));
        write("folds.zip", zipArchive({{"LIBS/A.QLB", library("FOLDA")}, {"libs/B.QLB", library("FOLDB")}}));
        std::vector<ZipMember> many;
        for (const char* name : {"A.QLB", "A.QLb", "A.QlB", "A.Qlb", "A.qLB", "A.qLb", "A.qlB", "A.qlb", "a.QLB", "a.QLb",
                                 "E\x1B.QLB", "e\x1B.qlb"})
            many.push_back({name, library("MANY")});
        write("odd/many.zip", zipArchive(many));
        write("n.tar.gz", writtenArchive(WrittenFormat::Tar,
                                         {{"B.ZIP", writtenArchive(WrittenFormat::Zip, {{"LIBS/X.QLB", library("NESTED")}})}},
                                         WrittenFilter::Gzip));
    }
};

const std::string Graphics = "code DRAWBOX\ncode ReadKeys\ndata SCORES\n";

TEST(MemberPaths, NameTheMemberAsUsersTypeIt) {
    const MemberPaths tree;
    const CommandCase cases[] = {
        {"a ZIP's member in another letter case", {"symbols", "deflated.zip:libs/graphics.qlb"}, "C", Graphics, "", 0},
        {"a tar's member stored as ./KEYBOARD.QLB, typed without", {"symbols", "t.tar.gz:KEYBOARD.QLB"}, "C",
         "code KEYIN\ndata D\n", "", 0},
        {"a '/' typed in front counts for nothing", {"symbols", "t.tar.gz:/keyboard.qlb"}, "C", "code KEYIN\ndata D\n",
         "", 0},
        {"the member typed exactly, though a loose one came before it", {"symbols", "case.tgz:A.QLB"}, "C",
         "code UPPER\ndata D\n", "", 0},
        {"and the other one", {"symbols", "case.tgz:a.qlb"}, "C", "code LOWER\ndata D\n", "", 0},
        {"two that match loosely", {"symbols", "twice.zip:a.QLB"}, "C", "",
         "tarsen: twice.zip:a.QLB: names more than one member (A.QLB, a.qlb)\n", 2},
        {"the same read as it comes", {"symbols", "case.tgz:A.qlb"}, "C", "",
         "tarsen: case.tgz:A.qlb: names more than one member (A.QLB, a.qlb)\n", 2},
        {"two folders that match loosely", {"find", "FOLD*", "folds.zip:Libs"}, "C", "",
         "tarsen: folds.zip:Libs: names more than one member (LIBS, libs)\n", 2},
        {"many that match: the first eight noted", {"symbols", "odd/many.zip:a.qlb"}, "C", "",
         "tarsen: odd/many.zip:a.qlb: names more than one member (A.QLB, A.QLb, A.QlB, A.Qlb, A.qLB, A.qLb, A.qlB, "
         "A.qlb, ...)\n",
         2},
        {"a control byte in a name shown as an escape", {"symbols", "odd/many.zip:E\x1B.qlb"}, "C", "",
         "tarsen: odd/many.zip:E\\x1b.qlb: names more than one member (E\\x1b.QLB, e\\x1b.qlb)\n", 2},
        {"none", {"symbols", "pack.zip:LIBS/NOPE.QLB"}, "C", "",
         "tarsen: pack.zip:LIBS/NOPE.QLB: not found in the archive\n", 2},
        {"a member of a nested archive, each typed loosely", {"symbols", "n.tar.gz:b.zip:libs/x.qlb"}, "C",
         "code NESTED\ndata D\n", "", 0},
    };
    expectCases(cases, tree.root());
}

TEST(MemberPaths, AFolderNamesTheLibrariesBelowItToTheWalks) {
    const MemberPaths tree;
    const CommandCase cases[] = {
        {"find below a folder, nested archives too", {"find", "draw*", "pack.zip:LIBS"}, "C",
         "pack.zip:LIBS/GRAPHICS.QLB: code DRAWBOX\npack.zip:LIBS/INNER.ZIP:SUB/DEEP.QLB: code DRAWDEEP\n", "", 0},
        {"typed loosely, with a '/' after it", {"find", "drawbox", "pack.zip:libs/"}, "C",
         "pack.zip:LIBS/GRAPHICS.QLB: code DRAWBOX\n", "", 0},
        {"a tar's folder stored as ./LIBS", {"find", "key*", "t.tar.gz:libs"}, "C", "t.tar.gz:./LIBS/K2.QLB: code KEYTWO\n",
         "", 0},
        {"a folder of a nested archive", {"find", "nested", "n.tar.gz:B.ZIP:LIBS"}, "C",
         "n.tar.gz:B.ZIP:LIBS/X.QLB: code NESTED\n", "", 0},
        {"a folder inside a nested archive's folder", {"check", "pack.zip:LIBS/INNER.ZIP:sub"}, "C",
         "pack.zip:LIBS/INNER.ZIP:SUB/DEEP.QLB: ok\n", "", 0},
        {"a folder's own entry, holding nothing: nothing found", {"find", "*", "pack.zip:empty"}, "C", "", "", 1},
        {"libraries of a folder", {"libraries", "pack.zip:Libs"}, "C",
         "pack.zip:LIBS/GRAPHICS.QLB: 2 code, 1 data\npack.zip:LIBS/INNER.ZIP:SUB/DEEP.QLB: 1 code, 1 data\n", "", 0},
        {"symbols refuses a folder", {"symbols", "pack.zip:LIBS"}, "C", "",
         "tarsen: pack.zip:LIBS: a folder in the archive, not a library\n", 2},
        {"info too", {"info", "pack.zip:libs"}, "C", "", "tarsen: pack.zip:libs: a folder in the archive, not a library\n",
         2},
        {"diff too", {"diff", "pack.zip:EMPTY", "pack.zip:OTHER.QLB"}, "C", "",
         "tarsen: pack.zip:EMPTY: a folder in the archive, not a library\n", 2},
    };
    expectCases(cases, tree.root());
}

TEST(MemberPaths, LibrariesOfAnArchiveAreItsLibrariesLines) {
    const MemberPaths tree;
    const CommandCase cases[] = {
        {"an archive's libraries, nested ones too", {"libraries", "pack.zip"}, "C",
         "pack.zip:LIBS/GRAPHICS.QLB: 2 code, 1 data\npack.zip:LIBS/INNER.ZIP:SUB/DEEP.QLB: 1 code, 1 data\n"
         "pack.zip:OTHER.QLB: 1 code, 1 data\n",
         "", 0},
        {"beside a directory, in the order given", {"libraries", "n.tar.gz", "."}, "C",
         "n.tar.gz:B.ZIP:LIBS/X.QLB: 1 code, 1 data\n"
         "./case.tgz:A.QLB: 1 code, 1 data\n./case.tgz:a.qlb: 1 code, 1 data\n"
         "./deflated.zip:LIBS/GRAPHICS.QLB: 2 code, 1 data\n"
         "./folds.zip:LIBS/A.QLB: 1 code, 1 data\n./folds.zip:libs/B.QLB: 1 code, 1 data\n"
         "./n.tar.gz:B.ZIP:LIBS/X.QLB: 1 code, 1 data\n"
         "./pack.zip:LIBS/GRAPHICS.QLB: 2 code, 1 data\n./pack.zip:LIBS/INNER.ZIP:SUB/DEEP.QLB: 1 code, 1 data\n"
         "./pack.zip:OTHER.QLB: 1 code, 1 data\n"
         "./t.tar.gz:./KEYBOARD.QLB: 1 code, 1 data\n./t.tar.gz:./LIBS/K2.QLB: 1 code, 1 data\n"
         "./twice.zip:A.QLB: 1 code, 1 data\n./twice.zip:a.qlb: 1 code, 1 data\n",
         "", 0},
        {"a library is no directory, in an archive or not", {"libraries", "pack.zip:other.qlb", "pack.zip:nope"}, "C", "",
         "tarsen: pack.zip:other.qlb: Not a directory\ntarsen: pack.zip:nope: not found in the archive\n", 2},
        {"in JSON, an archive's libraries and a path that gives none", {"libraries", "--json", "n.tar.gz", "nowhere.zip"},
         "C",
         R"([{"path": "n.tar.gz:B.ZIP:LIBS/X.QLB", "code": 1, "data": 1},
             {"path": "nowhere.zip", "error": "No such file or directory"}])",
         "tarsen: nowhere.zip: No such file or directory\n", 2, true},
    };
    expectCases(cases, tree.root());
}

}  // namespace
}  // namespace tarsen::fixtures
