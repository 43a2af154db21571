#pragma once
// Host programs: finding one on the search path, starting it without any
// shell in between, and waiting for it.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace dos {

// The host path of a program: a name holding a slash is taken as it is, any
// other is looked for along searchPath (directories separated by ':'). Only an
// executable regular file counts.
std::optional<std::string> findHostProgram(const std::string& name, const std::string& searchPath);

// A started child process. It is waited for at the latest when the object
// goes, so no child is ever left a zombie.
class ChildProcess {
public:
    struct Options {
        int standardInput = -1;      // a descriptor for the child's fd 0; -1 inherits ours
        bool silenceOutput = false;  // fd 1 and 2 to /dev/null instead of ours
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

    // Waits for the child to end; its wait status (as waitpid gives it).
    int wait();

private:
    pid_t pid_ = -1;
};

// True for a wait status of a normal exit with status 0.
bool exitedSuccessfully(int waitStatus);

}  // namespace dos
