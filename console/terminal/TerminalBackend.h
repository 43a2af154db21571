#pragma once
// The back-end for a real terminal: the screen drawn by the renderer, keys
// read in raw mode and decoded, the terminal handed back on every way out.
// As DOS did, it uses no alternate screen and does not clear at start: the
// program's first output appears at the terminal's cursor, and when it ends
// its last screen stays down to the cursor, the rows below cleared for the
// shell. While the terminal is too small for the screen, keys are dropped,
// all but the break key. The lines told for the end follow on standard error.
// A terminal that goes away (end-of-file, POLLHUP, a failed write, while
// another program has it too) ends the program with status 129, the
// terminal left as it is and everything the program started hung up.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "console/machine/Backend.h"
#include "console/terminal/InputDecoder.h"
#include "host/SignalGuard.h"
#include "console/terminal/Terminal.h"
#include "console/terminal/TerminalRenderer.h"
#include "console/terminal/Terminfo.h"

namespace dos {

class TerminalBackend final : public Backend {
public:
    // Opens the controlling terminal, whatever standard input and output are;
    // tests and measurements may name another terminal device.
    explicit TerminalBackend(const std::string& device = "/dev/tty");
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void present(const Screen& screen) override;
    void readKeys(std::deque<Key>& queue, std::chrono::milliseconds maxWait) override;
    void beep() override;
    void suspend() override;
    void resume(const Screen& screen) override;
    ChildProcess startOnTerminal(const std::string& path,
                                 const std::vector<std::string>& arguments) override {
        return guard_->startOnTerminal(path, arguments);
    }
    int awaitOnTerminal(ChildProcess& program) override;
    void tellAtEnd(std::string_view lines) override { guard_->keepForEnd(lines); }
    Clock::time_point now() override { return Clock::now(); }
    std::optional<ScreenPosition> startPosition() const override { return start_; }
    bool screenVisible() const override { return renderer_.screenFits(); }

    // How long the terminal may take to report its cursor at start.
    static constexpr std::chrono::milliseconds CursorReportWait{200};

private:
    // The terminal has gone: the program ends as on a hang-up.
    [[noreturn]] void hungUp();
    void takeSignals();
    void write(std::string_view bytes);
    // Keeps the bytes that hand the terminal back, for the program's cursor
    // now, where every way out finds them: the end of the program, the drop
    // to another program, and the signal guard at a sudden end or a stop.
    void updateHandBack(ScreenPosition cursor);
    void dropLateCursorReport();

    TerminalDevice tty_;
    bool utf8_;
    TerminalDescription description_;
    InputDecoder decoder_;
    TerminalRenderer renderer_;
    std::unique_ptr<SignalGuard> guard_;
    std::string pending_;      // bytes of a key sequence not yet complete
    std::string startScroll_;  // brings the terminal's cursor up to row 24 at the first showing
    std::chrono::steady_clock::time_point lastByte_{};
    ScreenPosition start_;
    std::string handBack_;  // empty until the screen was first shown
    bool suspended_ = false;
    bool gone_ = false;
    // The start-up cursor query timed out: its answer may still come, and is
    // no key (it would read as Ctrl+F3 with the cursor on row 1).
    bool cursorReportDue_ = false;
};

}  // namespace dos
