#include "program/ErrorHandler.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <utility>
#include <vector>

#include "console/machine/Keys.h"
#include "host/FaultInjection.h"
#include "tests/support/ProgramHarness.h"

namespace tarsen {
namespace {

using fixtures::ProgramHarness;

using fixtures::padded;

TEST(ErrorMessages, EveryNumberOfTheTableHasItsMessage) {
    const std::vector<std::pair<int, std::string>> table{
        {2, "(2) Syntax Error"}, {3, "(3) RETURN without GOSUB"}, {4, "(4) Out of DATA"},
        {5, "(5) Illegal Function Call"}, {6, "(6) Overflow"}, {7, "(7) Out of Memory"},
        {9, "(9) Script Out of Range"}, {10, "(10) Duplicate Definition"},
        {11, "(11) Division by Zero"}, {13, "(13) Type Mismatch"}, {14, "(14) Out of String Space"},
        {16, "(16) String Formula too Complex"}, {19, "(19) No RESUME"},
        {20, "(20) RESUME Without Error"}, {24, "(24) Device Timeout"}, {25, "(25) Device Fault"},
        {27, "(27) Printer out of Paper"}, {39, "(39) CASE ELSE expected"},
        {40, "(40) Variable Required"}, {50, "(50) Field Overflow"}, {51, "(51) Internal Error"},
        {52, "(52) Bad File Name or Number"}, {53, "(53) File Not Found"}, {54, "(54) Bad File Mode"},
        {55, "(55) File Already Open"}, {56, "(56) FIELD Statement Active"},
        {57, "(57) Device I/O Error"}, {58, "(58) File Already Exists"},
        {59, "(59) Bad Record Length"}, {61, "(61) Disk Full"}, {62, "(62) Input Past End of File"},
        {63, "(63) Bad Record Number"}, {64, "(64) Bad File Name"}, {67, "(67) Too Many Files"},
        {68, "(68) Device Unavailable"}, {69, "(69) Communications-Buffer Overflow"},
        {70, "(70) Access Denied"}, {71, "(71) Disk Not Ready"}, {72, "(72) Disk Media Error"},
        {73, "(73) Advanced Feature Unavailable"}, {74, "(74) Rename Across Disks"},
        {75, "(75) Path/File Access Error"}, {76, "(76) Path Not Found"}};
    // Fixes the size of the table, so a row lost from the list above is noticed instead of merely
    // going untested.
    ASSERT_EQ(table.size(), 43u);
    // Indexed by error number. The largest in the table is 76, so 200 places also leave a stretch
    // above it to check.
    std::vector<bool> inTable(200, false);
    for (const auto& [number, message] : table) {
        EXPECT_EQ(errorMessage(dos::ErrorNumber{number}), message);
        inTable[number] = true;
    }
    // Every other number, below and above the table and in its gaps.
    for (int number : {-1, 0, 200, 255, 32767})
        EXPECT_EQ(errorMessage(dos::ErrorNumber{number}), "Error Unknown") << number;
    // Covers gaps such as 1, 8 and 12, and everything from 77 to 199.
    for (int number = 1; number < 200; ++number)
        if (!inTable[number]) {
            EXPECT_EQ(errorMessage(dos::ErrorNumber{number}), "Error Unknown") << number;
        }
}

// A step that fails with the given numbers, one per attempt, then succeeds.
struct FailingStep {
    // One error number for each failing attempt, in order. An empty list succeeds at once.
    std::vector<int> failures;
    int attempts = 0;
    int operator()() {
        ++attempts;
        // attempts has already been raised, so attempt n reads failures[n - 1]. With {53, 53, 8},
        // attempts 1 to 3 throw 53, 53 and 8, and attempt 4 returns 42.
        if (attempts <= static_cast<int>(failures.size())) throw dos::DosError(dos::ErrorNumber{failures[attempts - 1]});
        return 42;
    }
};

TEST(ErrorHandler, ReportsAtTheCursorWaitsForAnyKeyAndRetriesTheSameStep) {
    ProgramHarness h;
    h.console.Locate(5, 1);
    h.console.PrintText("before", dos::Ending::Newline);
    // Set after "before" is printed, so the reports are the first text in these colours.
    h.console.SetColour(14, 1, 0);
    // Esc, a function key and a letter each end one wait.
    h.backend.press(dos::keys::Escape);
    h.backend.press(dos::keys::function(5));
    h.backend.type("1");
    // 8 has no entry in the message table, so the third report must read "Error Unknown".
    FailingStep step{{53, 53, 8}};
    // The lambda holds step by reference, so attempts is counted in the object examined below.
    EXPECT_EQ(h.program.step([&] { return step(); }), 42);
    EXPECT_EQ(step.attempts, 4);
    EXPECT_EQ(h.row(5), padded("before"));
    EXPECT_EQ(h.row(6), padded("(53) File Not Found"));
    EXPECT_EQ(h.row(7), padded("Press ENTER to continue"));
    EXPECT_EQ(h.row(8), padded("(53) File Not Found"));
    EXPECT_EQ(h.row(9), padded("Press ENTER to continue"));
    EXPECT_EQ(h.row(10), padded("Error Unknown"));
    EXPECT_EQ(h.row(11), padded("Press ENTER to continue"));
    // Three reports of two lines each, starting on row 6, leave the cursor on row 6 + 3 * 2 = 12.
    EXPECT_EQ(h.screen().row(), 12);
    // In the colours in force, which it leaves as they were.
    EXPECT_EQ(h.screen().at(6, 1).attribute, 0x1E);
    // Foreground 14 on background 1 is 1 * 16 + 14 = 0x1E.
    EXPECT_EQ(h.screen().attribute(), 0x1E);
    // The keys were consumed by the waits: none is left for a menu.
    EXPECT_TRUE(h.console.PollKey().empty());
}

TEST(ErrorHandler, TwoDifferentFailuresInARowGiveTwoPairsOfLines) {
    ProgramHarness h;
    // Two failures need two keys, since each wait takes one.
    h.backend.type("ab");
    FailingStep step{{71, 72}};
    h.program.step([&] { return step(); });
    EXPECT_EQ(h.row(1), padded("(71) Disk Not Ready"));
    EXPECT_EQ(h.row(2), padded("Press ENTER to continue"));
    EXPECT_EQ(h.row(3), padded("(72) Disk Media Error"));
    EXPECT_EQ(h.row(4), padded("Press ENTER to continue"));
}

TEST(ErrorHandler, AStepThatSucceedsFirstTimeShowsNothing) {
    ProgramHarness h;
    // No key is queued either, so a wait would find the script empty.
    FailingStep step{};
    EXPECT_EQ(h.program.step([&] { return step(); }), 42);
    EXPECT_EQ(h.row(1), std::string(80, ' '));
    EXPECT_EQ(step.attempts, 1);
}

TEST(ErrorHandler, AFailureWhileWritingAFileIsReportedOnTheScreenNotInTheFile) {
    ProgramHarness h;
    h.console.OpenFile("OUT.LST", 2, dos::FileMode::Output);
    // Succeeds with the text still held back in memory, which is why the fault set next strikes at
    // the close.
    h.program.step([&] { h.console.WriteFileText(2, "Code Symbols:", dos::Ending::Newline); });
    // The next host write fails with ENOSPC, which the program reports as error 61.
    h.console.faults().failOn(dos::HostOperation::Write, 1, ENOSPC);
    h.backend.type("k");
    // The first close fails while writing the held text. The second has to find that text still
    // there, or the file would come out short.
    h.program.step([&] { h.console.CloseFile(2); });
    EXPECT_EQ(h.row(1), padded("(61) Disk Full"));
    EXPECT_EQ(h.row(2), padded("Press ENTER to continue"));
    // The retried close wrote what was held back, and nothing of the report.
    EXPECT_EQ(h.readFile("OUT.LST"), "Code Symbols:\r\n");
}

TEST(ErrorHandler, FailuresAtTheBottomScrollTheScreen) {
    ProgramHarness h;
    h.console.Locate(1, 1);
    h.console.PrintText("top line", dos::Ending::Newline);
    // Row 24 is the last row that scrolls. The line end after the message moves it to row 23; the
    // one after the prompt moves the two to rows 22 and 23 and leaves row 24 blank.
    h.console.Locate(24, 1);
    h.backend.type("k");
    FailingStep step{{62}};
    h.program.step([&] { return step(); });
    EXPECT_EQ(h.row(22), padded("(62) Input Past End of File"));
    EXPECT_EQ(h.row(23), padded("Press ENTER to continue"));
    EXPECT_EQ(h.row(24), std::string(80, ' '));
}

// std::bad_alloc is no DosError and carries no number, so the handler itself has to turn it into
// error 7. The step here returns nothing, which step() accepts too.
TEST(ErrorHandler, RunningOutOfMemoryIsReportedAs7AndRetried) {
    ProgramHarness h;
    h.backend.type(" ");
    int attempts = 0;
    h.program.step([&] {
        if (++attempts == 1) throw std::bad_alloc();
    });
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(h.row(1), padded("(7) Out of Memory"));
}

TEST(ErrorHandler, ALocalCatchTakesOneFailureThenTheHandlerIsInForceAgain) {
    ProgramHarness h;
    int caught = 0;
    {
        // While the guard is unspent, a failure leaves step() as an exception instead of being
        // reported. No key is queued for it, as there is no wait.
        ErrorHandler::LocalCatch guard(h.program.errors);
        try {
            h.program.step([] { throw dos::DosError(dos::ErrorNumber::FileNotFound); });
        } catch (const dos::DosError& failure) {
            caught = failure.number();
        }
        // Still inside the guard's scope: it has served, this failure is reported.
        h.backend.type("k");
        // The guard served once, for error 53, so this failure gets the usual report, wait and
        // second attempt.
        FailingStep step{{57}};
        h.program.step([&] { return step(); });
        EXPECT_EQ(step.attempts, 2);
    }
    EXPECT_EQ(caught, 53);
    EXPECT_EQ(h.row(1), padded("(57) Device I/O Error"));

    h.backend.type("k");
    // The guard is now destroyed and the handler still reports. The earlier report took rows 1 and
    // 2, so this one begins on row 3.
    FailingStep after{{76}};
    h.program.step([&] { return after(); });
    EXPECT_EQ(after.attempts, 2);
    EXPECT_EQ(h.row(3), padded("(76) Path Not Found"));
}

TEST(ErrorHandler, TheBreakKeyDuringTheWaitEndsTheProgram) {
    ProgramHarness h;
    // The break key comes first. The k behind it would allow a retry if the wait wrongly passed
    // over the break.
    h.backend.press(dos::BreakKey);
    h.backend.type("k");
    FailingStep step{{53}};
    try {
        h.program.step([&] { return step(); });
        // Reached only if the step was retried and succeeded, in which case the break had no
        // effect.
        FAIL() << "the step returned";
    } catch (const dos::ProgramEnd& end) {
        EXPECT_EQ(end.status(), 130);
    }
    // The step is not tried again once the break key has been read.
    EXPECT_EQ(step.attempts, 1);
}

}  // namespace
}  // namespace tarsen
