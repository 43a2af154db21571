/*
 * Drives DISPLAY_QLB_FILES up to the point where a listing starts: when the menu picture appears,
 * which keys leave it, and how its date and time are drawn. Keys are queued on backend_ before the
 * call, which then consumes them. Results are read afterwards from the recorded screens, the
 * console's last screen, the host files or the printer file. Program and backend last for a whole
 * test, so the loops clear or mark earlier output before each round.
 */
#include <algorithm>
#include <ctime>

#include "console/machine/Keys.h"
#include "dirlist/DirectoryListing.h"
#include "tests/dirlist/ListingFixture.h"
#include "tests/support/LocalTime.h"

namespace tarsen {
namespace {

class DestinationMenu : public ListingTest {
protected:
    // The fixture's list.ovl is a screen full of L, so one whole row identifies the menu. Row 2
    // would not do, because the time and date are written over it.
    bool showsMenu(const dos::Screen& screen) { return rowText(screen, 10) == std::string(80, 'L'); }
    bool menuWasShown() {
        return std::any_of(backend_.shown.begin(), backend_.shown.end(),
                           [&](const dos::Screen& s) { return showsMenu(s); });
    }
    bool listingWasShown() {
        return std::any_of(backend_.shown.begin(), backend_.shown.end(), [](const dos::Screen& s) {
            return rowText(s, 3).find("Quick Library files in directory") != std::string::npos;
        });
    }
};

using dos::test_support::localTime;

TEST_F(DestinationMenu, TheTrimmedDefaultDeviceChoosesTheScreenOrShowsTheMenu) {
    struct Case {
        std::string device;
        bool menu;
    };
    for (const Case& c : std::vector<Case>{{" 3 ", false}, {"3", false}, {"", true}, {"4", true},
                                           {"S", true}, {"screen", true}, {"   ", true}}) {
        // Screens pile up over the rounds; without this, the listing shown for "3" would still be
        // found in the round for "".
        backend_.shown.clear();
        program().settings.DEFOUT_DEVICE = c.device;
        program().settings.DEFPATH_QLB = "C:\\LIBS";
        backend_.type(c.menu ? "R" : "x");
        DISPLAY_QLB_FILES(program());
        EXPECT_EQ(menuWasShown(), c.menu) << '"' << c.device << '"';
        EXPECT_EQ(listingWasShown(), !c.menu) << '"' << c.device << '"';
    }
}

TEST_F(DestinationMenu, IgnoresEveryOtherKeyAndReturnsOnRWithTheColoursUntouched) {
    program();
    // If one of these keys ended the menu, OPTION would not hold the R typed last.
    for (const dos::Key& key : {dos::keys::function(1), dos::keys::Up, dos::keys::extended(45),
                                dos::Key("x"), dos::Key("1"), dos::keys::Enter, dos::keys::Escape})
        backend_.press(key);
    backend_.type("r");
    DISPLAY_QLB_FILES(program());
    EXPECT_TRUE(showsMenu(console().screen()));
    EXPECT_FALSE(listingWasShown());
    EXPECT_EQ(program().OPTION, "R");
    EXPECT_EQ(console().screen().attribute(), 0x07);
}

TEST_F(DestinationMenu, LettersInEitherCaseStartTheirListing) {
    program().settings.DEFPATH_QLB = "C:\\LIBS";
    program().settings.DEFOUT_FILE_NAME = "OUT.LST";
    for (const std::string key : {"s", "S"}) {
        backend_.shown.clear();
        backend_.type(key + "x");
        DISPLAY_QLB_FILES(program());
        EXPECT_TRUE(listingWasShown()) << key;
        EXPECT_EQ(row(6), padded("A       .QLB      B       .QLB")) << key;
    }
    for (const std::string key : {"d", "D"}) {
        // Otherwise the file written for d could satisfy the round for D.
        std::filesystem::remove(root_ / "WORK/OUT.LST");
        backend_.type(key + "x");
        DISPLAY_QLB_FILES(program());
        EXPECT_NE(hostFile("WORK/OUT.LST").find("A        QLB\r\nB        QLB\r\n"), std::string::npos) << key;
    }
    for (const std::string key : {"p", "P"}) {
        // The printer file keeps growing, so the search starts where this round's output begins.
        const std::size_t before = printed().size();
        backend_.type(key + "x");
        DISPLAY_QLB_FILES(program());
        EXPECT_NE(printed().find("A        QLB  B        QLB", before), std::string::npos) << key;
    }
}

TEST_F(DestinationMenu, WritesTheDateOnceAndTheTimeAsTheClockRuns) {
    backend_.setTime(localTime(2026, 12, 31, 23, 59, 58));
    backend_.setTickPerPoll(std::chrono::milliseconds{250});
    program();
    // 24 polls of 250 ms move the clock by about 6 s, from 23:59:58 to about 00:00:04, so midnight
    // passes while the menu waits.
    backend_.pressAfterPolls("R", 24);
    DISPLAY_QLB_FILES(program());

    // Past midnight the date stays as drawn; the time shown follows the clock.
    const dos::Screen& last = console().screen();
    EXPECT_EQ(rowText(last, 2).substr(65, 10), "12-31-2026");
    EXPECT_EQ(rowText(last, 2).substr(5, 8), console().CurrentTime());
    std::vector<std::string> times;
    for (const dos::Screen& screen : backend_.shown) {
        const std::string time = rowText(screen, 2).substr(5, 8);
        // Screens shown before the time is drawn have L here and are skipped; repeats of one
        // second are dropped.
        if (time[2] == ':' && (times.empty() || times.back() != time)) times.push_back(time);
    }
    ASSERT_GE(times.size(), 4u);
    EXPECT_EQ(times.front(), "23:59:58");
    // Fixed-width times compare as text in clock order: "00:00:00" is below "23", "23:59:58" is
    // not. The whole sequence is not sorted, but each side of midnight is.
    const auto midnight = std::find_if(times.begin(), times.end(), [](const std::string& t) { return t < "23"; });
    ASSERT_NE(midnight, times.end());
    EXPECT_EQ(midnight->substr(0, 6), "00:00:");
    EXPECT_TRUE(std::is_sorted(times.begin(), midnight));
    EXPECT_TRUE(std::is_sorted(midnight, times.end()));
    // The picture stays around them.
    EXPECT_EQ(rowText(last, 2).substr(0, 5), "LLLLL");
    EXPECT_EQ(rowText(last, 2).substr(13, 52), std::string(52, 'L'));
}

TEST_F(DestinationMenu, AMissingPictureGoesToTheErrorHandlerWhichShowsItAgain) {
    std::filesystem::rename(root_ / "WORK/list.ovl", root_ / "list.ovl");
    backend_.beforeRead = [&] {
        if (rowText(backend_.presented(), 2) == padded("Press ENTER to continue"))
            std::filesystem::rename(root_ / "list.ovl", root_ / "WORK/list.ovl");
    };
    // The blank answers the error prompt, R the menu.
    backend_.type(" R");
    DISPLAY_QLB_FILES(program());
    EXPECT_TRUE(std::any_of(backend_.shown.begin(), backend_.shown.end(), [](const dos::Screen& s) {
        return rowText(s, 1) == padded("(53) File Not Found");
    }));
    EXPECT_TRUE(showsMenu(console().screen()));
}

}  // namespace
}  // namespace tarsen
