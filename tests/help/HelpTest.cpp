/*
 * Runs HELPME against a scripted keyboard and compares the screens it draws with text written out
 * here. Most tests let the script run dry: the wait for the next key then throws
 * dos::ScriptExhausted, so the screen can be examined as it stood during that wait. The exit tests
 * queue an X or x instead and let HELPME return. Where the order of screens matters, the tests
 * read them from the backend's shown list, menu and pages in turn.
 */
#include "help/Help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/machine/Keys.h"
#include "tests/support/ProgramHarness.h"

namespace tarsen {
namespace {

using fixtures::ProgramHarness;
using fixtures::rowText;

// Background 1 in the high four bits and foreground 7 in the low four: 1 * 16 + 7 = 0x17.
constexpr std::uint8_t GreyOnBlue = 0x17;

using fixtures::padded;

// The help menu as it must stand, row by row.
std::vector<std::string> menuRows() {
    // Starts from 25 blank rows of 80, so a row without a place() call is checked to be empty.
    std::vector<std::string> rows(25, std::string(80, ' '));
    // Rows and columns count from 1. The text overwrites as many blanks as it has characters,
    // which keeps the row 80 wide: place(1, 16, "TARSEN") fills indexes 15 to 20 of rows[0].
    const auto place = [&](int row, int column, const std::string& text) {
        rows[row - 1].replace(column - 1, text.size(), text);
    };
    place(1, 16, "TARSEN");
    place(2, 13, "On-Line Help");
    place(4, 7, "Select Help Topic to View:");
    place(5, 3, "1. Help on Setting Global Defaults");
    place(6, 3, "2. Help on Displaying A Directory of .QLB Files");
    place(7, 3, "3. Help on Viewing .QLB Procedure Names");
    place(8, 3, "4. Help on Temporary Drop to DOS");
    place(10, 3, "X. Exit Help and Return to MAin Menu");
    return rows;
}

// Uses EXPECT, so one run reports every row that differs and not just the first.
void expectMenu(const dos::Screen& screen) {
    const std::vector<std::string> rows = menuRows();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rowText(screen, row), rows[row - 1]) << "row " << row;
}

// ASSERT stops at the first wrong cell, because a wrong colour would otherwise give a failure for
// each cell of the screen. It leaves only this helper; the calling test goes on.
void expectAllCells(const dos::Screen& screen, std::uint8_t attribute) {
    for (const dos::Cell& cell : screen.cells()) ASSERT_EQ(cell.attribute, attribute);
}

// Runs the help until it waits for a key that the script no longer has.
void runUntilKeysRunOut(ProgramHarness& h) { EXPECT_THROW(HELPME(h.program), dos::ScriptExhausted); }

TEST(Help, MenuIsLightGreyOnBlueWithItsLinesInPlace) {
    ProgramHarness h;
    runUntilKeysRunOut(h);
    expectMenu(h.screen());
    expectAllCells(h.screen(), GreyOnBlue);
    EXPECT_EQ(h.screen().border(), 1);
    // The last menu line is on row 10, so the cursor waits at the start of the row below it.
    EXPECT_EQ(h.screen().row(), 11);
    EXPECT_EQ(h.screen().column(), 1);
}

// The key that opens a page and the page's rows from row 1 down. Rows after the last entry must be
// blank.
struct PageCase {
    std::string key;
    std::vector<std::string> lines;
};

class HelpPage : public testing::TestWithParam<PageCase> {};

TEST_P(HelpPage, KeyShowsItsPageFromRowOne) {
    ProgramHarness h;
    h.backend.type(GetParam().key);
    runUntilKeysRunOut(h);
    const std::vector<std::string>& lines = GetParam().lines;
    for (int row = 1; row <= 25; ++row) {
        // Rows beyond the listed lines expect an empty text, which catches remains of the menu:
        // page 4 has 8 lines, so rows 9 to 25 must be blank, among them row 10 with the menu's
        // exit line.
        const std::string expected = row <= static_cast<int>(lines.size()) ? lines[row - 1] : "";
        EXPECT_EQ(h.row(row), padded(expected)) << "row " << row;
    }
    expectAllCells(h.screen(), GreyOnBlue);
}

// The last argument names each case after its key, as in Key1. GoogleTest accepts only letters,
// digits and underscores there, so a key such as "." could not be used as it is.
INSTANTIATE_TEST_SUITE_P(
    Pages, HelpPage,
    testing::Values(
        PageCase{"1",
                 {"", "                 Help on Setting Global Defaults for TARSEN",
                  "               " + std::string(46, '-'),
                  "     The function for setting global defaults allows you to set default",
                  " options such as the location of Quick Libraries, a default output device,",
                  " a default printer port for multiple printer operations, default disk file",
                  " name, path options for overlay files, and user information. ", "",
                  "                    Press any key to continue"}},
        PageCase{"2",
                 {"", "                Help on Viewing a Directory of .QLB Files",
                  "              " + std::string(45, '-'),
                  "     The section on viewing a directory of Quick Libraries is designed",
                  " to allow the user to display a directory of the disk showing all of the",
                  " available Quick Libraries.", "     The listing can be directed to either:",
                  "                 1. The printer", "                 2. The Screen",
                  "                 3. A disk file", "", "                     Press any key to continue"}},
        PageCase{"3",
                 {"", "                Help on Viewing .QBL Procedure Names",
                  "              " + std::string(45, '-'),
                  "     The section on viewing procedure names in a .QLB file was designed",
                  " to allow the user to view all of the names that are available within a certain",
                  " Quick Library.", "     The listing can be directed to either:",
                  "                 1. The printer", "                 2. The Screen",
                  "                 3. A disk file", "", "                     Press any key to continue"}},
        PageCase{"4",
                 {"", "                 Help on the Temporary Drop to DOS",
                  "             " + std::string(43, '-'),
                  "     The Drop to DOS option allows you to exit to DOS temporarily to",
                  " perform DOS level functions.  To return to TARSEN type <EXIT> at the",
                  " DOS prompt and press <ENTER>", "", "                    Press any key to continue"}}),
    [](const auto& page) { return "Key" + page.param.key; });

TEST(Help, AnyKeyOnAPageOnlyReturnsToTheMenu) {
    ProgramHarness h;
    // "X" and "2" on pages must neither leave the help nor choose a page.
    h.backend.type("1X3");
    // A function key ends a page just as a character key does. Keys 1, 3 and 4 open pages; X, F1
    // and 2 close them.
    h.backend.press(dos::keys::function(1));
    h.backend.type("4");
    h.backend.type("2");
    runUntilKeysRunOut(h);
    expectMenu(h.screen());
    // Menu, page, menu, page, menu, page, menu.
    ASSERT_EQ(h.backend.shown.size(), 7u);
    // Odd entries are the pages. Row 2 is compared because every page leaves row 1 blank and has
    // its title below.
    EXPECT_EQ(rowText(h.backend.shown[1], 2), padded("                 Help on Setting Global Defaults for TARSEN"));
    EXPECT_EQ(rowText(h.backend.shown[3], 2), padded("                Help on Viewing .QBL Procedure Names"));
    EXPECT_EQ(rowText(h.backend.shown[5], 2), padded("                 Help on the Temporary Drop to DOS"));
    // Entry 6 is the menu at which the script ran out. Had the 2 been taken as a choice, a page
    // would stand there or the count would differ.
    for (int i : {2, 4, 6}) expectMenu(h.backend.shown[i]);
}

class HelpExit : public testing::TestWithParam<std::string> {};

// HELPME has to return here: an ignored key would let the script run out, and the uncaught
// exception would fail the test. Border 0 replaces the menu's border 1.
TEST_P(HelpExit, LeavesInLightGreyOnBlack) {
    ProgramHarness h;
    h.backend.type(GetParam());
    HELPME(h.program);
    EXPECT_EQ(h.screen().attribute(), 0x07);
    EXPECT_EQ(h.screen().border(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpExit, testing::Values("X", "x"));

TEST(Help, OtherKeysAreIgnoredSilently) {
    ProgramHarness h;
    // 0 and 5 to 9 lie just outside the valid digits 1 to 4. The rest are other letters, space,
    // Enter, Esc and Tab.
    h.backend.type("056789aZ \r\x1b\t");
    // The last three hold a valid menu character beside a zero byte. Comparing only the first or
    // only the second byte of a key would wrongly accept one of them.
    for (const dos::Key& key : {dos::keys::function(1), dos::keys::function(12), dos::keys::Up,
                                dos::keys::Home, dos::keys::extended(45) /* Alt+X */,
                                dos::keys::extended(2) /* Alt+1 on some keyboards */,
                                dos::Key{'\0', 'X'}, dos::Key{'\0', '1'}, dos::Key{'1', '\0'}})
        h.backend.press(key);
    h.backend.type("x");
    HELPME(h.program);
    // Only the menu was ever shown, and nothing rang.
    ASSERT_EQ(h.backend.shown.size(), 1u);
    expectMenu(h.backend.shown[0]);
    EXPECT_EQ(h.backend.beeps(), 0);
}

// Both visits use one harness, so text printed between them is still on the screen when the second
// begins. That visit has no keys left and stops at its menu.
TEST(Help, IsDrawnAfreshOnEveryVisit) {
    ProgramHarness h;
    h.backend.type("x");
    HELPME(h.program);
    h.screen().clear();
    h.console.PrintText("left over", dos::Ending::Newline);
    runUntilKeysRunOut(h);
    expectMenu(h.screen());
}

}  // namespace
}  // namespace tarsen
