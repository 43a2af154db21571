#pragma once
// The terminal's signal side while the program runs. Every signal whose
// default action ends the process first hands the terminal back (modes,
// colours, cursor), then takes its normal course, so the exit status is the
// signal's. SIGTSTP does the same and takes the terminal again on SIGCONT;
// SIGWINCH is noted; SIGXFSZ is ignored, so a file that grows past the size
// limit fails its write like a full disk. While another program has the
// terminal (the drop to the shell), the guard knows it: SIGINT and SIGQUIT are
// left to that program, as system(3) does, and a signal that ends this program
// ends that program first, with the job it gave the terminal to, then every
// other child at once, and then everything descended from this program as a
// hang-up would (its orphans are adopted, so a job the shell left is found
// too; those that end are reaped on SIGCHLD). Lines kept for the end are
// written to standard error after the terminal is handed back, at a sudden
// end too.
// Everything the handlers do is async-signal-safe. One guard at a time.

#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/HostProcess.h"

namespace dos {

class SignalGuard {
public:
    SignalGuard(int fd, const termios& normal, const termios& raw);
    ~SignalGuard();
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    // The bytes that hand the terminal back at a sudden end (colours, cursor).
    void setLeaveSequence(std::string_view bytes);

    // While suspended another program has the terminal in its normal modes:
    // Ctrl+C, Ctrl+\ and Ctrl+Z are its own, and a sudden end restores the
    // modes but writes nothing over what that program showed. Ending the
    // suspension takes back the terminal's foreground if a child had it, so
    // it comes before the modes are set again (from the background, setting
    // them would stop this program).
    void setSuspended(bool suspended);

    // While suspended: starts a program with the terminal as its standard
    // input, output and error, its process group in the terminal's foreground
    // when this program holds that. A signal that ends this program passes to
    // it first (SIGTERM and SIGHUP as they are, any other as the SIGHUP of a
    // terminal that goes away), and to the job that then has the terminal's
    // foreground in a group of its own (a shell's command); what has not ended
    // after a short wait gets SIGHUP, then SIGKILL, and the terminal is
    // restored after it.
    // Throws std::system_error when it cannot start.
    ChildProcess startOnTerminal(const std::string& path, const std::vector<std::string>& arguments);

    // Lines to write to standard error at the end of the program. A few KiB
    // are kept; what does not fit is left out, and the end says so.
    void keepForEnd(std::string_view lines);
    // Writes the lines kept so far, once: the end of the program has come.
    void tellKept();

    // True once after the terminal changed size.
    bool takeResized();
    // True once after the program was stopped and continued.
    bool takeContinued();

private:
    OrphansAdopted orphans_;
};

}  // namespace dos
