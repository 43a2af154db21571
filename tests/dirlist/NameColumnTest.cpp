#include "dirlist/ListingSteps.h"
#include "tests/dirlist/ListingFixture.h"

namespace tarsen {
namespace {

class NameColumn : public ListingTest {
protected:
    // The names copied out of a temporary file holding these bytes.
    std::vector<std::string> copied(const std::string& temporaryFile) {
        writeHostFile(root_ / "WORK/temp.$$$", temporaryFile);
        std::vector<std::string> names;
        const ErrorHandler::LocalCatch local(program().errors);
        dirlist::copyNameColumn(program(), [&](const dos::Text& name) { names.push_back(name); });
        console().CloseFile(2);
        return names;
    }
};

const std::string Header = "\r\n Volume in drive C has no label\r\n Directory of  C:\\LIBS\r\n\r\n";

TEST_F(NameColumn, CopiesTheFirst12CharactersOfEachLineAfterTheFourthUntilABlank) {
    struct Case {
        std::string file;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {Header + "A        QLB       120  1-02-26  12:00a\r\nB        QLB       340  1-02-26  12:00a\r\n"
                  "        2 File(s)   1234944 bytes free\r\n",
         {"A        QLB", "B        QLB"}},
        // Exactly four lines: the heading and no names, no failure.
        {Header, {}},
        // The first four lines are dropped even when they are entry lines.
        {"A\r\nB\r\nC\r\nD\r\nE        QLB   9\r\n", {"E        QLB"}},
        // Short lines whole, empty lines copied, the last line without CR LF.
        {Header + "AB\r\n\r\nC        QLB   1", {"AB", "", "C        QLB"}},
        // A line that begins with a blank ends the copy; nothing later is read.
        {Header + "A        QLB\r\n   \r\nB        QLB\r\n", {"A        QLB"}},
        // Character 26 ends the data.
        {Header + "A        QLB\r\n\x1a" "B        QLB\r\n", {"A        QLB"}},
    };
    for (const Case& c : cases) EXPECT_EQ(copied(c.file), c.names) << c.file;
}

TEST_F(NameColumn, AFileOfFewerThanFourLinesFails) {
    try {
        copied("\r\n Volume\r\n Directory\r\n");
        FAIL() << "no failure";
    } catch (const dos::DosError& failure) {
        EXPECT_EQ(failure.number(), 62);
    }
}

TEST_F(NameColumn, TheCommandLineNamesOnlyADirectory) {
    for (const std::string pattern : {"C:\\LIBS\\*.QLB", " C:\\LIBS\\\\*.QLB", "C:\\LIBS;X\\*.QLB",
                                      "C:\\$(X)`Y` \\*.QLB"})
        EXPECT_EQ(dirlist::directoryCommand(pattern), "dir " + pattern + " >temp.$$$");
    for (const std::string pattern : {"C:\\LIBS >C:\\X.TXT\\*.QLB", "C:\\LIBS>>X\\*.QLB",
                                      "C:\\LIBS|DEL *.*\\*.QLB", "C:\\LIBS<IN\\*.QLB",
                                      "C:\\LIBS\rERASE X\\*.QLB", "C:\\LIBS\nX\\*.QLB"}) {
        try {
            dirlist::directoryCommand(pattern);
            ADD_FAILURE() << "accepted " << pattern;
        } catch (const dos::DosError& failure) {
            EXPECT_EQ(failure.number(), 64);
        }
    }
}

}  // namespace
}  // namespace tarsen
