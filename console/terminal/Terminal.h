#pragma once
// The terminal device itself: opening it, its modes (raw while the program
// runs, the user's own restored), reading, writing, its size and the cursor
// position report.

#include <termios.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/machine/Backend.h"
#include "console/terminal/TerminalRenderer.h"

namespace dos {

// There is no terminal to run on (no controlling terminal, or not a terminal,
// or one whose description cannot serve).
class NoTerminal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

    TerminalSize size() const;

    // Asks the terminal where its cursor is (ESC [ 6 n). Other bytes that
    // arrive meanwhile were typed: they are added to typed.
    std::optional<ScreenPosition> askCursorPosition(std::chrono::milliseconds timeout,
                                                    std::string& typed);

private:
    int fd_ = -1;
    termios normal_{};
    termios raw_{};
};

// The cursor position report "ESC [ row ; column R" in bytes: where it stands
// and how long it is.
struct CursorReport {
    ScreenPosition position;
    std::size_t at = 0;
    std::size_t length = 0;
};
std::optional<CursorReport> findCursorReport(std::string_view bytes);

}  // namespace dos
