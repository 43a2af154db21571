// What the shells' completions ask the program: tarsen __complete WORD, the
// members that complete a path typed into an archive, nested ones too, a
// line each, and nothing said where the word leads into no archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/CommandCase.h"
#include "tests/cli/RunTarsen.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

const Bytes Library = buildQlb(symbols({"DRAWBOX"}), symbols({"SCORES"}));

Bytes zipOf(const std::vector<MemberBytes>& members) { return writtenArchive(WrittenFormat::Zip, members); }

const Bytes Pack = zipOf({{"GRAPHICS.QLB", Library},
                          {"LIBS/KEYS.QLB", Library},
                          {"LIBS/DRAW.QLB", Library},
                          {"LIBS/SUB/DEEP.QLB", Library},
                          {"LIBS/SUB/MORE.QLB", Library},
                          {"DOCS/README.TXT", "text\n"},  // a folder of no library
                          {"NOTES.TXT", "text\n"},
                          {"INNER.ZIP", zipOf({{"NESTED.QLB", Library}})}});

class Fixture : public FixtureTree {
public:
    Fixture() {
        write("PACK.ZIP", Pack);
        write("T.TAR.GZ", writtenArchive(WrittenFormat::Tar, {{"PACK.ZIP", Pack}}, WrittenFilter::Gzip));
        write("DOT.TAR", writtenArchive(WrittenFormat::Tar, {{"./KEYBOARD.QLB", Library}}));
        // A folder's own entry, with nothing below it.
        write("DIRS.ZIP", zipArchive({{"EMPTY/", ""}, {"A.QLB", Library}}));
        // Cut off inside the second member's header: the first is offered.
        const Bytes cut = writtenArchive(WrittenFormat::Tar, {{"A.QLB", Bytes(4096, 'a')}, {"B.QLB", Bytes(4096, 'b')}});
        write("CUT.TAR", cut.substr(0, 512 + 4096 + 100));
        write("lib.QLB", Library);
        write("JUNK.ZIP", "no archive\n");
    }
};

const Fixture& fixture() {
    static const Fixture theFixture;
    return theFixture;
}

std::vector<std::string> complete(const std::string& word) { return {"__complete", word}; }

const std::vector<CommandCase> Cases = {
    {"the archive's top: its libraries, nested archives and folders holding libraries", complete("PACK.ZIP:"),
     "C", "PACK.ZIP:GRAPHICS.QLB\nPACK.ZIP:INNER.ZIP\nPACK.ZIP:LIBS/\n", "", 0},
    {"a folder typed in any letter case, a deeper folder once", complete("PACK.ZIP:libs/"), "C",
     "PACK.ZIP:LIBS/DRAW.QLB\nPACK.ZIP:LIBS/KEYS.QLB\nPACK.ZIP:LIBS/SUB/\n", "", 0},
    {"the start of a name", complete("PACK.ZIP:LIBS/k"), "C", "PACK.ZIP:LIBS/KEYS.QLB\n", "", 0},
    {"a nested archive", complete("PACK.ZIP:INNER.ZIP:"), "C", "PACK.ZIP:INNER.ZIP:NESTED.QLB\n", "", 0},
    {"archives nested in a compressed tar", complete("T.TAR.GZ:PACK.ZIP:LIBS/SUB/"), "C",
     "T.TAR.GZ:PACK.ZIP:LIBS/SUB/DEEP.QLB\nT.TAR.GZ:PACK.ZIP:LIBS/SUB/MORE.QLB\n", "", 0},
    {"a stored lead of ./ counts for nothing", complete("DOT.TAR:k"), "C", "DOT.TAR:KEYBOARD.QLB\n", "", 0},
    {"a lead typed stays", complete("DOT.TAR:./"), "C", "DOT.TAR:./KEYBOARD.QLB\n", "", 0},
    {"a folder's own entry with nothing below it", complete("DIRS.ZIP:"), "C", "DIRS.ZIP:A.QLB\n", "", 0},
    {"a damaged archive: the members before the damage", complete("CUT.TAR:"), "C", "CUT.TAR:A.QLB\n", "", 0},
    // Into an archive: nothing else completes the word.
    {"nothing that starts so", complete("PACK.ZIP:X"), "C", "", "", 0},
    {"a folder of no library", complete("PACK.ZIP:DOCS/"), "C", "", "", 0},
    // Into no archive: the shell completes a file.
    {"no path into an archive", complete("PACK.ZIP"), "C", "", "", 1},
    {"a library is no archive", complete("lib.QLB:"), "C", "", "", 1},
    {"a file that is no archive", complete("JUNK.ZIP:"), "C", "", "", 1},
    {"no such file", complete("NONE.ZIP:"), "C", "", "", 1},
    {"no such member", complete("PACK.ZIP:NONE.ZIP:"), "C", "", "", 1},
};

TEST(Completion, OffersTheMembersThatCompleteAPathIntoAnArchive) { expectCases(Cases, fixture().root()); }

TEST(Completion, IsAskedWithOneWordAndLeftOutOfTheUsage) {
    const Finished none = runTarsen({"__complete"}, "C", fixture().root());
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.starts_with("tarsen: __complete takes one word\nusage: tarsen")) << none.err;
    const Finished help = runTarsen({"--help"}, "C", fixture().root());
    EXPECT_EQ(help.out.find("complete"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace tarsen::fixtures
