/*
 * Runs the program against a scripted terminal: a test queues keys in the harness's backend, calls
 * run, then judges the exit code and the screens kept in backend.shown. Each image is one repeated
 * letter, so a whole run reads as a string such as CTMS. The keys have to be queued before run,
 * since a wait that goes on with none left ends in ScriptExhausted. Time moves only through the
 * backend's clock, by one tick for each poll that finds no key due, which lets the tests count out
 * exact seconds.
 */
#include "shell/Tarsen.h"

#include <gtest/gtest.h>

#include <set>

#include "console/machine/Keys.h"
#include "shell/DropDos.h"
#include "shell/StartUp.h"
#include "tests/shell/ShellHarness.h"

namespace tarsen {
namespace {

using fixtures::ShellHarness;

using fixtures::padded;

// The clock at 13:45:30 local time on 7 March 2027.
dos::Clock::time_point aMoment() {
    std::tm local{};
    // The fields of tm count years from 1900 and months from 0, so 127 and 2 mean March 2027; the
    // -1 below leaves it to mktime to find out whether daylight saving applies.
    local.tm_year = 127;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    return dos::Clock::from_time_t(std::mktime(&local));
}

TEST(Tarsen, OrderlyRunShowsTitlesMainScreenAndSignOffAndEndsWithZero) {
    ShellHarness h;
    h.backend.setTime(aMoment());
    // One key for each wait: the space leaves C, Enter leaves T, 0 leaves the main menu and q
    // answers the sign-off.
    h.backend.type(" \r0q");
    EXPECT_EQ(run(h.program), 0);
    EXPECT_EQ(h.screensShown(), "CTMS");
    // The main screen with the date at (2,66) and the time at (2,6) over the image.
    const dos::Screen* main = nullptr;
    // The loop goes on to the end, so the last main screen is the one examined; the pointer stays
    // good because nothing is added to shown after run.
    for (const dos::Screen& screen : h.backend.shown)
        if (ShellHarness::shows(screen) == 'M') main = &screen;
    ASSERT_NE(main, nullptr);
    // Screen columns count from 1 and string positions from 0, so column 66 is position 65.
    EXPECT_EQ(fixtures::rowText(*main, 2).substr(65, 10), "03-07-2027");
    EXPECT_EQ(fixtures::rowText(*main, 2).substr(5, 8), "13:45:30");
    // The ten characters of the date end at column 75; the image must show again right behind
    // them.
    EXPECT_EQ(fixtures::rowText(*main, 2).substr(75, 5), "MMMMM");
    EXPECT_EQ(main->at(2, 66).attribute, 0x07);
    // The sign-off clears the screen last.
    EXPECT_EQ(h.row(1), std::string(80, ' '));
    EXPECT_EQ(h.row(20), std::string(80, ' '));
}

TEST(Tarsen, TheTimeOnTheMainScreenFollowsTheClockWhileItWaits) {
    ShellHarness h;
    h.backend.setTime(aMoment());
    h.backend.setTickPerPoll(std::chrono::milliseconds(100));
    h.backend.type(" \r");
    // 45 empty polls of 100 ms each take the clock from 13:45:30 to 13:45:34.5 before the 0
    // arrives, so 13:45:34 has to appear on the screen.
    h.backend.pressAfterPolls("0", 45);
    h.backend.type(" ");
    run(h.program);
    std::set<std::string> times;
    std::set<std::string> dates;
    for (const dos::Screen& screen : h.backend.shown) {
        // Other screens have image letters in these columns, which would end up in the sets as
        // false times and dates.
        if (ShellHarness::shows(screen) != 'M') continue;
        times.insert(fixtures::rowText(screen, 2).substr(5, 8));
        dates.insert(fixtures::rowText(screen, 2).substr(65, 10));
    }
    EXPECT_EQ(dates.size(), 1u);
    EXPECT_GE(times.size(), 4u);
    EXPECT_TRUE(times.contains("13:45:34"));
}

TEST(Tarsen, PastMidnightTheDateStaysAsDrawnWhileTheTimeRunsOn) {
    ShellHarness h;
    // 13:45:30 plus 10:14:28 is 23:59:58. The 40 polls below add four seconds, so the main screen
    // is still waiting at 00:00:01 on the next day.
    h.backend.setTime(aMoment() + std::chrono::hours(10) + std::chrono::minutes(14) + std::chrono::seconds(28));
    h.backend.setTickPerPoll(std::chrono::milliseconds(100));
    h.backend.type(" \r");
    h.backend.pressAfterPolls("0", 40);
    h.backend.type(" ");
    run(h.program);
    std::set<std::string> dates;
    bool pastMidnight = false;
    for (const dos::Screen& screen : h.backend.shown) {
        if (ShellHarness::shows(screen) != 'M') continue;
        dates.insert(fixtures::rowText(screen, 2).substr(65, 10));
        pastMidnight |= fixtures::rowText(screen, 2).substr(5, 8) == "00:00:01";
    }
    // The clock has reached 8 March by then: while the screen waits only the time is redrawn, not
    // the date.
    EXPECT_EQ(dates, std::set<std::string>{"03-07-2027"});
    EXPECT_TRUE(pastMidnight);
}

TEST(Tarsen, StartUpImagesComeFromTheTrimmedImageDirectory) {
    ShellHarness h;
    // The fifth line of the defaults file names the image directory. The small letters below tell
    // its images from the harness's own in the current directory, which have capitals.
    h.writeFile("TARSEN.DEF", "\r\n\r\n\r\n\r\n  OVL  \r\n");
    h.writeImage("OVL/cs.ovl", 'c');
    h.writeImage("OVL/hdr2.ovl", 't');
    h.writeImage("OVL/main.ovl", 'm');
    h.backend.type(" \r0q");
    EXPECT_EQ(run(h.program), 0);
    std::string seen;
    // Read straight from the screens, because shows would turn the small letters into '?'. Repeats
    // are not folded here, so exactly four screens must have been shown.
    for (const dos::Screen& screen : h.backend.shown) seen += static_cast<char>(screen.at(20, 40).character);
    // The sign-off is always taken from the current directory.
    EXPECT_EQ(seen, "ctmS");
}

TEST(Tarsen, StartUpImageNamesAreTheDirectoryABackslashAndTheName) {
    const auto named = [](const std::string& OVL_PATH) {
        Settings settings;
        settings.OVL_PATH = OVL_PATH;
        return startUpImage(settings, "cs.ovl");
    };
    // An empty or blank directory adds no backslash, which would otherwise point to the root of
    // the drive.
    EXPECT_EQ(named(""), "cs.ovl");
    EXPECT_EQ(named("    "), "cs.ovl");
    EXPECT_EQ(named(" C:\\OVL "), "C:\\OVL\\cs.ovl");
    // A backslash already at the end is kept and another one added.
    EXPECT_EQ(named("C:\\OVL\\"), "C:\\OVL\\\\cs.ovl");
}

TEST(Tarsen, AMissingMainImageIsReportedAndItsLoadRetried) {
    ShellHarness h;
    std::filesystem::remove(h.driveC.path() / "main.ovl");
    h.backend.type(" \rk0q");
    h.backend.afterKey = [&](int key) {
        // Key 3 is the k that answers the error report. The image comes back at that moment, so
        // the first load fails and the retry succeeds.
        if (key == 3) h.writeImage("main.ovl", 'M');
    };
    EXPECT_EQ(run(h.program), 0);
    EXPECT_EQ(h.screensShown(), "CT?MS");
    const dos::Screen& report = h.backend.shown[2];
    EXPECT_EQ(fixtures::rowText(report, 1), padded("(53) File Not Found"));
    EXPECT_EQ(fixtures::rowText(report, 2), padded("Press ENTER to continue"));
}

TEST(Tarsen, MainMenuIgnoresOtherKeysAndOpensTheHelpOnHOrh) {
    ShellHarness h;
    h.backend.type(" \r");
    h.backend.type("5a9X\r\x1b ");
    // These keys are two characters with a leading zero character. The second may look like a menu
    // key, as '1' and 'h' do here, and still must not choose anything.
    for (const dos::Key& key : {dos::keys::function(1), dos::keys::extended(35) /* Alt+H */,
                                dos::Key{'\0', '1'}, dos::Key{'\0', 'h'}})
        h.backend.press(key);
    // h and H each open the help, x and X each close it, which gives the two hM pairs in the
    // expected string.
    h.backend.type("hxHX0q");
    EXPECT_EQ(run(h.program), 0);
    EXPECT_EQ(h.screensShown(), "CTMhMhMS");
    EXPECT_EQ(h.backend.beeps(), 0);
}

TEST(Tarsen, MenuKeysReachTheListingCommandsWhichGoBackToTheMainScreen) {
    ShellHarness h;
    // "R" goes back from a destination menu; any command must end at START.
    h.backend.type(" \r2R3R0q");
    EXPECT_EQ(run(h.program), 0);
    const std::string shown = h.screensShown();
    // An assertion that stops the test, since the positions below are valid only for a string of
    // this length. What the commands show is left open, as long as it is not the main screen.
    ASSERT_EQ(shown.size(), 8u) << shown;
    EXPECT_EQ(shown.substr(0, 3), "CTM");
    EXPECT_NE(shown[3], 'M');
    EXPECT_EQ(shown[4], 'M');
    EXPECT_NE(shown[5], 'M');
    EXPECT_EQ(shown.substr(6), "MS");
}

TEST(Tarsen, DropToDosRunsTheInterpreterAndDrawsTheMainScreenAnew) {
    ShellHarness h;
    h.backend.type(" \r4");
    // After the drop, the main screen is waiting again.
    EXPECT_THROW(run(h.program), dos::ScriptExhausted);
    EXPECT_EQ(h.backend.suspensions(), 1);
    // The notice was shown before the interpreter took the terminal.
    EXPECT_EQ(h.screensShown(), "CTM?M");
    bool noticeShown = false;
    for (const dos::Screen& screen : h.backend.shown)
        noticeShown |= fixtures::rowText(screen, 1) == padded("Type <EXIT> to return to TARSEN");
    EXPECT_TRUE(noticeShown);
    EXPECT_EQ(h.screen().at(20, 40).character, 'M');
}

TEST(Tarsen, DropToDosShowsHowToComeBackOnAClearedScreen) {
    ShellHarness h;
    // Text left on the screen beforehand, so the empty second row and the exact first row prove
    // that the screen was cleared.
    h.console.PrintText("what was there", dos::Ending::Newline);
    DROP_DOS(h.program);
    EXPECT_EQ(h.backend.suspensions(), 1);
    EXPECT_EQ(h.row(1), padded("Type <EXIT> to return to TARSEN"));
    EXPECT_EQ(h.row(2), std::string(80, ' '));
}

TEST(Tarsen, TheBreakKeyOnTheMainScreenEndsWith130) {
    ShellHarness h;
    h.backend.type(" \r");
    h.backend.press(dos::BreakKey);
    h.backend.type(" ");
    // 130 is what shells report for a program ended by an interrupt: 128 plus signal number 2.
    EXPECT_EQ(run(h.program), 130);
}

}  // namespace
}  // namespace tarsen
