#pragma once
// The command interpreter. An empty command is the drop: the user's own shell
// runs interactively on the terminal until they leave it. Any other command
// line is served in-process by our own small DOS interpreter, which knows DIR
// and ERASE/DEL with DOS patterns and the redirections ">" and ">>"; no text
// of a command line ever reaches a host shell. ERASE deletes only the files
// its pattern matches: a name that leads to a directory deletes nothing, and
// it never asks.

#include "console/machine/Text.h"

namespace dos {

class DosFileSystem;
class FaultPlan;
class Printer;
class ScreenSession;
struct HostConfig;

class CommandInterpreter {
public:
    // What the interpreter works with: the screen its commands print on and
    // whose terminal the drop lends, the drives, the printer, the host's
    // configuration (the drop's shell) and the fault plan.
    struct Parts {
        ScreenSession& session;
        DosFileSystem& files;
        Printer& printer;
        const HostConfig& config;
        FaultPlan& faults;
    };

    explicit CommandInterpreter(const Parts& parts);

    // Runs the command line (at most 124 characters, else IllegalFunctionCall).
    // The drop fails with IllegalFunctionCall when the shell cannot be started,
    // OutOfMemory when memory is short. What a
    // command writes goes to the screen at the cursor, or where it is
    // redirected; a failure to create or write the redirected file throws
    // that file's error.
    void run(const Text& commandLine);

private:
    void runLine(const Text& commandLine);

    Parts parts_;
};

}  // namespace dos
