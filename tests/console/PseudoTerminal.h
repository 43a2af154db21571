#pragma once
// A pseudo-terminal for tests of the terminal back-end.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace dos::test_support {

// The other side answers each cursor position report with answer (nothing
// when it is empty), the keys typedFirst typed just before the first answer,
// and keeps everything the program wrote.
class PseudoTerminal {
public:
    explicit PseudoTerminal(std::string answer = "\x1b[1;1R", std::string typedFirst = "", int rows = 25)
        : answer_(std::move(answer)), typedFirst_(std::move(typedFirst)) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        ::grantpt(master_);
        ::unlockpt(master_);
        path_ = ::ptsname(master_);
        resize(rows, 80);
        // Held open so the terminal keeps its modes between openings.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        ::tcgetattr(slave_, &before_);
        reader_ = std::thread([this] { serve(); });
    }
    ~PseudoTerminal() {
        hangUp();
        ::close(slave_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& path() const { return path_; }
    void resize(int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }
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
    void type(std::string_view bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The other side goes away, as a terminal window closed: the master is
    // closed, and the terminal hangs up (no SIGHUP: it is no one's
    // controlling terminal).
    void hangUp() {
        if (master_ < 0) return;
        stop_ = true;
        reader_.join();
        ::close(master_);
        master_ = -1;
    }
    std::string written() {
        std::lock_guard lock(mutex_);
        return written_;
    }
    // Whether the program wrote this (at or after from), given a moment to
    // arrive: the wait ends as soon as it is there.
    bool wrote(std::string_view bytes, std::size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{5};
        for (;;) {
            const std::string soFar = written();
            if (soFar.size() >= from && soFar.find(bytes, from) != std::string::npos) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds{5});
        }
    }
    // Waits until written() holds everything written to the terminal so far:
    // a marker written from here comes after it, and once the marker has been
    // read, so has all of that. The marker is then taken out again.
    void awaitAllWritten() {
        constexpr std::string_view Marker = "(all written)";
        ASSERT_EQ(::write(slave_, Marker.data(), Marker.size()), static_cast<ssize_t>(Marker.size()));
        ASSERT_TRUE(wrote(Marker));
        std::lock_guard lock(mutex_);
        written_.erase(written_.find(Marker), Marker.size());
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
            // A report split between two reads is found all the same.
            if (written_.find("\x1b[6n", before >= 3 ? before - 3 : 0) != std::string::npos) {
                const std::string reply = std::exchange(typedFirst_, "") + answer_;
                if (!reply.empty()) {
                    EXPECT_EQ(::write(master_, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
                }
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
};

}  // namespace dos::test_support
