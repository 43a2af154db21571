#include "shell/DefaultsForm.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "host/FaultInjection.h"
#include "shell/StartUp.h"
#include "shell/Tarsen.h"
#include "tests/shell/ShellHarness.h"

namespace tarsen {
namespace {

using fixtures::ShellHarness;

using fixtures::padded;

// The empty fifth line is a valid, empty OVL_PATH. The sixth line would show up in a saved file
// that kept more than the five new ones.
const std::string OldDefaults = "old1\r\nold2\r\nold3\r\nold4\r\n\r\nsixth\r\n";

TEST(DefaultsForm, SavesExactlyFiveLinesWhichTheNextStartAlreadyUses) {
    ShellHarness h;
    h.writeFile("TARSEN.DEF", OldDefaults);
    h.writeImage("NEW/main.ovl", 'N');
    h.backend.type(" \r1");
    h.backend.type(" C:\\LIBS \r2\rOUT.LST\r LPT1\r NEW \r");
    h.backend.type("0q");
    EXPECT_EQ(run(h.program), 0);
    EXPECT_EQ(h.readFile("TARSEN.DEF"), " C:\\LIBS \r\n2\r\nOUT.LST\r\n LPT1\r\n NEW \r\n");
    const Settings& s = h.program.settings;
    EXPECT_EQ(s.DEFPATH_QLB, " C:\\LIBS ");
    EXPECT_EQ(s.DEFOUT_DEVICE, "2");
    EXPECT_EQ(s.DEFOUT_FILE_NAME, "OUT.LST");
    EXPECT_EQ(s.LINEPRNT_NUM, " LPT1");
    EXPECT_EQ(s.OVL_PATH, " NEW ");
    // The main screen comes from the new image directory at once.
    std::string seen;
    // Each test image carries its own letter at row 20, column 40, and screens in a row with the
    // same letter count once. The N after D is the image written to NEW above, so the new OVL_PATH
    // is in use without a restart, even with the spaces around its name.
    for (const dos::Screen& screen : h.backend.shown) {
        const char marker = static_cast<char>(screen.at(20, 40).character);
        if (seen.empty() || seen.back() != marker) seen += marker;
    }
    EXPECT_EQ(seen, "CTMDNS");
    EXPECT_EQ(h.entries(), (std::vector<std::string>{"DEFSET.OVL", "NEW", "TARSEN.DEF", "cs.ovl",
                                                     "hdr2.ovl", "list.ovl", "main.ovl", "soreg.ovl"}));
}

TEST(DefaultsForm, EntriesAreTypedAtTheirFieldsWhileTheOldFileStaysIntact) {
    ShellHarness h;
    h.writeFile("TARSEN.DEF", OldDefaults);
    h.backend.type("a\rbb\rccc\rdddd\reeeee");
    // The fifth entry has no Enter, so the script runs out while the form still waits. That
    // freezes the screen in mid-entry and keeps the save from starting.
    EXPECT_THROW(SET_GLOBAL_OPTIONS(h.program), dos::ScriptExhausted);
    // substr counts from 0 and columns from 1: position 43 is column 44, so the "a" stands at
    // column 45. The D on either side belongs to the image and shows that typing changed no cell
    // beyond the entry.
    EXPECT_EQ(h.row(6).substr(43, 3), "DaD");
    EXPECT_EQ(h.row(8).substr(53, 4), "DbbD");
    EXPECT_EQ(h.row(11).substr(54, 5), "DcccD");
    EXPECT_EQ(h.row(13).substr(34, 6), "DddddD");
    EXPECT_EQ(h.row(15).substr(42, 7), "DeeeeeD");
    // Typed in light grey on black.
    EXPECT_EQ(h.screen().at(13, 36).attribute, 0x07);
    EXPECT_EQ(h.program.settings.LINEPRNT_NUM, "dddd");
    EXPECT_EQ(h.readFile("TARSEN.DEF"), OldDefaults);
}

TEST(DefaultsForm, EnterFiveTimesEmptiesEverySetting) {
    ShellHarness h;
    // Old values must not come back as defaults when Enter is pressed alone.
    h.program.settings = Settings{"a", "b", "c", "d", "e"};
    h.backend.type("\r\r\r\r\r");
    SET_GLOBAL_OPTIONS(h.program);
    EXPECT_EQ(h.readFile("TARSEN.DEF"), "\r\n\r\n\r\n\r\n\r\n");
    const Settings& s = h.program.settings;
    EXPECT_EQ(s.DEFPATH_QLB + s.DEFOUT_DEVICE + s.DEFOUT_FILE_NAME + s.LINEPRNT_NUM + s.OVL_PATH, "");
}

TEST(DefaultsForm, AValueLongerThanTheScreenStaysOneLine) {
    ShellHarness h;
    // 123 characters, more than the 80 columns of a row: a wrap on the screen must not put a line
    // end into the file.
    const std::string path = "C:\\" + std::string(120, 'p');
    h.backend.type(path + "\r9\r\r\r\r");
    SET_GLOBAL_OPTIONS(h.program);
    EXPECT_EQ(h.readFile("TARSEN.DEF"), path + "\r\n9\r\n\r\n\r\n\r\n");
    EXPECT_EQ(h.program.settings.DEFPATH_QLB, path);
}

TEST(DefaultsForm, ABreakDuringTheEntriesLeavesTheOldFile) {
    ShellHarness h;
    h.writeFile("TARSEN.DEF", OldDefaults);
    // Two entries are complete when the Break arrives, in the third.
    h.backend.type("new\rnew\r");
    h.backend.press(dos::BreakKey);
    h.backend.type(" ");
    try {
        SET_GLOBAL_OPTIONS(h.program);
        FAIL() << "the form ended normally";
    } catch (const dos::ProgramEnd& end) {
        EXPECT_EQ(end.status(), 130);
    }
    EXPECT_EQ(h.readFile("TARSEN.DEF"), OldDefaults);
    EXPECT_EQ(h.entries(), (std::vector<std::string>{"DEFSET.OVL", "TARSEN.DEF", "cs.ovl", "hdr2.ovl",
                                                     "list.ovl", "main.ovl", "soreg.ovl"}));
}

TEST(DefaultsForm, AFileThatCannotBeWrittenIsReportedBeforeAnyEntry) {
    ShellHarness h;
    h.writeFile("TARSEN.DEF", OldDefaults);
    // The fault hits the first open once. The "k" answers its report, and the five Enters then
    // fill the form as usual.
    h.console.faults().failOn(dos::HostOperation::Open, 1, EACCES);
    h.backend.type("k\r\r\r\r\r");
    SET_GLOBAL_OPTIONS(h.program);
    ASSERT_FALSE(h.backend.shown.empty());
    const dos::Screen& report = h.backend.shown[0];
    EXPECT_EQ(fixtures::rowText(report, 1), padded("(75) Path/File Access Error"));
    EXPECT_EQ(fixtures::rowText(report, 2), padded("Press ENTER to continue"));
    // No image letter yet: the report came before the form was drawn.
    EXPECT_EQ(report.at(20, 40).character, ' ');
    EXPECT_EQ(h.readFile("TARSEN.DEF"), "\r\n\r\n\r\n\r\n\r\n");
}

TEST(DefaultsForm, AFullDiskWhenSavingIsReportedAndTheRetriedSaveIsWhole) {
    ShellHarness h;
    h.writeFile("TARSEN.DEF", OldDefaults);
    h.backend.type("a\rb\rc\rd\re\r");
    // Five letters and five Enters make ten keys, so key 10 is the last Enter and key 11 is the
    // "k" that answers the report. At key 11 the save has failed but has not been retried.
    h.backend.afterKey = [&](int key) {
        // The last entry is typed: the disk fills before the file is saved.
        if (key == 10) h.console.faults().failOn(dos::HostOperation::Write, 1, ENOSPC);
        if (key == 11) {
            EXPECT_EQ(h.readFile("TARSEN.DEF"), OldDefaults);
        }
    };
    h.backend.type("k");
    SET_GLOBAL_OPTIONS(h.program);
    // At the cursor, just after the last entry.
    EXPECT_EQ(h.row(15).substr(43, 15), "e(61) Disk Full");
    EXPECT_EQ(h.row(16).substr(0, 23), "Press ENTER to continue");
    EXPECT_EQ(h.readFile("TARSEN.DEF"), "a\r\nb\r\nc\r\nd\r\ne\r\n");
    // The six images and TARSEN.DEF: the failed save left no extra file behind.
    EXPECT_EQ(h.entries().size(), 7u);
}

TEST(DefaultsForm, AnInPlaceSaveCutShortLeavesTheNewSettingsFollowedByBlankLines) {
    // The directory takes no new entry beside TARSEN.DEF, and the save ends
    // after its write and before its cut, as a kill there would end it.
    ShellHarness h;
    h.writeFile("TARSEN.DEF", OldDefaults);
    h.backend.type("a\rb\rc\rd\re\r");
    std::string left;
    h.backend.afterKey = [&](int key) {
        if (key == 10) {
            h.console.faults().failOn(dos::HostOperation::Open, 1, EACCES);
            h.console.faults().failOn(dos::HostOperation::Truncate, 1, EIO);
        }
        if (key == 11) left = h.readFile("TARSEN.DEF");
    };
    h.backend.type("k");
    SET_GLOBAL_OPTIONS(h.program);
    EXPECT_EQ(h.row(15).substr(43, 22), "e(57) Device I/O Error");
    const std::string saved = "a\r\nb\r\nc\r\nd\r\ne\r\n";
    // The old file's 33 bytes: the new 15, then nine blank lines.
    EXPECT_EQ(left, saved + "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(h.readFile("TARSEN.DEF"), saved);  // the retried save is whole

    ShellHarness next;
    next.writeFile("TARSEN.DEF", left);
    START1(next.program);
    const Settings& read = next.program.settings;
    EXPECT_EQ((std::vector<std::string>{read.DEFPATH_QLB, read.DEFOUT_DEVICE, read.DEFOUT_FILE_NAME,
                                        read.LINEPRNT_NUM, read.OVL_PATH}),
              (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(next.row(1), std::string(80, ' '));  // nothing reported
}

}  // namespace
}  // namespace tarsen
