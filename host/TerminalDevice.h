#pragma once
// The terminal device itself: opening it, its modes (raw while the program
// runs, the user's own restored), reading, writing and its size.

#include <termios.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dos {

// There is no terminal to run on (no controlling terminal, or not a terminal,
// or one whose description cannot serve).
class NoTerminal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The status a program ends with when its terminal is gone, as a shell
// shows the end of one that a hang-up ended.
constexpr int HungUpStatus = 128 + SIGHUP;

// The terminal's rows and columns, as its driver knows them.
struct WindowSize {
    int rows = 0;
    int columns = 0;
};

class TerminalDevice {
public:
    // Throws NoTerminal when the device cannot be opened or is no terminal.
    explicit TerminalDevice(const std::string& path);
    ~TerminalDevice();
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    int fd() const { return fd_; }
    const termios& normalModes() const { return normal_; }
    const termios& rawModes() const { return raw_; }

    // Raw: every byte is read as it comes, Ctrl+C and Ctrl+Z included; no
    // echo, no output processing.
    void enterRawMode();
    void restoreModes();

    // False when the terminal is gone.
    bool write(std::string_view bytes);

    // Interrupted: a signal came before input or the time-out. HungUp: the
    // terminal is gone (POLLHUP or POLLERR), whether or not SIGHUP came.
    enum class Wait { Input, Timeout, Interrupted, HungUp };
    Wait waitForInput(std::chrono::milliseconds timeout);
    // What has arrived, without waiting; none when the terminal is gone
    // (hung up, end-of-file, a failed read).
    std::optional<std::string> readAvailable();

    // None when the driver does not know it.
    std::optional<WindowSize> size() const;

private:
    int fd_ = -1;
    termios normal_{};
    termios raw_{};
};

}  // namespace dos
