// diff, check, info and need on libraries inside archives, read through the
// one entrance every command shares: ARCHIVE:MEMBER paths, the walk into the
// archives a tree holds, a member that is not a library.
#include <gtest/gtest.h>

#include "tests/cli/CommandCase.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

//   old/GRAPHICS.ZIP  GRAPHICS.QLB (DRAWBOX, ReadKeys; SCORES)
//   new/GRAPHICS.ZIP  LIBS/GRAPHICS.QLB (DRAWBOX, FillBox; SCORES), NOTES.TXT
//   tree/SET.ZIP      A.QLB (sound), B.QLB (cut short of what its header says), C.QLB (text)
class Archives : public FixtureTree {
public:
    Archives() {
        write("old/GRAPHICS.ZIP",
              writtenArchive(WrittenFormat::Zip,
                             {{"GRAPHICS.QLB", buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}))}}));
        write("new/GRAPHICS.ZIP",
              writtenArchive(WrittenFormat::Zip,
                             {{"LIBS/GRAPHICS.QLB", buildQlb(symbols({"DRAWBOX", "FillBox"}), symbols({"SCORES"}))},
                              {"NOTES.TXT", "no library\n"}}));
        QlbOptions cut;
        cut.executableSize = 140;
        cut.size = 130;
        const Bytes sound = buildQlb(symbols({"DRAWBOX"}), symbols({"SCORES"}));
        const Bytes shorter = buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}), cut);
        write("tree/SET.ZIP", writtenArchive(WrittenFormat::Zip,
                                             {{"A.QLB", sound}, {"B.QLB", shorter}, {"C.QLB", "MZ" + Bytes(30, '\0')}}));
        write("GAME.BAS", "DECLARE SUB DrawBox (x%)\nDrawBox 1\nCALL FillBox\n");
    }
};

TEST(OwnerCommandsInArchives, ReadTheLibrariesInsideAsFiles) {
    const Archives archives;
    const CommandCase cases[] = {
        {"diff of an archive of one library against a member named", {"diff", "old/GRAPHICS.ZIP",
                                                                       "new/GRAPHICS.ZIP:LIBS/GRAPHICS.QLB"},
         "C", "- code ReadKeys\n+ code FillBox\n", "", 1},
        {"diff of an archive of more than one library: name one", {"diff", "tree/SET.ZIP", "old/GRAPHICS.ZIP"}, "C", "",
         "tarsen: tree/SET.ZIP:C.QLB: not a valid Quick Library\n"
         "tarsen: tree/SET.ZIP: holds more than one library (name one as ARCHIVE:MEMBER)\n",
         2},
        {"check walks into the archives of a tree", {"check", "tree"}, "C",
         "tree/SET.ZIP:A.QLB: ok\n"
         "tree/SET.ZIP:B.QLB: shorter than its executable header says (130 of 140 bytes); "
         "2 names run past the end of the file\n"
         "tree/SET.ZIP:C.QLB: not a valid Quick Library\n",
         "", 1},
        {"info of a member, and of one that is not a library",
         {"info", "tree/SET.ZIP:A.QLB", "tree/SET.ZIP:C.QLB"}, "C",
         "path: tree/SET.ZIP:A.QLB\nsize: 123\nexecutable size: 0\nentry point: 0001:0010\nheader offset: 64\n"
         "code table offset: 76\ncode entries: 1 (1 listed)\ndata table offset: 92\ndata entries: 1 (1 listed)\n"
         "problems: none\nnotes: none\n\n"
         "path: tree/SET.ZIP:C.QLB\nsize: 32\nexecutable size: 0\nentry point: 0000:0000\nheader offset: 0\n"
         "problems: not a valid Quick Library\nnotes: none\n\n",
         "", 2},
        {"need looks into the archives it is given and finds, and says which is damaged",
         {"need", "--in", "tree", "--in", "new", "GAME.BAS"}, "C",
         "DrawBox: tree/SET.ZIP:A.QLB\nDrawBox: tree/SET.ZIP:B.QLB\nDrawBox: new/GRAPHICS.ZIP:LIBS/GRAPHICS.QLB\n"
         "FillBox: new/GRAPHICS.ZIP:LIBS/GRAPHICS.QLB\n",
         "tarsen: tree/SET.ZIP:B.QLB: damaged: shorter than its executable header says (130 of 140 bytes); "
         "2 names run past the end of the file\n"
         "tarsen: tree/SET.ZIP:C.QLB: not a valid Quick Library\n",
         2},
    };
    expectCases(cases, archives.root());
}

}  // namespace
}  // namespace tarsen::fixtures
