// The terminal's signal side on a pseudo-terminal: every signal that ends the
// program hands the terminal back and ends it with that signal; a file past
// the size limit is a full disk; the drop's shell gets the terminal and goes
// before the program when a signal ends it.
#include "host/SignalGuard.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/machine/DosError.h"
#include "console/terminal/TerminalBackend.h"
#include "tests/console/PseudoTerminal.h"
#include "tests/support/DriveConfig.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/HostFiles.h"
#include "tests/support/Processes.h"

namespace dos {
namespace {

using test_support::PseudoTerminal;
using test_support::errorOf;
using test_support::TemporaryDirectory;
using test_support::pidIn;
using test_support::processRunning;
using test_support::readHostFile;
using test_support::runForked;
using test_support::writeScript;

// A forked program: a known terminal type, and no core files from the
// signals that would leave one.
void prepareChild() {
    ::setenv("TERM", "xterm-256color", 1);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

HostConfig driveAt(const TemporaryDirectory& root) {
    HostConfig config = test_support::driveConfigAt(root.path());
    config.searchPath = "/usr/bin:/bin";
    return config;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string signalName(int signal) {
    if (const char* name = ::sigabbrev_np(signal)) return name;
    return "RT" + std::to_string(signal);
}

class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, HandsTheTerminalBackAndEndsTheProgramWithThatSignal) {
    PseudoTerminal pty;
    const int signal = GetParam();
    const int status = runForked([&] {
        prepareChild();
        TerminalBackend backend(pty.path());
        Screen screen;
        screen.clear();
        screen.print("main menu", Ending::None);
        backend.present(screen);
        ::raise(signal);
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(pty.modesAsBefore());
    // The screen hid the cursor; the hand-back shows it again.
    ASSERT_TRUE(pty.wrote("main menu"));
    ASSERT_TRUE(pty.wrote("\x1b[?25h"));
    const std::string written = pty.written();
    const std::size_t hidden = written.rfind("\x1b[?25l");
    const std::size_t shown = written.rfind("\x1b[?25h");
    ASSERT_NE(hidden, std::string::npos);
    ASSERT_NE(shown, std::string::npos);
    EXPECT_GT(shown, hidden);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE,
                                           SIGILL, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                                           SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGIO,
                                           SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX),
                         [](const testing::TestParamInfo<int>& test) { return signalName(test.param); });

TEST(SignalGuard, AFileThatGrowsPastTheSizeLimitIsAFullDisk) {
    PseudoTerminal pty;
    TemporaryDirectory root;
    const int status = runForked([&] {
        prepareChild();
        TerminalBackend backend(pty.path());
        Console console(backend, driveAt(root));
        const rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        try {
            console.OpenFile("BIG.LST", 2, FileMode::Output);
            for (int line = 0; line < 200; ++line)
                console.WriteFileText(2, std::string(78, 'x'), Ending::Newline);
            console.CloseFile(2);
        } catch (const DosError& error) {
            return error.number();
        }
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 61);
}

// The drop's shell, through the console, on a pseudo-terminal.
class Drop : public testing::Test {
protected:
    Drop() {
        config = driveAt(root);
        config.comspec = root / "shell";
    }

    PseudoTerminal pty;
    TemporaryDirectory root;
    HostConfig config;
};

TEST_F(Drop, TheShellGetsTheTerminalWhateverTheProgramsOwnStreamsAreAndGivesItBack) {
    const std::string marker = root / "seen";
    writeScript(config.comspec.value(),
                "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
                "printf '%s\\n' \"$in\" \"$out\" \"$err\" > '" + marker + "'\n"
                "echo $$ >> '" + marker + "'\n"
                // The process group, and the terminal's foreground group.
                "cut -d' ' -f5,8 /proc/$$/stat >> '" + marker + "'");
    const int status = runForked(
        [&] {
            prepareChild();
            const int nothing = ::open("/dev/null", O_RDWR);
            for (int stream : {0, 1, 2}) ::dup2(nothing, stream);
            TerminalBackend backend(pty.path());
            Console console(backend, config);
            console.RunCommand("");
            // The terminal's foreground is this program's again.
            return pty.foreground() == ::getpgrp() ? 0 : 1;
        },
        pty.path());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the foreground did not come back";
    const std::vector<std::string> seen = linesOf(readHostFile(marker));
    ASSERT_EQ(seen.size(), 5u) << readHostFile(marker);
    for (int stream : {0, 1, 2}) EXPECT_EQ(seen[stream], pty.path()) << "fd " << stream;
    // The shell leads its own group, and that group has the terminal.
    EXPECT_EQ(seen[4], seen[3] + " " + seen[3]);
}

TEST_F(Drop, InterruptsDuringTheDropGoToTheShellNotToTheProgram) {
    const std::string marker = root / "done";
    writeScript(config.comspec.value(),
                "kill -INT $PPID; kill -QUIT $PPID; sleep 0.1; echo alive > \"" + marker + "\"");
    TerminalBackend backend(pty.path());
    Console console(backend, config);
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    console.RunCommand("");
    EXPECT_EQ(readHostFile(marker), "alive\n");
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);  // the program's own handling is back
}

struct EndDuringDrop {
    const char* what;
    int signal;             // sent to the program while the shell runs
    std::string traps;      // the shell's own handling
    std::string shellSaw;   // what its traps wrote
};

// The program, leading a session with the pseudo-terminal as its terminal,
// drops to the shell; its wait status.
int dropInASessionOfItsOwn(PseudoTerminal& pty, const HostConfig& config) {
    return runForked(
        [&] {
            prepareChild();
            TerminalBackend backend(pty.path());
            Console console(backend, config);
            console.RunCommand("");
            return 0;
        },
        pty.path());
}

class SignalDuringDrop : public testing::TestWithParam<EndDuringDrop> {};

TEST_P(SignalDuringDrop, EndsTheShellFirstThenRestoresTheTerminal) {
    PseudoTerminal pty;
    TemporaryDirectory root;
    HostConfig config = driveAt(root);
    config.comspec = root / "shell";
    const std::string marker = root / "saw";
    const std::string pidFile = root / "pid";
    // The shell's traps upset the terminal's modes before it goes: they are
    // the user's own again afterwards all the same.
    std::string traps = GetParam().traps;
    for (const char* name : {"TERM", "HUP"}) {
        const std::string placeholder = std::string("@") + name;
        const std::size_t at = traps.find(placeholder);
        if (at != std::string::npos)
            traps.replace(at, placeholder.size(),
                          std::string("stty raw -echo; echo ") + name + " >> '" + marker + "'; exit 0");
    }
    writeScript(config.comspec.value(), traps + "\necho $$ > '" + pidFile +
                                            "'\nkill -" + signalName(GetParam().signal) +
                                            " $PPID\nwhile :; do sleep 0.05; done");
    const auto start = std::chrono::steady_clock::now();
    const int status = dropInASessionOfItsOwn(pty, config);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    EXPECT_EQ(readHostFile(marker), GetParam().shellSaw);
    const pid_t shell = pidIn(pidFile);
    ASSERT_GT(shell, 0);
    EXPECT_FALSE(processRunning(shell));
    EXPECT_TRUE(pty.modesAsBefore());
    EXPECT_LT(took, std::chrono::seconds{4});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalDuringDrop,
    testing::Values(
        EndDuringDrop{"TermPassesOn", SIGTERM, "trap '@TERM' TERM; trap '@HUP' HUP", "TERM\n"},
        EndDuringDrop{"HupPassesOn", SIGHUP, "trap '@TERM' TERM; trap '@HUP' HUP", "HUP\n"},
        EndDuringDrop{"AnInteractiveShellIgnoringTermGetsHup", SIGTERM, "trap '' TERM; trap '@HUP' HUP",
                      "HUP\n"},
        EndDuringDrop{"OtherSignalsAreTheHupOfATerminalGoing", SIGUSR1, "trap '@HUP' HUP", "HUP\n"},
        EndDuringDrop{"AShellIgnoringBothIsKilled", SIGTERM, "trap '' TERM HUP", ""}),
    [](const testing::TestParamInfo<EndDuringDrop>& test) { return std::string(test.param.what); });

struct GoneDuringDrop {
    const char* what;
    std::string shellAfterItsJob;  // what the shell does once its job runs
};

class TerminalGoneDuringDrop : public testing::TestWithParam<GoneDuringDrop> {};

// The program has the terminal without being its session's leader, so no
// SIGHUP comes when the terminal goes: only the terminal tells.
TEST_P(TerminalGoneDuringDrop, EndsTheProgramWith129AndEverythingTheShellStarted) {
    PseudoTerminal pty;
    TemporaryDirectory root;
    HostConfig config = driveAt(root);
    config.comspec = root / "shell";
    const std::string shellPid = root / "shell.pid";
    const std::string jobPid = root / "job.pid";
    const std::string saw = root / "saw";
    // The job leads a session of its own, as far from the shell's group as a
    // job can be, and notes each hang-up it gets.
    writeScript(config.comspec.value(),
                "setsid sh -c \"trap 'echo HUP >> " + saw + "; exit 0' HUP; while :; do sleep 0.05; done\" &\n"
                "echo $! > '" + jobPid + "'\necho $$ > '" + shellPid + "'\n" + GetParam().shellAfterItsJob);
    const pid_t program = ::fork();
    if (program == 0) {
        prepareChild();
        // The test's own copy of the terminal's other side would keep it there.
        ::close_range(3, ~0U, 0);
        int status = 99;
        try {
            TerminalBackend backend(pty.path());
            Console console(backend, config);
            console.RunCommand("");
            status = 0;
        } catch (const ProgramEnd& end) {
            status = end.status();
        }
        ::_exit(status);
    }
    for (int i = 0; i < 500 && pidIn(shellPid) == 0; ++i) ::usleep(10'000);
    const pid_t shell = pidIn(shellPid);
    const pid_t job = pidIn(jobPid);
    ASSERT_GT(shell, 0);
    pty.hangUp();
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1000 && (ended = ::waitpid(program, &status, WNOHANG)) == 0; ++i) ::usleep(10'000);
    const bool stillRunning = ended == 0;
    for (const pid_t left : {program, -shell, job})  // the shell with its group
        if (stillRunning) ::kill(left, SIGKILL);
    if (stillRunning) ::waitpid(program, &status, 0);
    ASSERT_FALSE(stillRunning) << "still running 10 s after the terminal went away";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 129);
    EXPECT_TRUE(test_support::endsWithinASecond(job)) << "the shell's job left running";
    EXPECT_TRUE(test_support::endsWithinASecond(shell));
    if (processRunning(job)) ::kill(job, SIGKILL);
    EXPECT_EQ(readHostFile(saw), "HUP\n");  // hung up, once, before anything harder
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalGoneDuringDrop,
    testing::Values(
        // Ends as its reads of the terminal fail, and the terminal is found
        // gone as it is taken back.
        GoneDuringDrop{"TheShellReadingItEnds", "read line"},
        // Nothing of the shell's notices: the program's watch on the terminal does.
        GoneDuringDrop{"ACommandThatNeverReadsItRuns", "sleep 100000"},
        GoneDuringDrop{"AShellDeafToTheHangUpRuns", "trap '' HUP; while :; do sleep 0.05; done"}),
    [](const testing::TestParamInfo<GoneDuringDrop>& test) { return std::string(test.param.what); });

TEST(SignalGuard, AJobTheShellLeavesBecomesTheProgramsChildAndIsReapedWhenItEnds) {
    PseudoTerminal pty;
    TemporaryDirectory root;
    HostConfig config = driveAt(root);
    config.comspec = root / "shell";
    const std::string fifo = root / "fifo";
    const std::string jobPid = root / "job.pid";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeScript(config.comspec.value(), "cat '" + fifo + "' > /dev/null &\necho $! > '" + jobPid + "'");
    const int status = runForked([&] {
        prepareChild();
        TerminalBackend backend(pty.path());
        Console console(backend, config);
        console.RunCommand("");
        const pid_t job = pidIn(jobPid);
        std::ifstream stat("/proc/" + std::to_string(job) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent != ::getpid()) return 1;
        // The job ends once its pipe is written and closed.
        ::close(::open(fifo.c_str(), O_WRONLY));
        for (int i = 0; i < 500 && ::kill(job, 0) == 0; ++i) ::usleep(10'000);
        return ::kill(job, 0) < 0 && errno == ESRCH ? 0 : 2;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 1 ? "not adopted" : "not reaped");
}

TEST(SignalGuard, LinesKeptForTheEndFollowTheHandBackAndWhatDoesNotFitIsLeftOut) {
    PseudoTerminal pty;
    TemporaryDirectory root;
    const std::string told = root / "told";
    const int status = runForked([&] {
        prepareChild();
        ::dup2(::open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        TerminalBackend backend(pty.path());
        for (char c = 'a'; c <= 'z'; ++c) backend.tellAtEnd(std::string(999, c) + "\n");
        return ::lseek(STDERR_FILENO, 0, SEEK_CUR) == 0 ? 0 : 1;  // nothing before the end
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string kept;
    for (char c = 'a'; c < 'a' + 16; ++c) kept += std::string(999, c) + "\n";
    EXPECT_EQ(readHostFile(told), kept + "tarsen: further messages were left out\n");
}

// A printer command that refuses its first job with a word on its standard
// error, then holds every job it gets, taking nothing.
class PrinterAtTheEnd : public testing::Test {
protected:
    PrinterAtTheEnd() {
        config = driveAt(root);
        writeScript(root / "spool", "cd '" + root.path().string() + "'\n"
                                    "if [ -e refused ]; then echo $$ > pid; exec sleep 100000; fi\n"
                                    "touch refused; cat > /dev/null; echo 'lp: Error - No default destination.' >&2; exit 1");
        config.printer = "|" + (root / "spool");
    }

    // In a program whose standard error is the terminal as well: a refused
    // job, then a job the command holds, then end.
    int runTheProgram(const std::function<void()>& end) {
        return runForked([&] {
            prepareChild();
            ::dup2(::open(pty.path().c_str(), O_WRONLY), STDERR_FILENO);
            TerminalBackend backend(pty.path());
            Console console(backend, config);
            console.PrintText("main menu", Ending::None);
            console.PrintToPrinter("page", Ending::Newline);
            if (errorOf([&] { console.CloseAllFiles(); }) != 25) return 1;
            console.PrintToPrinter("page", Ending::Newline);
            console.present();
            for (int i = 0; i < 500 && pidIn(root / "pid") == 0; ++i) ::usleep(10'000);
            end();
            return 0;
        });
    }

    // Said once, after the terminal was handed back (the cursor shown again).
    void expectTheWordsOnceAfterTheHandBack() {
        pty.awaitAllWritten();
        const std::string written = pty.written();
        const std::string line = "tarsen: the printer command \"" + (root / "spool") +
                                 "\" said: lp: Error - No default destination.\r\n";
        const std::size_t said = written.find(line);
        ASSERT_NE(said, std::string::npos) << written;
        EXPECT_EQ(written.find(line, said + 1), std::string::npos) << "said twice";
        EXPECT_GT(said, written.rfind("\x1b[?25h"));
        EXPECT_TRUE(pty.modesAsBefore());
    }

    PseudoTerminal pty;
    TemporaryDirectory root;
    HostConfig config;
};

TEST_F(PrinterAtTheEnd, AnOrderlyEndEndsTheCommandAndTellsWhatItSaid) {
    const int status = runTheProgram([] {});
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_GT(pidIn(root / "pid"), 0);
    EXPECT_FALSE(processRunning(pidIn(root / "pid")));
    expectTheWordsOnceAfterTheHandBack();
}

class PrinterAtASignal : public PrinterAtTheEnd, public testing::WithParamInterface<int> {};

TEST_P(PrinterAtASignal, EndsTheCommandHoldingAJobAndTellsWhatItSaid) {
    const int signal = GetParam();
    const int status = runTheProgram([&] { ::raise(signal); });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    ASSERT_GT(pidIn(root / "pid"), 0);
    EXPECT_TRUE(test_support::endsWithinASecond(pidIn(root / "pid")));
    expectTheWordsOnceAfterTheHandBack();
}

INSTANTIATE_TEST_SUITE_P(Signals, PrinterAtASignal, testing::Values(SIGTERM, SIGHUP, SIGINT, SIGUSR1),
                         [](const testing::TestParamInfo<int>& test) { return signalName(test.param); });

TEST(SignalGuard, AJobTheShellGaveTheTerminalToEndsWithTheShell) {
    // A shell with job control gives its command a process group of its own
    // and the terminal's foreground; a signal that ends the program reaches it
    // there, and a job deaf to it is killed.
    for (const std::string jobTraps : {"", "trap '' TERM HUP; "}) {
        PseudoTerminal pty;
        TemporaryDirectory root;
        HostConfig config = driveAt(root);
        config.comspec = root / "shell";
        const std::string jobPid = root / "job";
        const std::string jobStat = root / "jobstat";
        writeScript(config.comspec.value(),
                    "trap '' TERM\n"  // as an interactive shell does
                    "set -m\n"
                    "TARSEN=$PPID sh -c \"" + jobTraps + "echo \\$\\$ > '" + jobPid + "'; "
                    "cut -d' ' -f5,8 /proc/\\$\\$/stat > '" + jobStat + "'; "
                    "kill -TERM \\$TARSEN; exec sleep 100000\"");
        const auto start = std::chrono::steady_clock::now();
        const int status = dropInASessionOfItsOwn(pty, config);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(WIFSIGNALED(status)) << jobTraps << "status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM) << jobTraps;
        const pid_t job = pidIn(jobPid);
        ASSERT_GT(job, 0) << jobTraps;
        // Its own group, holding the terminal's foreground.
        EXPECT_EQ(readHostFile(jobStat), std::to_string(job) + " " + std::to_string(job) + "\n") << jobTraps;
        EXPECT_FALSE(processRunning(job)) << jobTraps << "left running";
        EXPECT_TRUE(pty.modesAsBefore()) << jobTraps;
        EXPECT_LT(took, std::chrono::seconds{4}) << jobTraps;
        if (processRunning(job)) ::kill(job, SIGKILL);
    }
}

}  // namespace
}  // namespace dos
