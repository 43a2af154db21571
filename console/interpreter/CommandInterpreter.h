#pragma once
// The command interpreter. An empty command is the drop: the user's own shell
// runs interactively on the terminal until they leave it. Any other command
// line is served in-process by our own small DOS interpreter, which knows DIR
// and ERASE/DEL with DOS patterns and the redirections ">" and ">>"; no text
// of a command line ever reaches a host shell. ERASE deletes only the files
// its pattern matches: a name that leads to a directory deletes nothing, and
// it never asks.

#include <string>

#include "console/machine/Text.h"

namespace dos {

class Console;

class CommandInterpreter {
public:
    explicit CommandInterpreter(Console& console);

    // Runs the command line (at most 124 characters, else IllegalFunctionCall).
    // The drop fails with IllegalFunctionCall when the shell cannot be started,
    // OutOfMemory when memory is short. What a
    // command writes goes to the screen at the cursor, or where it is
    // redirected; a failure to create or write the redirected file throws
    // that file's error.
    void run(const Text& commandLine);

    // The host program the drop runs: COMSPEC when it names a host program,
    // else SHELL when that does, else /bin/sh.
    std::string shellProgram() const;

private:
    void runShell();
    void runLine(const Text& commandLine);

    Console& console_;
};

}  // namespace dos
