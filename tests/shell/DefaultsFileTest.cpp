/*
 * Runs readDefaults on small TARSEN.DEF files and checks the settings it leaves in the program.
 * The first five lines become DEFPATH_QLB, DEFOUT_DEVICE, DEFOUT_FILE_NAME, LINEPRNT_NUM and
 * OVL_PATH, in that order. Keys are queued before the call, because an error report waits for one
 * and the read is then tried again. A blank screen row 1 shows that nothing was reported.
 */
#include "shell/DefaultsFile.h"

#include <gtest/gtest.h>

#include "tests/support/ProgramHarness.h"

namespace tarsen {
namespace {

using fixtures::ProgramHarness;

using fixtures::padded;

TEST(DefaultsFile, ValuesAreKeptExactlyAsReadAndASixthLineIsIgnored) {
    ProgramHarness h;
    // The third line is empty: DEFOUT_FILE_NAME must become "" and the lines after it must not
    // move up.
    const std::string content = "  C:\\LIBS  \r\n 2 \r\n\r\n\tLPT1\r\nOVL\\\r\nsixth\r\n";
    h.writeFile("TARSEN.DEF", content);
    readDefaults(h.program);
    const Settings& s = h.program.settings;
    EXPECT_EQ(s.DEFPATH_QLB, "  C:\\LIBS  ");
    EXPECT_EQ(s.DEFOUT_DEVICE, " 2 ");
    EXPECT_EQ(s.DEFOUT_FILE_NAME, "");
    EXPECT_EQ(s.LINEPRNT_NUM, "\tLPT1");
    EXPECT_EQ(s.OVL_PATH, "OVL\\");
    EXPECT_EQ(h.readFile("TARSEN.DEF"), content);
    EXPECT_EQ(h.row(1), std::string(80, ' '));
    // Channel 1 was closed again: it can be opened for writing.
    h.console.OpenFile("OTHER.TXT", 1, dos::FileMode::Output);
}

TEST(DefaultsFile, ALastLineWithoutItsEndIsStillRead) {
    ProgramHarness h;
    // The lower-case name must be found just as the upper-case one in the other tests is.
    h.writeFile("tarsen.def", "a\r\nb\r\nc\r\nd\r\ne");
    readDefaults(h.program);
    EXPECT_EQ(h.program.settings.OVL_PATH, "e");
}

TEST(DefaultsFile, AFileWrittenWithThisHostsLineEndsGivesItsFiveSettings) {
    struct Case {
        std::string content;
        std::string why;
    };
    // In the last case a lone CR ends the first line, so " C:\LIBS " and "2" must come out as two
    // values. The 0x1A stands after the end of the fifth line and must not reach OVL_PATH.
    const Case cases[] = {
        {" C:\\LIBS \n2\nOUT.LST\n\tLPT1\nOVL\nsixth\n", "an editor of this host"},
        {" C:\\LIBS \r\n2\nOUT.LST\r\n\tLPT1\nOVL", "mixed, the last line unended"},
        {" C:\\LIBS \r2\r\nOUT.LST\n\tLPT1\r\nOVL\r\n\x1a", "CR, CR LF and LF, then the end of data"},
    };
    for (const Case& test : cases) {
        ProgramHarness h;
        h.writeFile("TARSEN.DEF", test.content);
        readDefaults(h.program);
        const Settings& s = h.program.settings;
        EXPECT_EQ(s.DEFPATH_QLB, " C:\\LIBS ") << test.why;
        EXPECT_EQ(s.DEFOUT_DEVICE, "2") << test.why;
        EXPECT_EQ(s.DEFOUT_FILE_NAME, "OUT.LST") << test.why;
        EXPECT_EQ(s.LINEPRNT_NUM, "\tLPT1") << test.why;
        EXPECT_EQ(s.OVL_PATH, "OVL") << test.why;
        EXPECT_EQ(h.row(1), std::string(80, ' ')) << test.why;  // no error reported
    }
}

TEST(DefaultsFile, AMissingFileIsReportedAfterEveryKeyUntilItAppears) {
    ProgramHarness h;
    h.backend.type("ab");
    // Key 1 finds the file still missing and brings the second report. The file is written after
    // key 2, so the third try succeeds and row 5 stays blank.
    h.backend.afterKey = [&](int key) {
        if (key == 2) h.writeFile("TARSEN.DEF", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    };
    readDefaults(h.program);
    EXPECT_EQ(h.row(1), padded("(53) File Not Found"));
    EXPECT_EQ(h.row(2), padded("Press ENTER to continue"));
    EXPECT_EQ(h.row(3), padded("(53) File Not Found"));
    EXPECT_EQ(h.row(4), padded("Press ENTER to continue"));
    EXPECT_EQ(h.row(5), std::string(80, ' '));
    EXPECT_EQ(h.program.settings.DEFPATH_QLB, "1");
    EXPECT_EQ(h.program.settings.OVL_PATH, "5");
}

TEST(DefaultsFile, AShortFileFailsTheFirstMissingLineAgainAfterEveryKey) {
    ProgramHarness h;
    h.writeFile("TARSEN.DEF", "A\r\nB\r\nC\r\n");
    h.backend.type("ab");
    // The two keys before it each bring the same report again; the Break answers the third one, on
    // rows 5 and 6, and ends the program.
    h.backend.press(dos::BreakKey);
    h.backend.type(" ");
    try {
        readDefaults(h.program);
        FAIL() << "a three-line file was accepted";
    } catch (const dos::ProgramEnd& end) {
        EXPECT_EQ(end.status(), 130);
    }
    for (int row : {1, 3, 5}) {
        EXPECT_EQ(h.row(row), padded("(62) Input Past End of File")) << row;
        EXPECT_EQ(h.row(row + 1), padded("Press ENTER to continue")) << row;
    }
    // Lines read before the failure stay in the settings.
    EXPECT_EQ(h.program.settings.DEFPATH_QLB, "A");
    EXPECT_EQ(h.program.settings.DEFOUT_DEVICE, "B");
    EXPECT_EQ(h.program.settings.DEFOUT_FILE_NAME, "C");
    EXPECT_EQ(h.program.settings.LINEPRNT_NUM, "");
}

}  // namespace
}  // namespace tarsen
