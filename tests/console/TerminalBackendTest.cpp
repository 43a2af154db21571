// The terminal back-end on a pseudo-terminal: modes, the start position from
// the cursor report, keys, and the terminal handed back.
#include "console/terminal/TerminalBackend.h"

#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "console/machine/DosError.h"
#include "console/machine/Keys.h"
#include "console/terminal/Terminfo.h"
#include "tests/console/PseudoTerminal.h"

namespace dos {
namespace {

using namespace std::chrono_literals;

// TERM for as long as it lives; the one before is put back after.
class TerminalType {
public:
    // The old value is copied into a string before setenv runs, since the pointer getenv returned
    // may no longer be good once the variable changes.
    explicit TerminalType(const char* type) {
        if (const char* before = std::getenv("TERM")) before_ = before;
        ::setenv("TERM", type, 1);
    }
    // An unset TERM and an empty one are told apart: the first is removed again, the second is set
    // back to "".
    ~TerminalType() {
        if (before_)
            ::setenv("TERM", before_->c_str(), 1);
        else
            ::unsetenv("TERM");
    }
    // A copy would put the old TERM back a second time, perhaps while another object still relies
    // on its own.
    TerminalType(const TerminalType&) = delete;
    TerminalType& operator=(const TerminalType&) = delete;

private:
    // Empty when TERM was not set at all.
    std::optional<std::string> before_;
};

// The back-end reads TERM: these tests speak to an xterm, whatever runs them.
class XtermPseudoTerminal : public test_support::PseudoTerminal {
public:
    using PseudoTerminal::PseudoTerminal;

private:
    // Set as the pseudo-terminal is constructed, so TERM is in place before a test makes its
    // back-end. A TerminalType declared later in a test overrides it and is undone first.
    TerminalType type_{"xterm-256color"};
};

// The inner block matters: the back-end's destructor hands the terminal back, so the modes are
// read once inside the block and once after it.
TEST(TerminalBackend, RawWhileRunningAndHandedBackAfter) {
    XtermPseudoTerminal pty("\x1b[7;1R");
    {
        TerminalBackend backend(pty.path());
        Screen screen;
        // The same position as in the cursor report above, so that screen and terminal agree on
        // where the program's output starts.
        screen.startOverTerminal(7, 1);
        backend.present(screen);
        const termios raw = pty.modes();
        EXPECT_EQ(raw.c_lflag & (ISIG | ICANON | ECHO), 0u);  // Ctrl+C is read as a key
        // Without ICRNL the Enter key stays a carriage return, and without IXON Ctrl+S and Ctrl+Q
        // arrive as input instead of stopping the output.
        EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    }
    const termios after = pty.modes();
    EXPECT_EQ(after.c_lflag, pty.modesBefore().c_lflag);
    EXPECT_EQ(after.c_iflag, pty.modesBefore().c_iflag);
    EXPECT_EQ(after.c_oflag, pty.modesBefore().c_oflag);
    // Colours and cursor handed back too, the rows from the program's cursor
    // on cleared for the shell.
    EXPECT_TRUE(pty.wrote("\x1b[0m\x1b[7;1H\x1b[J"));
    EXPECT_TRUE(pty.wrote("\x1b[?25h"));
}

// The letters arrive along with the answer to the cursor query. The constructor has to pick the
// report out of its input and keep the rest for the first readKeys.
TEST(TerminalBackend, StartsAtTheTerminalsCursorAndKeepsKeysTypedMeanwhile) {
    XtermPseudoTerminal pty("\x1b[7;1R", "ab");
    TerminalBackend backend(pty.path());
    // An assertion that ends the test, because the next line dereferences the optional.
    ASSERT_TRUE(backend.startPosition().has_value());
    EXPECT_EQ(*backend.startPosition(), (ScreenPosition{7, 1}));
    std::deque<Key> keys;
    backend.readKeys(keys, std::chrono::milliseconds{100});
    EXPECT_EQ(keys, (std::deque<Key>{"a", "b"}));
}

// A report of row 25 becomes a start at row 24, and the terminal's text has to move up by the same
// one row. That happens in the first present, not in the constructor.
TEST(TerminalBackend, CursorOnTheLastRowsScrollsTheTerminalUpToRow24) {
    XtermPseudoTerminal pty("\x1b[25;1R");
    TerminalBackend backend(pty.path());
    EXPECT_EQ(*backend.startPosition(), (ScreenPosition{24, 1}));
    Screen screen;
    screen.startOverTerminal(24, 1);
    backend.present(screen);
    // A newline on the last row scrolls the terminal by one, so what stood on row 25 is now on row
    // 24, where the screen begins.
    EXPECT_TRUE(pty.wrote("\x1b[25;1H\n"));
}

// The constructor asks for the cursor position and writes nothing else. With no present in
// between, the destructor must not send its colour reset or clearing either, or it would wipe text
// the program never touched.
TEST(TerminalBackend, EndingBeforeShowingAnythingLeavesTheTerminalAsItWas) {
    XtermPseudoTerminal pty("\x1b[25;1R");
    { TerminalBackend backend(pty.path()); }
    EXPECT_TRUE(pty.wrote("\x1b[6n"));
    // The exact comparison below needs the whole output; a byte still on its way would otherwise
    // go unnoticed.
    pty.awaitAllWritten();
    EXPECT_EQ(pty.written(), "\x1b[6n");
    EXPECT_EQ(pty.modes().c_lflag, pty.modesBefore().c_lflag);
}

// The query gets no answer here, so the constructor has to give up waiting and still supply a
// position.
TEST(TerminalBackend, NoCursorReportMeansRowOne) {
    XtermPseudoTerminal pty("");
    TerminalBackend backend(pty.path());
    EXPECT_EQ(*backend.startPosition(), (ScreenPosition{1, 1}));
}

// The late report must be swallowed whole. If its bytes were decoded one by one, an Escape and
// stray characters would stand in the queue before the x.
TEST(TerminalBackend, ACursorReportAfterItsTimeOutIsNoKey) {
    XtermPseudoTerminal pty("");
    TerminalBackend backend(pty.path());
    std::deque<Key> keys;
    pty.type("\x1b[1;5Rx");
    backend.readKeys(keys, std::chrono::milliseconds{200});
    EXPECT_EQ(keys, (std::deque<Key>{"x"}));
}

TEST(TerminalBackend, KeysDecodedAndEscAfterItsWait) {
    XtermPseudoTerminal pty("\x1b[3;1R");
    TerminalBackend backend(pty.path());
    std::deque<Key> keys;
    // The three bytes of the arrow key become one key, and byte 3, which is Ctrl+C in raw mode,
    // becomes the break key.
    pty.type("\x1b[A\x03");
    backend.readKeys(keys, std::chrono::milliseconds{200});
    EXPECT_EQ(keys, (std::deque<Key>{keys::Up, BreakKey}));

    keys.clear();
    // A lone escape byte may also be the start of a longer sequence, so it counts as the Escape
    // key once EscapeWait has passed with nothing after it.
    pty.type("\x1b");
    const auto start = std::chrono::steady_clock::now();
    // Short waits are repeated because a call may return while the escape is still undecided; the
    // limit of one second keeps a failure from hanging the test.
    while (keys.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds{1})
        backend.readKeys(keys, std::chrono::milliseconds{15});
    EXPECT_EQ(keys, (std::deque<Key>{keys::Escape}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, InputDecoder::EscapeWait);
}

TEST(TerminalBackend, SuspendHandsTheTerminalOverAndResumeRepaintsAll) {
    XtermPseudoTerminal pty("\x1b[1;1R");
    TerminalBackend backend(pty.path());
    Screen screen;
    screen.clear();
    screen.print("main menu", Ending::None);
    backend.present(screen);
    ASSERT_TRUE(pty.wrote("main menu"));

    backend.suspend();
    EXPECT_EQ(pty.modes().c_lflag, pty.modesBefore().c_lflag);  // the shell's own modes
    EXPECT_TRUE(pty.wrote("\x1b[0m"));
    // Marks the end of the output so far. The first "main menu" lies before it, so the searches
    // below can be met by the repaint alone.
    const std::size_t before = pty.written().size();
    backend.resume(screen);
    EXPECT_EQ(pty.modes().c_lflag & (ISIG | ICANON), 0u);
    EXPECT_TRUE(pty.wrote("main menu", before));
    const std::string after = pty.written().substr(before);
    EXPECT_NE(after.find("\x1b[H\x1b[2J"), std::string::npos) << "cleared";
    EXPECT_NE(after.find("main menu"), std::string::npos) << "painted again";
}

// The first path opens but is no terminal, the second cannot be opened; both end in the same
// exception.
TEST(TerminalBackend, NoTerminalIsReported) {
    EXPECT_THROW(TerminalBackend("/dev/null"), NoTerminal);
    EXPECT_THROW(TerminalBackend("/nonexistent/tty"), NoTerminal);
}

TEST(TerminalBackend, WhileTheNoticeStandsKeysAreDroppedButTheBreakKey) {
    // 24 rows are one too few for the screen, so the notice stands from the start.
    XtermPseudoTerminal pty("\x1b[1;1R", "", 24);
    TerminalBackend backend(pty.path());
    EXPECT_FALSE(backend.screenVisible());
    std::deque<Key> keys;
    // The 1, the x and the arrow key are discarded, while Ctrl+C still gets through, so the user
    // can leave a terminal that is too small.
    pty.type("1x\x1b[A\x03");
    const auto start = std::chrono::steady_clock::now();
    while (keys.empty() && std::chrono::steady_clock::now() - start < 1s) backend.readKeys(keys, 100ms);
    EXPECT_EQ(keys, (std::deque<Key>{BreakKey}));

    // The kernel signals a new size to the terminal's foreground process group, which need not
    // include this test, so the signal is raised by hand.
    pty.resize(25, 80);
    ::raise(SIGWINCH);
    keys.clear();
    // This key must be kept: readKeys has to take in the new size before it decides whether keys
    // are dropped.
    pty.type("1");
    backend.readKeys(keys, 1s);
    EXPECT_EQ(keys, (std::deque<Key>{"1"}));
    EXPECT_TRUE(backend.screenVisible());
}

TEST(TerminalBackend, ALongWaitEndsAsSoonAsAKeyOrASignalComes) {
    XtermPseudoTerminal pty("\x1b[1;1R");
    TerminalBackend backend(pty.path());
    std::deque<Key> keys;
    // Runs the given action on a second thread while this one waits in readKeys, and returns how
    // long the wait took. The time is taken before the join, so the other thread's ending is not
    // counted.
    auto timed = [&](auto&& during) {
        std::thread other(during);
        const auto start = std::chrono::steady_clock::now();
        backend.readKeys(keys, 5s);
        const auto took = std::chrono::steady_clock::now() - start;
        other.join();
        return took;
    };
    // The key comes after 100 ms; a result under one second shows that the wait did not run its
    // full five.
    EXPECT_LT(timed([&] {
                  std::this_thread::sleep_for(100ms);
                  pty.type("k");
              }),
              1s);
    EXPECT_EQ(keys, (std::deque<Key>{"k"}));

    keys.clear();
    // Taken here because inside the lambda pthread_self would name the other thread, and the
    // signal has to reach the one that waits.
    const pthread_t waiting = ::pthread_self();
    EXPECT_LT(timed([&] {
                  std::this_thread::sleep_for(100ms);
                  ::pthread_kill(waiting, SIGWINCH);
              }),
              1s);
    // The signal ends the wait without putting anything in the queue.
    EXPECT_TRUE(keys.empty());
}

TEST(TerminalBackend, ATerminalThatWentAwayEndsEveryWaitForKeysAsAHangUp) {
    // Its reads give end-of-file and its poll says POLLHUP; no SIGHUP comes.
    struct Case {
        const char* when;
        std::chrono::milliseconds maxWait;
        std::chrono::milliseconds closedAfter;  // into the wait; negative: before it
    };
    for (const Case& c : {Case{"a poll that returns at once", 0ms, -1ms}, Case{"before a long wait", 5s, -1ms},
                          Case{"during a long wait", 5s, 100ms}}) {
        XtermPseudoTerminal pty("\x1b[1;1R");
        TerminalBackend backend(pty.path());
        if (c.closedAfter < 0ms) pty.hangUp();
        // The thread is started in all three cases, so that the join below needs no condition;
        // where the terminal is already gone it returns at once.
        std::thread closing([&] {
            if (c.closedAfter < 0ms) return;
            std::this_thread::sleep_for(c.closedAfter);
            pty.hangUp();
        });
        std::deque<Key> keys;
        const auto start = std::chrono::steady_clock::now();
        // Stays empty if readKeys returns normally, which then fails the comparison below.
        std::optional<int> status;
        try {
            backend.readKeys(keys, c.maxWait);
        } catch (const ProgramEnd& end) {
            status = end.status();
        }
        const auto took = std::chrono::steady_clock::now() - start;
        closing.join();
        // The shell's way of giving the status of a program ended by a signal: 128 plus the
        // signal's number.
        EXPECT_EQ(status, 128 + SIGHUP) << c.when;
        // The limit is 499 ms for a terminal closed beforehand and 600 ms for one closed during
        // the wait, far below the five seconds asked for.
        EXPECT_LT(took, c.closedAfter + 500ms) << c.when;
        EXPECT_TRUE(keys.empty()) << c.when;
    }
}

TEST(TerminalBackend, ATerminalThatCannotMoveItsCursorIsRefusedBeforeAByteIsWritten) {
    XtermPseudoTerminal pty("\x1b[1;1R");
    // Declared after the pseudo-terminal, so it replaces the xterm type and is undone before it.
    const TerminalType dumb("dumb");
    try {
        TerminalBackend backend(pty.path());
        ADD_FAILURE() << "accepted";
    } catch (const NoTerminal& refused) {
        EXPECT_STREQ(refused.what(), "this terminal (TERM=dumb) cannot move its cursor, so the screen cannot be drawn");
    }
    pty.awaitAllWritten();
    // Not even the cursor query may be sent, so TERM has to be judged before the terminal is
    // spoken to.
    EXPECT_EQ(pty.written(), "");
    EXPECT_EQ(pty.modes().c_lflag, pty.modesBefore().c_lflag);
}

TEST(TerminalBackend, TerminfoSaysWhatTheTerminalCanShow) {
    XtermPseudoTerminal pty("");
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    struct Case {
        const char* type;
        bool cursorAddressing;
        int colours;
        std::string clearToEnd;
        std::string scrollRows;  // what the scroll region of rows 1-24 is set with
    };
    // An unknown type is not refused: it is taken for an ANSI terminal with 8 colours. The type
    // "dumb" is known, and lacks cursor addressing and a scroll region.
    for (const Case& c : {Case{"vt100", true, 0, "\x1b[J", "\x1b[1;24r"},
                          Case{"xterm-256color", true, 256, "\x1b[J", "\x1b[1;24r"},
                          Case{"dumb", false, 0, "\x1b[J", ""},
                          Case{"no-such-terminal", true, 8, "\x1b[J", "\x1b[1;24r"}}) {
        const TerminalType type(c.type);
        const TerminalDescription description = describeTerminal(fd, true);
        EXPECT_EQ(description.cursorAddressing, c.cursorAddressing) << c.type;
        EXPECT_EQ(description.features.colours, c.colours) << c.type;
        EXPECT_EQ(description.features.clearToEnd, c.clearToEnd) << c.type;
        const std::string& region = description.features.scrollRegion;
        // Rows are passed counted from 0, so 0 and 23 come out as 1 and 24. An empty region is not
        // expanded.
        EXPECT_EQ(region.empty() ? "" : withParameters(region, 0, 23), c.scrollRows) << c.type;
        if (c.cursorAddressing) {
            EXPECT_TRUE(description.features.bold) << c.type;
            EXPECT_TRUE(description.features.blink) << c.type;
            EXPECT_EQ(description.features.cursorLeft, "\b") << c.type;
        }
    }
    ::close(fd);
}

}  // namespace
}  // namespace dos
