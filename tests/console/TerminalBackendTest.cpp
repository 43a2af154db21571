// The terminal back-end on a pseudo-terminal: modes, the start position from
// the cursor report, keys, and the terminal handed back.
#include "console/TerminalBackend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "console/Keys.h"

namespace dos {
namespace {

// A pseudo-terminal whose other side answers the cursor position report (if
// told to) and keeps everything the program wrote.
class PseudoTerminal {
public:
    explicit PseudoTerminal(std::string answer, std::string typedFirst = "")
        : answer_(std::move(answer)), typedFirst_(std::move(typedFirst)) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        ::grantpt(master_);
        ::unlockpt(master_);
        path_ = ::ptsname(master_);
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        ::ioctl(master_, TIOCSWINSZ, &size);
        // Held open so the terminal keeps its modes between openings.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        ::tcgetattr(slave_, &before_);
        reader_ = std::thread([this] { serve(); });
    }
    ~PseudoTerminal() {
        stop_ = true;
        reader_.join();
        ::close(slave_);
        ::close(master_);
    }

    const std::string& path() const { return path_; }
    termios modes() const {
        termios now{};
        ::tcgetattr(slave_, &now);
        return now;
    }
    const termios& modesBefore() const { return before_; }
    void type(std::string_view bytes) { ::write(master_, bytes.data(), bytes.size()); }
    std::string written() {
        std::lock_guard lock(mutex_);
        return written_;
    }
    // Whether the program wrote this, given a moment to arrive.
    bool wrote(std::string_view bytes) {
        for (int i = 0; i < 100; ++i) {
            if (written().find(bytes) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds{5});
        }
        return false;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) continue;
            std::lock_guard lock(mutex_);
            written_.append(buffer, static_cast<std::size_t>(got));
            if (!answered_ && written_.find("\x1b[6n") != std::string::npos) {
                answered_ = true;
                const std::string reply = typedFirst_ + answer_;
                if (!reply.empty()) ::write(master_, reply.data(), reply.size());
            }
        }
    }

    std::string answer_;
    std::string typedFirst_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    termios before_{};
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string written_;
    bool answered_ = false;
};

TEST(TerminalBackend, RawWhileRunningAndHandedBackAfter) {
    PseudoTerminal pty("\x1b[7;1R");
    {
        TerminalBackend backend(pty.path());
        Screen screen;
        screen.startOverTerminal(7, 1);
        backend.present(screen);
        const termios raw = pty.modes();
        EXPECT_EQ(raw.c_lflag & (ISIG | ICANON | ECHO), 0u);  // Ctrl+C is read as a key
        EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    }
    const termios after = pty.modes();
    EXPECT_EQ(after.c_lflag, pty.modesBefore().c_lflag);
    EXPECT_EQ(after.c_iflag, pty.modesBefore().c_iflag);
    EXPECT_EQ(after.c_oflag, pty.modesBefore().c_oflag);
    // Colours and cursor handed back too, the cursor where the program's was.
    EXPECT_TRUE(pty.wrote("\x1b[0m"));
    EXPECT_TRUE(pty.wrote("\x1b[7;1H"));
}

TEST(TerminalBackend, StartsAtTheTerminalsCursorAndKeepsKeysTypedMeanwhile) {
    PseudoTerminal pty("\x1b[7;1R", "ab");
    TerminalBackend backend(pty.path());
    ASSERT_TRUE(backend.startPosition().has_value());
    EXPECT_EQ(*backend.startPosition(), (ScreenPosition{7, 1}));
    std::deque<Key> keys;
    backend.readKeys(keys, std::chrono::milliseconds{100});
    EXPECT_EQ(keys, (std::deque<Key>{"a", "b"}));
}

TEST(TerminalBackend, CursorOnTheLastRowsScrollsTheTerminalUpToRow24) {
    PseudoTerminal pty("\x1b[25;1R");
    TerminalBackend backend(pty.path());
    EXPECT_EQ(*backend.startPosition(), (ScreenPosition{24, 1}));
    Screen screen;
    screen.startOverTerminal(24, 1);
    backend.present(screen);
    EXPECT_TRUE(pty.wrote("\x1b[25;1H\n"));
}

TEST(TerminalBackend, EndingBeforeShowingAnythingLeavesTheTerminalAsItWas) {
    PseudoTerminal pty("\x1b[25;1R");
    { TerminalBackend backend(pty.path()); }
    EXPECT_TRUE(pty.wrote("\x1b[6n"));
    std::this_thread::sleep_for(std::chrono::milliseconds{50});
    EXPECT_EQ(pty.written(), "\x1b[6n");
    EXPECT_EQ(pty.modes().c_lflag, pty.modesBefore().c_lflag);
}

TEST(TerminalBackend, NoCursorReportMeansRowOne) {
    PseudoTerminal pty("");
    TerminalBackend backend(pty.path());
    EXPECT_EQ(*backend.startPosition(), (ScreenPosition{1, 1}));
}

TEST(TerminalBackend, ACursorReportAfterItsTimeOutIsNoKey) {
    PseudoTerminal pty("");
    TerminalBackend backend(pty.path());
    std::deque<Key> keys;
    pty.type("\x1b[1;5Rx");
    backend.readKeys(keys, std::chrono::milliseconds{200});
    EXPECT_EQ(keys, (std::deque<Key>{"x"}));
}

TEST(TerminalBackend, KeysDecodedAndEscAfterItsWait) {
    PseudoTerminal pty("\x1b[3;1R");
    TerminalBackend backend(pty.path());
    std::deque<Key> keys;
    pty.type("\x1b[A\x03");
    backend.readKeys(keys, std::chrono::milliseconds{200});
    EXPECT_EQ(keys, (std::deque<Key>{keys::Up, BreakKey}));

    keys.clear();
    pty.type("\x1b");
    const auto start = std::chrono::steady_clock::now();
    while (keys.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds{1})
        backend.readKeys(keys, std::chrono::milliseconds{15});
    EXPECT_EQ(keys, (std::deque<Key>{keys::Escape}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, InputDecoder::EscapeWait);
}

TEST(TerminalBackend, SuspendHandsTheTerminalOverAndResumeRepaintsAll) {
    PseudoTerminal pty("\x1b[1;1R");
    TerminalBackend backend(pty.path());
    Screen screen;
    screen.clear();
    screen.print("main menu", Ending::None);
    backend.present(screen);
    ASSERT_TRUE(pty.wrote("main menu"));

    backend.suspend();
    EXPECT_EQ(pty.modes().c_lflag, pty.modesBefore().c_lflag);  // the shell's own modes
    EXPECT_TRUE(pty.wrote("\x1b[0m"));
    const std::size_t before = pty.written().size();
    backend.resume(screen);
    EXPECT_EQ(pty.modes().c_lflag & (ISIG | ICANON), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    const std::string after = pty.written().substr(before);
    EXPECT_NE(after.find("\x1b[H\x1b[2J"), std::string::npos) << "cleared";
    EXPECT_NE(after.find("main menu"), std::string::npos) << "painted again";
}

TEST(TerminalBackend, NoTerminalIsReported) {
    EXPECT_THROW(TerminalBackend("/dev/null"), NoTerminal);
    EXPECT_THROW(TerminalBackend("/nonexistent/tty"), NoTerminal);
}

}  // namespace
}  // namespace dos
