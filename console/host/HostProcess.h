#pragma once
// Host programs: finding one on the search path, starting it without any
// shell in between, waiting for it and ending it, and ending every child at
// once when the program ends by a signal.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace dos {

// The host path of a program: a name holding a slash is taken as it is, any
// other is looked for along searchPath (directories separated by ':'). Only an
// executable regular file counts.
std::optional<std::string> findHostProgram(const std::string& name, const std::string& searchPath);

// A started child process. It leads a process group of its own, so that
// ending it ends whatever it started in its group too. A child still running
// when the object goes is ended and reaped: none is ever left behind or a
// zombie. Until it is reaped, endChildrenAtOnce knows it.
class ChildProcess {
public:
    struct Options {
        int standardInput = -1;      // a descriptor for the child's fd 0; -1 inherits ours
        bool silenceOutput = false;  // fd 1 to /dev/null instead of ours
        int standardError = -1;      // a descriptor for fd 2; -1 inherits ours
        int terminal = -1;           // a terminal for fd 0, 1 and 2, overriding the two above
        bool takeForeground = false; // the child's group becomes the terminal's foreground
    };

    // Starts the program at path with the arguments (argv[0] first), every
    // signal at its default and none blocked. Throws std::system_error with
    // the host's errno when it cannot be started.
    ChildProcess(const std::string& path, const std::vector<std::string>& arguments,
                 const Options& options);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for the child to end; its wait status (as waitpid gives it). A
    // child stopped meanwhile is continued: nobody else would, and this
    // program would wait for it for ever.
    int wait();
    // The wait status once the child has ended; none while it still runs.
    // Never waits.
    std::optional<int> tryWait();
    // Ends the child and its group at once (SIGKILL) and reaps it.
    void end();

private:
    pid_t pid_ = -1;
};

// For a signal handler at a sudden end of the program: SIGKILL to the group
// of every child not reaped yet. Async-signal-safe; it reaps nothing.
void endChildrenAtOnce();

// True for a wait status of a normal exit with status 0.
bool exitedSuccessfully(int waitStatus);

}  // namespace dos
