/*
 * Drives Printer against real files, a FIFO and small shell scripts in temporary directories, and
 * checks the bytes that arrive, the column kept between prints and the error numbers of failures.
 * A job starts with a print and ends with endJob; a target beginning with "|" is a command that
 * reads the job from its standard input. FaultPlan makes chosen host calls fail, so that a failed
 * call can be repeated and its result compared with the expected output. The later tests use
 * commands that never end and callbacks that throw, to check time limits, the break key and the
 * messages kept for the end of the program.
 */
#include "console/files/Printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "console/Console.h"
#include "console/machine/DosError.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/HostFiles.h"
#include "tests/support/MemoryBackend.h"
#include "tests/support/Processes.h"

namespace dos {
namespace {

using test_support::TemporaryDirectory;
using test_support::readHostFile;
using test_support::writeHostFile;
using test_support::writeScript;

using test_support::errorOf;
using test_support::endsWithinASecond;
using test_support::pidIn;
using test_support::processRunning;
using namespace std::chrono_literals;

// A target that starts with "|" names a command and its arguments, any other target a file or
// device. The search path matters for a command given without a directory, such as "|spool" in
// PrinterWords.
HostConfig printerAt(const std::string& target, const std::string& searchPath = "/usr/bin:/bin") {
    HostConfig config;
    config.printer = target;
    config.searchPath = searchPath;
    return config;
}

// A case holds several of these in order, because the column one call leaves decides whether the
// text of the next still fits on the line.
struct PrintCall {
    Text text;
    Ending ending;
};

struct LayoutCase {
    const char* what;
    std::vector<PrintCall> calls;
    std::string bytes;
};

// n must not be negative: the cast would turn it into a huge length.
std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// A case's words as the name of its test.
std::string testNameOf(const char* what) {
    std::string name;
    // The test framework accepts no blanks or punctuation in a test name. The cast is needed
    // because isalnum is undefined for a negative char. Two texts that differ only in punctuation
    // would get the same name, and test names must be unique within a suite.
    for (const char c : std::string(what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class PrinterLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(PrinterLayout, PrintsTheseBytes) {
    TemporaryDirectory directory;
    const HostConfig config = printerAt(directory / "paper");
    // With no failOn call the plan lets every host call through. It is declared before the
    // printer, which refers to it for as long as it lives: other tests add failures after the
    // printer is made.
    FaultPlan faults;
    Printer printer(config, faults);
    for (const PrintCall& call : GetParam().calls) printer.print(call.text, call.ending);
    printer.endJob();
    EXPECT_EQ(readHostFile(directory / "paper"), GetParam().bytes);
}

// Twelve characters, so two blanks always lead from the end of a name to the next zone of 14.
const std::string Names12 = "A        QLB";

// The heading has 48 characters, so a path of 32 fills the line to 80 and one of 33 moves down
// whole. In the zone case the leading blanks put the first row's names at 14, 28, 42 and 56. The
// fourth ends at 68, and a zone from 70 to 84 does not fit, so the row ends there. Later rows
// start at column 0 and hold five, which splits the ten names into 4, 5 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterLayout,
    testing::Values(
        LayoutCase{"newline is CR LF", {{"ABC", Ending::Newline}}, "ABC\r\n"},
        LayoutCase{"no ending", {{"AB", Ending::None}, {"C", Ending::None}}, "ABC"},
        LayoutCase{"CR LF after the 80th character",
                   {{repeat('x', 80), Ending::None}},
                   repeat('x', 80) + "\r\n"},
        LayoutCase{"a line of exactly 80 is followed by an empty line",
                   {{repeat('-', 80), Ending::Newline}},
                   repeat('-', 80) + "\r\n\r\n"},
        LayoutCase{"long text broken into lines of 80",
                   {{repeat('y', 170), Ending::Newline}},
                   repeat('y', 80) + "\r\n" + repeat('y', 80) + "\r\n" + repeat('y', 10) + "\r\n"},
        LayoutCase{"text that does not fit starts a new line",
                   {{repeat('a', 50), Ending::None}, {repeat('b', 31), Ending::None}},
                   repeat('a', 50) + "\r\n" + repeat('b', 31)},
        LayoutCase{"text that just fits fills the line",
                   {{repeat('a', 50), Ending::None}, {repeat('b', 30), Ending::None}},
                   repeat('a', 50) + repeat('b', 30) + "\r\n"},
        LayoutCase{"heading words then a path of 33 on a line of its own",
                   {{"               Quick Library files in directory ", Ending::None},
                    {repeat('P', 33), Ending::Newline}},
                   "               Quick Library files in directory \r\n" + repeat('P', 33) + "\r\n"},
        LayoutCase{"a path of 32 fills the line, an empty line follows",
                   {{"               Quick Library files in directory ", Ending::None},
                    {repeat('P', 32), Ending::Newline}},
                   "               Quick Library files in directory " + repeat('P', 32) + "\r\n\r\n"},
        LayoutCase{"next zone from column 1 is 14 blanks",
                   {{"", Ending::NextZone}, {"N", Ending::None}},
                   repeat(' ', 14) + "N"},
        LayoutCase{"next zone that does not fit ends the line",
                   {{repeat('z', 56), Ending::NextZone}, {"N", Ending::None}},
                   repeat('z', 56) + "\r\nN"},
        LayoutCase{"next zone that just fits gives blanks",
                   {{repeat('z', 55), Ending::NextZone}, {"N", Ending::None}},
                   repeat('z', 55) + " N"},
        LayoutCase{"next zone as the ending of a text",
                   {{"AB", Ending::NextZone}, {"CD", Ending::NextZone}},
                   "AB" + repeat(' ', 12) + "CD" + repeat(' ', 12)},
        LayoutCase{"names in zones: four on the first row, five on later rows",
                   {{"", Ending::NextZone}, {Names12, Ending::None},
                    {"", Ending::NextZone}, {Names12, Ending::None},
                    {"", Ending::NextZone}, {Names12, Ending::None},
                    {"", Ending::NextZone}, {Names12, Ending::None},
                    {"", Ending::NextZone}, {Names12, Ending::None},
                    {"", Ending::NextZone}, {Names12, Ending::None},
                    {"", Ending::NextZone}, {Names12, Ending::None},
                    {"", Ending::NextZone}, {Names12, Ending::None},
                    {"", Ending::NextZone}, {Names12, Ending::None},
                    {"", Ending::NextZone}, {Names12, Ending::None}},
                   repeat(' ', 14) + Names12 + "  " + Names12 + "  " + Names12 + "  " + Names12 +
                       "\r\n" + Names12 + "  " + Names12 + "  " + Names12 + "  " + Names12 +
                       "  " + Names12 + "\r\n" + Names12}),
    [](const testing::TestParamInfo<LayoutCase>& layout) { return testNameOf(layout.param.what); });

TEST(Printer, ColumnCarriesOverAcrossJobsAndAppendsToTheFile) {
    TemporaryDirectory directory;
    // Existing content must survive: the printer appends to its file and does not truncate it,
    // neither at the first job nor at later ones.
    writeHostFile(directory / "paper", "old\r\n");
    const HostConfig config = printerAt(directory / "paper");
    FaultPlan faults;
    Printer printer(config, faults);
    printer.print("", Ending::NextZone);
    printer.print(Names12, Ending::None);
    printer.endJob();
    // 14 blanks and 12 characters. Ending the job sends no line end and leaves the column where
    // the paper is.
    EXPECT_EQ(printer.column(), 26);
    // The next job's first line end completes the row the last one left open.
    printer.print("", Ending::Newline);
    printer.print(repeat('w', 70), Ending::None);
    printer.endJob();
    // The column of 70 comes from the job before; 70 + 11 is 81, so this job begins with a line
    // end.
    printer.print(repeat('v', 11), Ending::None);
    printer.endJob();
    EXPECT_EQ(readHostFile(directory / "paper"), "old\r\n" + repeat(' ', 14) + Names12 + "\r\n" +
                                                     repeat('w', 70) + "\r\n" + repeat('v', 11));
}

TEST(Printer, PipesToACommandStartedWithoutShell) {
    TemporaryDirectory directory;
    // The script copies its input to the file named by its first argument. What it writes to
    // standard output and standard error must not turn up in the job.
    writeScript(directory / "spool", "cat > \"$1\"; echo chatter; echo more >&2");
    // The words go to the command as they are: nothing here is for a shell.
    const HostConfig config = printerAt("|" + (directory / "spool") + "  " + (directory / "job;$(x)"));
    FaultPlan faults;
    Printer printer(config, faults);
    printer.print("one", Ending::Newline);
    // The byte 0x80 reaches a configured command unchanged, while the default lp gets UTF-8, as
    // the next test shows.
    printer.print("two\x80", Ending::None);
    printer.endJob();  // waits for the command: its output is complete now
    EXPECT_EQ(readHostFile(directory / "job;$(x)"), "one\r\ntwo\x80");
    // A new job starts the command again. The script's > empties the file first, so only "three"
    // is left; a command kept running across jobs would have left both texts.
    printer.print("three", Ending::None);
    printer.endJob();
    EXPECT_EQ(readHostFile(directory / "job;$(x)"), "three");
}

TEST(Printer, UnsetPrintsThroughLpInUtf8) {
    TemporaryDirectory directory;
    writeScript(directory / "lp", "cat > \"" + (directory / "job") + "\"");
    // Built by hand and not with printerAt, because the printer setting itself has to stay unset
    // for lp to be chosen. The search path then leads to the script of that name.
    HostConfig config;
    config.searchPath = directory.path().string();
    FaultPlan faults;
    Printer printer(config, faults);
    // The bytes above 0x7F are code page 437 characters, and each becomes its Unicode counterpart
    // in UTF-8. CR and LF stay single bytes.
    printer.print("A\x80\xB3\xE1\xFF", Ending::Newline);
    printer.endJob();
    EXPECT_EQ(readHostFile(directory / "job"), "A\u00C7\u2502\u00DF\u00A0\r\n");
}

TEST(Printer, NoPrinterIsNotReady) {
    TemporaryDirectory directory;
    FaultPlan faults;
    HostConfig unset;
    unset.searchPath = directory.path().string();  // no lp there
    // The constructors stand outside errorOf: a printer that cannot be reached is noticed at the
    // first print, not when the object is made. That holds for a missing lp, a missing command and
    // a "|" with no command after it.
    Printer none(unset, faults);
    EXPECT_EQ(errorOf([&] { none.print("x", Ending::Newline); }), 24);
    Printer missingCommand(printerAt("|" + (directory / "no-such-command")), faults);
    EXPECT_EQ(errorOf([&] { missingCommand.print("x", Ending::Newline); }), 24);
    Printer emptyCommand(printerAt("|"), faults);
    EXPECT_EQ(errorOf([&] { emptyCommand.print("x", Ending::Newline); }), 24);
}

TEST(Printer, DeviceThatNobodyReadsIsNotReady) {
    TemporaryDirectory directory;
    // A FIFO without a reader stands in for the device. A plain open for writing would block until
    // a reader came, so the print has to report the error and must not hang here.
    ASSERT_EQ(mkfifo((directory / "lp0").c_str(), 0600), 0);
    FaultPlan faults;
    Printer printer(printerAt(directory / "lp0"), faults);
    EXPECT_EQ(errorOf([&] { printer.print("x", Ending::Newline); }), 24);
}

// errnoValue is what the host call reports, number the error the program sees for it.
struct FailureCase {
    int errnoValue;
    int number;
};

class PrinterFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(PrinterFailure, BecomesItsErrorNumberAndTheRetryPrintsTheSame) {
    TemporaryDirectory directory;
    const HostConfig config = printerAt(directory / "paper");
    FaultPlan faults;
    Printer printer(config, faults);
    printer.print("abc", Ending::None);
    // The last argument makes two writes in a row fail, so both tries below report the error and
    // the third goes through.
    faults.failOn(HostOperation::PrinterWrite, 1, GetParam().errnoValue, 2);
    EXPECT_EQ(errorOf([&] { printer.print(repeat('d', 78), Ending::Newline); }), GetParam().number);
    EXPECT_EQ(errorOf([&] { printer.print(repeat('d', 78), Ending::Newline); }), GetParam().number);
    // A failed print leaves the column as it was. The layout of the retry depends on it: 3 + 78 is
    // 81, so the text needs a line end first. Had the failed tries moved the column or left bytes
    // behind, the file would show extra line ends or a second run of d.
    EXPECT_EQ(printer.column(), 3);
    printer.print(repeat('d', 78), Ending::Newline);
    printer.endJob();
    EXPECT_EQ(readHostFile(directory / "paper"), "abc\r\n" + repeat('d', 78) + "\r\n");
}

// No naming function is given, so the cases are named by their position, 0 to 6, and inserting one
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Errnos, PrinterFailure,
                         testing::Values(FailureCase{EAGAIN, 24}, FailureCase{ENXIO, 24},
                                           FailureCase{ETIMEDOUT, 24}, FailureCase{EPIPE, 25},
                                           FailureCase{EIO, 57}, FailureCase{ENOSPC, 27},
                                           FailureCase{EFBIG, 27}));

TEST(Printer, ADeviceThatDoesNotOpenIsNotReadyAndTheRetryOpensIt) {
    TemporaryDirectory directory;
    const HostConfig config = printerAt(directory / "paper");
    FaultPlan faults;
    Printer printer(config, faults);
    faults.failOn(HostOperation::Open, 1, ENXIO);  // a device nobody reads
    EXPECT_EQ(errorOf([&] { printer.print("abc", Ending::Newline); }), 24);
    // The print failed before anything reached the paper, so the column has not moved. The next
    // print tries the open again, with no other call needed in between.
    EXPECT_EQ(printer.column(), 0);
    printer.print("abc", Ending::Newline);
    printer.endJob();
    EXPECT_EQ(readHostFile(directory / "paper"), "abc\r\n");
}

TEST(Printer, CommandThatFailsIsADeviceFaultAndTheRetryHandsOnTheWholeJobOnce) {
    TemporaryDirectory directory;
    // A spooler that refuses every job until it is ready, like a CUPS queue
    // that rejects jobs; a refused job is not kept anywhere.
    writeScript(directory / "spool", "if [ -e \"" + (directory / "ready") + "\" ]; then cat >> \"" +
                                         (directory / "paper") + "\"; else cat > /dev/null; exit 3; fi");
    FaultPlan faults;
    Printer printer(printerAt("|" + (directory / "spool")), faults);
    // Both prints succeed although the command will refuse the job: it reads its input to the end,
    // and its exit status is known only when endJob waits for it.
    printer.print("page", Ending::Newline);
    printer.print("two", Ending::None);
    EXPECT_EQ(errorOf([&] { printer.endJob(); }), 25);
    EXPECT_EQ(errorOf([&] { printer.endJob(); }), 25);
    writeHostFile(directory / "ready", "");
    // The same call now succeeds without the texts being printed again, so the printer has to keep
    // the job's bytes until a command has accepted them. Each failed endJob leaves them in place
    // for the next.
    EXPECT_EQ(errorOf([&] { printer.endJob(); }), 0);
    EXPECT_EQ(readHostFile(directory / "paper"), "page\r\ntwo");
    // A job that was taken is never handed on again.
    EXPECT_EQ(errorOf([&] { printer.endJob(); }), 0);
    // The column is 3 after "two", so "next" follows on the same line, though it belongs to a new
    // job and a new run of the command.
    printer.print("next", Ending::None);
    printer.endJob();
    EXPECT_EQ(readHostFile(directory / "paper"), "page\r\ntwonext");
}

TEST(Printer, CommandThatWentAwayGetsTheJobFromItsStartAtTheRetriedPrint) {
    TemporaryDirectory directory;
    // Refused at once without reading, as lp does for a queue that rejects jobs.
    writeScript(directory / "spool", "[ -e \"" + (directory / "ready") + "\" ] && exec cat >> \"" +
                                         (directory / "paper") + "\"; exit 1");
    FaultPlan faults;
    Printer printer(printerAt("|" + (directory / "spool")), faults);
    std::string sent;
    int number = 0;
    int line = 0;
    // When the print first fails depends on how soon the command exits and on what the pipe still
    // takes, so the loop prints until an error comes. The limit only keeps the test from running
    // on without one.
    for (; line < 100000 && number == 0; ++line) {
        const std::string text = "line " + std::to_string(line);
        number = errorOf([&] { printer.print(text, Ending::Newline); });
        // Only texts whose print succeeded count as sent; the one that failed is printed again
        // below.
        if (number == 0) sent += text + "\r\n";
    }
    ASSERT_EQ(number, 25);
    writeHostFile(directory / "ready", "");
    const std::string retried = "line " + std::to_string(line - 1);
    // This print starts the command anew and has to give it the earlier texts before its own. The
    // file must hold them all in order, with the failed text once.
    printer.print(retried, Ending::Newline);
    printer.endJob();
    EXPECT_EQ(readHostFile(directory / "paper"), sent + retried + "\r\n");
}

TEST(Printer, CommandThatStopsReadingIsADeviceFaultNotTheEndOfTheProgram) {
    TemporaryDirectory directory;
    // The command ends successfully but reads nothing. Writing to a pipe without a reader raises
    // SIGPIPE, which by default ends the process, so the printer has to turn this into an error
    // number for the test to get past the loop.
    writeScript(directory / "gone", "exit 0");
    FaultPlan faults;
    Printer printer(printerAt("|" + (directory / "gone")), faults);
    int number = 0;
    for (int line = 0; line < 100000 && number == 0; ++line)
        number = errorOf([&] { printer.print(repeat('e', 79), Ending::Newline); });
    EXPECT_EQ(number, 25);
}

TEST(Printer, CommandThatCannotStartIsNotReady) {
    TemporaryDirectory directory;
    writeScript(directory / "spool", "cat > /dev/null");
    FaultPlan faults;
    Printer printer(printerAt("|" + (directory / "spool")), faults);
    // One failed start: the first print reports it, the second starts the command and the job ends
    // normally.
    faults.failOn(HostOperation::Spawn, 1, EAGAIN);
    EXPECT_EQ(errorOf([&] { printer.print("x", Ending::None); }), 24);
    printer.print("x", Ending::None);
    EXPECT_EQ(errorOf([&] { printer.endJob(); }), 0);
}

TEST(Printer, APipeThatCannotBeMadeFailsThePrintAndTheRetryStartsTheCommand) {
    TemporaryDirectory directory;
    writeScript(directory / "spool", "cat >> \"" + (directory / "paper") + "\"");
    FaultPlan faults;
    Printer printer(printerAt("|" + (directory / "spool")), faults);
    // The pipe is needed before the command can run, so this print fails with nothing handed on.
    // The file compared at the end holds "page" once, which shows that the failed try left no copy
    // in the job.
    faults.failOn(HostOperation::Pipe, 1, EMFILE);
    EXPECT_EQ(errorOf([&] { printer.print("page", Ending::Newline); }), 57);
    printer.print("page", Ending::Newline);
    EXPECT_EQ(errorOf([&] { printer.endJob(); }), 0);
    EXPECT_EQ(readHostFile(directory / "paper"), "page\r\n");
}

TEST(Printer, AWriteOfTheStreamThatTheHostRefusesFailsAndTheRetryPrintsTheSame) {
    TemporaryDirectory directory;
    FaultPlan faults;
    Printer printer(printerAt(directory / "paper"), faults);
    printer.print("abc", Ending::None);
    // PrinterFailure makes PrinterWrite fail; this is the separate operation Write. ENOSPC gives
    // 27 by either way, and here too the column stays at 3 for the retry.
    faults.failOn(HostOperation::Write, 1, ENOSPC);
    EXPECT_EQ(errorOf([&] { printer.print(repeat('d', 78), Ending::Newline); }), 27);
    EXPECT_EQ(printer.column(), 3);
    printer.print(repeat('d', 78), Ending::Newline);
    printer.endJob();
    EXPECT_EQ(readHostFile(directory / "paper"), "abc\r\n" + repeat('d', 78) + "\r\n");
}

// What the break key does to a wait: it ends it by throwing.
struct Break {};

// A printer command that takes the bytes of a job and never ends; it writes
// its process number into pid first.
std::string neverEnding(const TemporaryDirectory& directory, const std::string& body) {
    // $$ is the process number of the shell. A body that ends in exec keeps that number for the
    // program it turns into, so pid names the process that has to be gone at the end of a test.
    // The result is a target for printerAt.
    writeScript(directory / "hang", "echo $$ > '" + (directory / "pid") + "'; " + body);
    return "|" + (directory / "hang");
}

TEST(Printer, ACommandThatNeverEndsIsEndedAfterTheTimeOutAndIsNotReady) {
    TemporaryDirectory directory;
    // The command and a program it started itself.
    const std::string command = neverEnding(
        directory, "sleep 100000 & echo $! > '" + (directory / "started") + "'; cat > /dev/null; wait");
    FaultPlan faults;
    int waits = 0;
    // The printer calls this function again and again while it waits. It may throw, as the break
    // key tests do, to leave the wait.
    Printer printer(printerAt(command), faults, [&] { ++waits; });
    printer.print("page", Ending::Newline);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] { printer.endJob(); }), 24);
    const auto took = std::chrono::steady_clock::now() - start;
    // The bounds allow for a time-out of about ten seconds: not given up early, and not much
    // longer for ending the command.
    EXPECT_GE(took, 9500ms);
    EXPECT_LT(took, 14s);
    EXPECT_GT(waits, 100);  // the keyboard was looked at all along
    // A process number of 0 or less would mean that the command never wrote its file, and the
    // checks below would then prove nothing.
    ASSERT_GT(pidIn(directory / "pid"), 0);
    ASSERT_GT(pidIn(directory / "started"), 0);
    EXPECT_FALSE(processRunning(pidIn(directory / "pid")));
    // The script started this program itself, so it is no child of the printer and cannot be
    // waited for in the same way. It gets a second to disappear, while the command must be gone as
    // soon as endJob returns.
    EXPECT_TRUE(endsWithinASecond(pidIn(directory / "started")));
    // The job is over; the column carries over as always.
    EXPECT_EQ(errorOf([&] { printer.endJob(); }), 0);
    EXPECT_EQ(printer.column(), 0);
}

TEST(Printer, TheBreakKeyEndsTheWaitForACommandAndTheCommandWithIt) {
    TemporaryDirectory directory;
    FaultPlan faults;
    int waits = 0;
    Printer printer(printerAt(neverEnding(directory, "cat > /dev/null; exec sleep 100000")), faults, [&] {
        // Throws at the thirtieth call alone, so a later wait, such as one while the printer is
        // destroyed, is not interrupted again.
        if (++waits == 30) throw Break{};
    });
    printer.print("page", Ending::Newline);
    const auto start = std::chrono::steady_clock::now();
    // The exception has to pass through endJob to the caller, and the command must be ended on the
    // way out. Nothing of the job is kept, so the endJob at the end of the test returns 0.
    EXPECT_THROW(printer.endJob(), Break);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ASSERT_GT(pidIn(directory / "pid"), 0);
    EXPECT_FALSE(processRunning(pidIn(directory / "pid")));
    EXPECT_EQ(errorOf([&] { printer.endJob(); }), 0);
}

TEST(Printer, TheBreakKeyWorksWhileThePrinterAcceptsNothingAndItsCloseDoesNotWait) {
    TemporaryDirectory directory;
    FaultPlan faults;
    int waits = 0;
    // Stays -1 if the callback never reaches endJob, which no error number can be confused with.
    int closed = -1;
    std::chrono::steady_clock::duration closing{};
    // As the break key does: all files are closed, then the program ends.
    Printer printer(printerAt(neverEnding(directory, "exec sleep 100000")), faults, [&] {
        if (++waits < 30) return;
        const auto start = std::chrono::steady_clock::now();
        // This endJob runs inside the print that is still waiting, so the printer has to cope with
        // being called again from its own callback. It must give up at once with 24, since a
        // second full wait would hold up the break key.
        closed = errorOf([&] { printer.endJob(); });
        closing = std::chrono::steady_clock::now() - start;
        throw Break{};
    });
    const auto start = std::chrono::steady_clock::now();
    // The command never reads, and 300000 bytes are more than a pipe holds by default, so the
    // print itself has to wait and the callback gets called.
    EXPECT_THROW(printer.print(repeat('p', 300000), Ending::None), Break);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(closed, 24);
    EXPECT_LT(closing, 1s);
    ASSERT_GT(pidIn(directory / "pid"), 0);
    EXPECT_FALSE(processRunning(pidIn(directory / "pid")));
}

// The whole console's, drive C: and the current directory in directory.
HostConfig consoleWithPrinter(const TemporaryDirectory& directory, const std::string& printer) {
    HostConfig config = printerAt(printer);
    config.drives = "C=" + directory.path().string();
    config.currentDirectory = directory.path().string();
    return config;
}

TEST(Printer, TheBreakKeyEndsTheProgramWhileTheConsoleWaitsForThePrinter) {
    TemporaryDirectory directory;
    const HostConfig config =
        consoleWithPrinter(directory, neverEnding(directory, "cat > /dev/null; exec sleep 100000"));
    MemoryBackend backend;
    // The key arrives only after 30 polls of the keyboard, so that the break comes while
    // CloseAllFiles is waiting for the command and not before.
    backend.pressAfterPolls(BreakKey, 30);
    backend.press(" ");
    Console console(backend, config);
    console.PrintToPrinter("page", Ending::Newline);
    const auto start = std::chrono::steady_clock::now();
    // Still -1 afterwards if CloseAllFiles returns without ending the program.
    int status = -1;
    try {
        console.CloseAllFiles();
    } catch (const ProgramEnd& end) {
        status = end.status();
    }
    EXPECT_EQ(status, 130);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    bool broke = false;
    // The row of the message depends on what is on the screen, so all rows are searched; they
    // count from 1.
    for (int row = 1; row <= ScreenRows; ++row) broke = broke || backend.row(row).starts_with("*Break*");
    EXPECT_TRUE(broke);
    ASSERT_GT(pidIn(directory / "pid"), 0);
    EXPECT_FALSE(processRunning(pidIn(directory / "pid")));
}

// What a printer command writes to its standard error, told for the end of
// the program. Each case: a job of jobBytes bytes, ended, and ended again (a
// retry of a refused job); then the printer goes.
struct WordsCase {
    const char* what;
    std::string script;  // the command "spool"; count holds how often it ran
    int jobBytes;
    std::string told;
};

// Starts each line that is told. The name in quotes is the command as the target gives it: "spool"
// here, the full path in tests that configure one.
const std::string Said = "tarsen: the printer command \"spool\" said: ";

class PrinterWords : public testing::TestWithParam<WordsCase> {};

TEST_P(PrinterWords, AreToldForTheEndOncePerDistinctText) {
    TemporaryDirectory directory;
    // Every run first reads the old count into n and then stores n + 1, so a script sees 0 in its
    // first run and 1 in its second. The cd makes count the same file each time.
    writeScript(directory / "spool", "cd '" + directory.path().string() +
                                         "'; n=$(cat count 2>/dev/null || echo 0); echo $((n + 1)) > count\n" +
                                         GetParam().script);
    FaultPlan faults;
    std::string told;
    const auto start = std::chrono::steady_clock::now();
    {
        // The last argument receives the lines to tell, and the empty one before it means that no
        // wait callback is wanted. The block ends the printer's life before told is compared,
        // because text may still be told then.
        Printer printer(printerAt("|spool", directory.path().string() + ":/usr/bin:/bin"), faults, {},
                        [&](std::string_view lines) { told += lines; });
        // The error numbers are ignored, since the cases fail at different calls or not at all: a
        // command that never reads can fail the print, one that exits with 1 after reading fails
        // at endJob.
        errorOf([&] { printer.print(repeat('j', GetParam().jobBytes), Ending::None); });
        errorOf([&] { printer.endJob(); });
        // Runs a refused command once more, which gives "run 0" and "run 1". No "run 2" is
        // expected, so destroying the printer must not hand the job on a third time.
        errorOf([&] { printer.endJob(); });
    }
    EXPECT_EQ(told, GetParam().told);
    // A command that says much is read all along: it never waits for the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// In the case past 4 KiB the command writes 200000 bytes to standard error before it reads any of
// its 300000 byte job. Both pipes fill up, so a printer that did not read the one while writing
// the other would stand still with it. In the case with control characters the carriage return
// goes with the line end, the escape character becomes \x1b and the tab stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterWords,
    testing::Values(
        WordsCase{"a refusal said at every retry is told once",
                  "cat > /dev/null; echo 'lp: Error - No default destination.' >&2; exit 1", 10,
                  Said + "lp: Error - No default destination.\n"},
        WordsCase{"a command that went away at once without reading", "echo 'queue gone' >&2; exit 1",
                  300000, Said + "queue gone\n"},
        WordsCase{"a command that took the job and warned", "cat > /dev/null; echo 'slow queue' >&2", 10,
                  Said + "slow queue\n"},
        WordsCase{"texts that differ are each told", "cat > /dev/null; echo \"run $n refused\" >&2; exit 1",
                  10, Said + "run 0 refused\n" + Said + "run 1 refused\n"},
        WordsCase{"each line is told; blank lines go, control characters are escaped",
                  "cat > /dev/null; printf 'one\\r\\n\\n  \\nt\\033[2Jwo\\tthree\\n' >&2; exit 1", 10,
                  Said + "one\n" + Said + "t\\x1b[2Jwo\tthree\n"},
        WordsCase{"past 4 KiB only the start is kept, and the rest is read all the same",
                  "head -c 200000 /dev/zero | tr '\\0' w >&2; cat > /dev/null", 300000,
                  Said + repeat('w', 4096) + " [...]\n"},
        WordsCase{"a command that says nothing", "cat > /dev/null", 10, ""}),
    [](const testing::TestParamInfo<WordsCase>& words) { return testNameOf(words.param.what); });

TEST(Printer, WhatACommandSaysAsTheBreakKeyEndsItIsToldToo) {
    TemporaryDirectory directory;
    FaultPlan faults;
    // Declared before the printer so that it outlives it: the callback refers to it and may still
    // be called while the printer is destroyed.
    std::string told;
    int waits = 0;
    Printer printer(printerAt(neverEnding(directory, "cat > /dev/null; echo stuck >&2; exec sleep 100000")),
                    faults, [&] {
                        if (++waits == 50) throw Break{};
                    },
                    [&](std::string_view lines) { told += lines; });
    printer.print("page", Ending::Newline);
    EXPECT_THROW(printer.endJob(), Break);
    // Compared while the printer still exists, so the text must have been told by the time the
    // exception left endJob. The fifty waits before the break give the script time to write it.
    EXPECT_EQ(told, "tarsen: the printer command \"" + (directory / "hang") + "\" said: stuck\n");
}

struct LeavingCase {
    const char* what;
    std::string script;  // writes its process number into pid first
    // Empty for a command that never creates the file; readHostFile gives an empty string for it.
    std::string paper;   // what reached the paper file
};

class PrinterLeaving : public testing::TestWithParam<LeavingCase> {};

// The break key, or any other end of the program, during a job.
TEST_P(PrinterLeaving, EndsTheJobWithinAMoment) {
    TemporaryDirectory directory;
    std::string script = GetParam().script;
    // The cases are built before any temporary directory exists, so a script marks the place for
    // the path and the test fills it in. Only the first mark is replaced, and a script without one
    // stays as it is.
    const std::string placeholder = "@PAPER";
    if (const std::size_t at = script.find(placeholder); at != std::string::npos)
        script.replace(at, placeholder.size(), directory / "paper");
    FaultPlan faults;
    const auto start = std::chrono::steady_clock::now();
    {
        Printer printer(printerAt(neverEnding(directory, script)), faults);
        printer.print("page", Ending::Newline);
        // Gives the command a short time to finish and then ends it, where endJob would wait for
        // about ten seconds. It throws nothing here, even for a command that never reads.
        printer.leave();
        EXPECT_EQ(printer.column(), 0);
        EXPECT_EQ(errorOf([&] { printer.endJob(); }), 0);  // nothing is left of the job
    }
    // Covers leave, the endJob after it and the destructor together, so none of them may fall back
    // on the long wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    ASSERT_GT(pidIn(directory / "pid"), 0);
    EXPECT_FALSE(processRunning(pidIn(directory / "pid")));
    EXPECT_EQ(readHostFile(directory / "paper"), GetParam().paper);
}

// The first script needs about 0.2 seconds for its two sleeps and must still get the whole job, so
// leave cannot end a command at once. These names are valid test names already and need no
// testNameOf.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterLeaving,
    testing::Values(LeavingCase{"ACommandThatTakesTheJobFinishesIt", "sleep 0.1; cat > '@PAPER'; sleep 0.1",
                                "page\r\n"},
                    LeavingCase{"ACommandThatNeverEndsIsEnded", "cat > '@PAPER'; exec sleep 100000", "page\r\n"},
                    LeavingCase{"ACommandThatAcceptsNothingIsEnded", "exec sleep 100000", ""}),
    [](const testing::TestParamInfo<LeavingCase>& test) { return std::string(test.param.what); });

TEST(Printer, TheEndOfTheProgramEndsACommandThatNeverEndsWithinAMoment) {
    TemporaryDirectory directory;
    FaultPlan faults;
    const auto start = std::chrono::steady_clock::now();
    {
        // Neither endJob nor leave is called: the destructor alone has to end the open job, and
        // the time is taken after the block so that it counts.
        Printer printer(printerAt(neverEnding(directory, "cat > /dev/null; exec sleep 100000")), faults);
        printer.print("page", Ending::Newline);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    ASSERT_GT(pidIn(directory / "pid"), 0);
    EXPECT_FALSE(processRunning(pidIn(directory / "pid")));
}

TEST(Printer, TheBreakKeyAfterAJobEndsACommandThatNeverEndsAtOnce) {
    TemporaryDirectory directory;
    const HostConfig config = consoleWithPrinter(
        directory, neverEnding(directory, "cat > /dev/null; echo held >&2; exec sleep 100000"));
    MemoryBackend backend;
    // The key is already waiting when the page is printed, but only WaitForKey stands in the try
    // block. A break taken during PrintToPrinter would escape and fail the test.
    backend.press(BreakKey);
    backend.press(" ");
    int status = -1;
    std::chrono::steady_clock::duration leaving{};
    {
        Console console(backend, config);
        console.PrintToPrinter("page", Ending::Newline);
        const auto start = std::chrono::steady_clock::now();
        try {
            console.WaitForKey();
        } catch (const ProgramEnd& end) {
            status = end.status();
        }
        // Measured before the console is destroyed: the break itself has to end the command
        // quickly, without leaving that to the destructor.
        leaving = std::chrono::steady_clock::now() - start;
    }
    EXPECT_EQ(status, 130);
    EXPECT_LT(leaving, 1500ms);
    ASSERT_GT(pidIn(directory / "pid"), 0);
    EXPECT_FALSE(processRunning(pidIn(directory / "pid")));
    // Read after the console is gone. The command's words have to reach the backend even though
    // endJob was never called by the test and the command was ended by force.
    EXPECT_EQ(backend.toldAtEnd(), "tarsen: the printer command \"" + (directory / "hang") + "\" said: held\n");
}

}  // namespace
}  // namespace dos
