#pragma once
// A pseudo-terminal for tests of the terminal back-end.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace dos::test_support {

// The other side answers the cursor position report (row 1, column 1) and
// keeps everything the program wrote.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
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
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& path() const { return path_; }
    termios modes() const {
        termios now{};
        ::tcgetattr(slave_, &now);
        return now;
    }
    const termios& modesBefore() const { return before_; }
    bool modesAsBefore() const {
        const termios now = modes();
        return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag &&
               now.c_oflag == before_.c_oflag && now.c_cflag == before_.c_cflag;
    }
    // The foreground process group.
    pid_t foreground() const { return ::tcgetpgrp(master_); }
    void type(std::string_view bytes) { ::write(master_, bytes.data(), bytes.size()); }
    std::string written() {
        std::lock_guard lock(mutex_);
        return written_;
    }
    // Whether the program wrote this, given a moment to arrive.
    bool wrote(std::string_view bytes) {
        for (int i = 0; i < 200; ++i) {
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
            const std::size_t before = written_.size();
            written_.append(buffer, static_cast<std::size_t>(got));
            if (written_.find("\x1b[6n", before >= 3 ? before - 3 : 0) != std::string::npos)
                ::write(master_, "\x1b[1;1R", 6);
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    termios before_{};
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string written_;
};

}  // namespace dos::test_support
