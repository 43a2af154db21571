/*
 * Runs the on-screen library listing against scripted keys and compares the rows and colours it
 * leaves with expected ones. A test prepares the drive and the queued keys first, then runs
 * DISPLAY_QLB_FILES to its end, and only afterwards looks at the screens. Most checks go through
 * expectRows, whose expected rows are built by heading and cells. What disappears during a run,
 * such as the path prompt, is looked up among the screens shown earlier.
 */
#include "dirlist/DirectoryListing.h"
#include "tests/dirlist/ListingFixture.h"

namespace tarsen {
namespace {

// Text attribute: background 1 in the high four bits, foreground 7 in the low four.
constexpr std::uint8_t GreyOnBlue = 0x17;

class ScreenListing : public ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        program().settings.DEFOUT_DEVICE = "3";
    }
    // Types the directory at the prompt, then the key that ends the listing.
    void listTyping(const std::string& directory) {
        backend_.type(directory + "\r");
        backend_.type("x");
        // The keys must already be queued, as the test gets control back only when the listing has
        // ended.
        DISPLAY_QLB_FILES(program());
    }
    // The 14 blanks and the 33-character label take 47 of the 80 columns, so a directory of
    // exactly 33 characters still fits.
    std::string heading(const std::string& directory) {
        return padded(std::string(14, ' ') + "Quick Library files in directory " + directory);
    }
    // A cell is 18 columns wide: 8 for the name, 4 for the extension, 6 blanks. Four cells take 72
    // of 80 columns; a fifth would need 90. Padding before the cut gives short names their full 8
    // columns.
    std::string cells(const std::vector<std::string>& names) {
        std::string row;
        for (const std::string& name : names) row += padded(name).substr(0, 8) + ".QLB      ";
        return padded(row);
    }
    // An empty string stands for a blank row; rows past the end of the list are not checked.
    void expectRows(int from, const std::vector<std::string>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(row(from + static_cast<int>(i)), padded(rows[i])) << "row " << from + i;
    }
};

TEST_F(ScreenListing, ListsTheLibrariesOfTheTypedDirectory) {
    listTyping("C:\\LIBS");

    // At the end row 3 holds the heading, so the prompt has to be found on an earlier screen.
    const dos::Screen& prompting = shownWith(3, PathPrompt);
    EXPECT_EQ(rowText(prompting, 1), padded(""));
    EXPECT_EQ(rowText(prompting, 2), padded(""));
    for (int r : {1, 2}) EXPECT_EQ(row(r), padded(""));
    expectRows(3, {heading("C:\\LIBS"), RuleLine, "C:\\WORK", cells({"A", "B"}), freeSpaceLine(), "",
                   ClosingPrompt});
    for (int r = 10; r <= 25; ++r) EXPECT_EQ(row(r), padded("")) << "row " << r;
}

TEST_F(ScreenListing, IsLightGreyOnBlueUntilTheKeyThenBackInTheStartColours) {
    listTyping("C:\\LIBS");

    // The last presented screen still shows the wait for the key, while the console's own screen
    // is already back in the start colours.
    const dos::Screen& waiting = backend_.presented();
    EXPECT_EQ(rowText(waiting, 9), padded(ClosingPrompt));
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            ASSERT_EQ(waiting.at(r, c).attribute, GreyOnBlue) << "row " << r << " column " << c;
    EXPECT_EQ(console().screen().attribute(), 0x07);
    EXPECT_EQ(console().screen().border(), 0);
}

TEST_F(ScreenListing, ReportsNoLibrariesBelowTheCurrentDirectoryLine) {
    removeLibraries();
    listTyping("C:\\LIBS");
    expectRows(3, {heading("C:\\LIBS"), RuleLine, "C:\\WORK", "", "No .QLB files Found", "",
                   ClosingPrompt});
}

TEST_F(ScreenListing, ReportsADriveThatDoesNotExistWithoutACurrentDirectoryLine) {
    listTyping("Q:\\LIBS");
    expectRows(3, {heading("Q:\\LIBS"), RuleLine, "", "No .QLB files Found", "", ClosingPrompt});
}

TEST_F(ScreenListing, ReportsAnUnusablePathOnlyAsNoLibraries) {
    struct Case {
        std::string directory;
        int reportRow;  // 6 when the current-directory line was written first
    };
    // Row 7 matches the layout with C:\WORK on row 5 and a blank row 6; row 6 matches the one
    // without that line.
    const std::vector<Case> cases = {
        {"C:\\MISSING", 7}, {"C:\\LI+BS", 6}, {"C:\\LIBS;C:\\WORK", 6}, {"C:\\MISSING\\", 7}};
    for (const Case& c : cases) {
        listTyping(c.directory);
        EXPECT_EQ(row(c.reportRow), padded("No .QLB files Found")) << c.directory;
        EXPECT_EQ(row(c.reportRow + 2), padded(ClosingPrompt)) << c.directory;
    }
}

TEST_F(ScreenListing, ADirectoryTypedWithASeparatorAtItsEndListsItsLibraries) {
    // The heading keeps what was typed; "\*.QLB" follows it all the same.
    for (const std::string directory : {"C:\\LIBS\\", "C:/LIBS/", "\\LIBS\\\\", "..\\LIBS\\"}) {
        listTyping(directory);
        expectRows(3, {heading(directory), RuleLine, "C:\\WORK", cells({"A", "B"}), freeSpaceLine(), "",
                       ClosingPrompt});
    }
    // Names are relative to LIBS, so this file lands in the drive's root.
    addLibrary("../ROOT.QLB");
    listTyping("C:\\");
    expectRows(3, {heading("C:\\"), RuleLine, "C:\\WORK", cells({"ROOT"})});
}

TEST_F(ScreenListing, EndsTheLastFullRowOfCellsWithAnEmptyRow) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> rows;  // from row 6
    };
    // A row filled by its fourth cell is followed by a blank one: 4 and 8 names give it, 5 names
    // do not.
    const std::vector<Case> cases = {
        {{"A", "B", "C", "D"}, {cells({"A", "B", "C", "D"}), "", freeSpaceLine(), "", ClosingPrompt}},
        {{"A", "B", "C", "D", "E"}, {cells({"A", "B", "C", "D"}), cells({"E"}), freeSpaceLine(), "", ClosingPrompt}},
        {{"A", "B", "C", "D", "E", "F", "G", "H"},
         {cells({"A", "B", "C", "D"}), cells({"E", "F", "G", "H"}), "", freeSpaceLine(), "", ClosingPrompt}},
    };
    for (const Case& c : cases) {
        removeLibraries();
        for (const std::string& name : c.names) addLibrary(name + ".QLB");
        listTyping("C:\\LIBS");
        expectRows(6, c.rows);
        for (const std::string& name : c.names) std::filesystem::remove(root_ / "LIBS" / (name + ".QLB"));
    }
}

TEST_F(ScreenListing, MovesADirectoryLongerThan33CharactersToRow4) {
    const std::string deep = "LIBS\\QUICKLIB\\VERSION1\\RELEASE2\\X";  // C: and this: 36 characters
    std::filesystem::create_directories(root_ / "LIBS/QUICKLIB/VERSION1/RELEASE2/X");
    addLibrary("QUICKLIB/VERSION1/RELEASE2/X/DEEP.QLB");
    const std::string directory = "C:\\" + deep;
    listTyping(directory);
    // The directory's own row pushes the rest down by one, so the closing prompt is on row 10
    // instead of 9.
    expectRows(3, {heading(""), directory, RuleLine, "C:\\WORK", cells({"DEEP"}), freeSpaceLine(), "",
                   ClosingPrompt});
}

TEST_F(ScreenListing, KeepsADirectoryOf33CharactersOnRow3) {
    const std::string directory = "C:\\" + std::string(30, 'N');  // no such directory
    listTyping(directory);
    EXPECT_EQ(row(3), heading(directory));
    EXPECT_EQ(row(4), RuleLine);
}

TEST_F(ScreenListing, TakesTheTrimmedDefaultDirectoryWithoutAsking) {
    program().settings.DEFPATH_QLB = "  C:\\LIBS  ";
    // No path is typed, so the only key queued is the one that ends the listing.
    backend_.type("x");
    DISPLAY_QLB_FILES(program());
    for (const dos::Screen& screen : backend_.shown)
        ASSERT_EQ(rowText(screen, 3).find("Please enter"), std::string::npos);
    expectRows(3, {heading("C:\\LIBS"), RuleLine, "C:\\WORK", cells({"A", "B"})});
}

TEST_F(ScreenListing, TakesAnEmptyPathAsTheRootAndKeepsBlanksTypedAroundIt) {
    addLibrary("../ROOT.QLB");
    // With nothing before "\*.QLB" the search is in the root, not in C:\WORK.
    listTyping("");
    expectRows(3, {heading(""), RuleLine, "C:\\WORK", cells({"ROOT"})});

    // A blank before the drive makes no valid name: the search fails at once.
    listTyping(" C:\\LIBS");
    expectRows(3, {heading(" C:\\LIBS"), RuleLine, "", "No .QLB files Found"});
}

TEST_F(ScreenListing, TheLocalCatchServesOnceAndOnlyWithinTheListing) {
    removeLibraries();
    listTyping("C:\\LIBS");
    EXPECT_EQ(row(7), padded("No .QLB files Found"));

    // Back on the main screen the program-wide handler takes failures again.
    bool failed = false;
    backend_.type("x");
    program().step([&] {
        if (!failed) {
            failed = true;
            throw dos::DosError(dos::ErrorNumber::FileNotFound);
        }
    });
    EXPECT_NE(rowText(console().screen(), 10).find("(53) File Not Found"), std::string::npos);
    EXPECT_EQ(row(11), padded("Press ENTER to continue"));
}

}  // namespace
}  // namespace tarsen
