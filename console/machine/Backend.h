#pragma once
// What the console needs from the machine it runs on: somewhere to show the
// screen, a source of keys and a clock. The terminal back-end serves a real
// terminal; the memory back-end serves tests.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/machine/Keys.h"
#include "console/machine/Screen.h"
#include "console/machine/Text.h"
#include "host/HostProcess.h"

namespace dos {

using Clock = std::chrono::system_clock;

class Backend {
public:
    virtual ~Backend() = default;

    // Shows the screen as it now is (cells, cursor, border).
    virtual void present(const Screen& screen) = 0;

    // Appends the keys that have arrived to the queue. When none are waiting it
    // may wait up to maxWait for one, and returns early when a signal comes
    // (the screen may have to be shown anew); the memory back-end never waits.
    virtual void readKeys(std::deque<Key>& queue, std::chrono::milliseconds maxWait) = 0;

    virtual void beep() = 0;

    // Hands the terminal to another program in its normal modes, and takes it
    // back again, repainting everything.
    virtual void suspend() = 0;
    virtual void resume(const Screen& screen) = 0;
    // While suspended: starts a host program that has the terminal until it
    // ends (as its standard input, output and error, in its foreground), and
    // that a signal ending this program ends too. A back-end without a
    // terminal gives it this process's own streams. Throws std::system_error
    // when it cannot start.
    virtual ChildProcess startOnTerminal(const std::string& path,
                                         const std::vector<std::string>& arguments) {
        return ChildProcess(path, arguments, ChildProcess::Options{});
    }
    // Waits for a program started on the terminal to end; its wait status. A
    // terminal that goes away meanwhile ends this program as a hang-up
    // (ProgramEnd 129), whatever that program does; it still runs then. A
    // back-end without a terminal waits for the program alone.
    virtual int awaitOnTerminal(ChildProcess& program) { return program.wait(); }

    // Lines for the user to read once the screen is gone (what a printer
    // command said): the terminal back-end writes them to standard error after
    // it has handed the terminal back, on every way out, an end by a signal
    // too. A back-end with nobody to tell drops them.
    virtual void tellAtEnd(std::string_view /*lines*/) {}

    virtual Clock::time_point now() = 0;

    // Where the screen's cursor starts. A back-end that shows the screen over
    // what its terminal already holds gives the terminal's cursor, and until
    // the first clear the cells not drawn yet keep what the terminal shows.
    // None: a blank screen with the cursor at (1, 1).
    virtual std::optional<ScreenPosition> startPosition() const { return std::nullopt; }

    // Whether the screen can be seen now: a terminal too small for it shows a
    // notice instead.
    virtual bool screenVisible() const { return true; }
};

}  // namespace dos
