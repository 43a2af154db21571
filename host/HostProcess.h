#pragma once
// Host programs: finding one on the search path, starting it without any
// shell in between, waiting for it and ending it, ending every child at once
// when the program ends by a signal, and ending everything descended from this
// program as a hang-up of its terminal would.

#include <sys/types.h>

#include <chrono>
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
    // Waits as wait() does, unless the terminal open at the descriptor goes
    // away first (it hangs up, or its other side is closed): then none, and
    // the child still runs. Nothing is read from the terminal, and the wait
    // sleeps until one of the two comes; a stop wakes it only while SIGCHLD
    // is caught.
    std::optional<int> waitUnlessHungUp(int terminal);
    // Ends the child and its group at once (SIGKILL) and reaps it.
    void end();

private:
    pid_t pid_ = -1;
};

// For a signal handler at a sudden end of the program: SIGKILL to the group
// of every child not reaped yet. Async-signal-safe; it reaps nothing.
void endChildrenAtOnce();

// Keeps the processes descended from this one its own while it lives: an
// orphan among them (a shell's job once the shell has ended) becomes this
// process's child, not init's, so hangUpDescendants still finds it and
// reapAdoptedChildren reaps it. The host's setting before is restored after.
class OrphansAdopted {
public:
    OrphansAdopted();
    ~OrphansAdopted();
    OrphansAdopted(const OrphansAdopted&) = delete;
    OrphansAdopted& operator=(const OrphansAdopted&) = delete;

private:
    int before_ = 0;
};

// How long the processes hung up get before SIGKILL.
constexpr std::chrono::milliseconds HangUpGrace{500};

// Every process descended from this one gets what a hang-up of its terminal
// gives it, SIGHUP and SIGCONT; what still runs after HangUpGrace gets
// SIGKILL, and so does whatever those start meanwhile. Returns once none of
// them runs (or a second after the SIGKILL, for one that cannot be ended),
// having reaped those that are this process's children, but a child a
// ChildProcess owns: its owner reaps it. Async-signal-safe.
void hangUpDescendants();

// Reaps the children that have ended and that no ChildProcess owns: the
// orphans adopted. Never waits. Async-signal-safe, for SIGCHLD.
void reapAdoptedChildren();

// True for a wait status of a normal exit with status 0.
bool exitedSuccessfully(int waitStatus);

}  // namespace dos
