#pragma once
// The terminal's signal side while the program runs: a signal that ends the
// program (SIGTERM, SIGHUP, SIGINT, SIGQUIT, a crash) first hands the terminal
// back (modes, colours, cursor), then takes its normal course; SIGTSTP does
// the same and takes the terminal again on SIGCONT; SIGWINCH is noted.
// Everything the handlers do is async-signal-safe. One guard at a time.

#include <termios.h>

#include <string_view>

namespace dos {

class SignalGuard {
public:
    SignalGuard(int fd, const termios& normal, const termios& raw);
    ~SignalGuard();
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    // The bytes that hand the terminal back at a sudden end (colours, cursor).
    void setLeaveSequence(std::string_view bytes);
    // While another program has the terminal, Ctrl+C, Ctrl+\ and Ctrl+Z are its own.
    void setSuspended(bool suspended);

    // True once after the terminal changed size.
    bool takeResized();
    // True once after the program was stopped and continued.
    bool takeContinued();
};

}  // namespace dos
