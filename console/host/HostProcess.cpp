#include "console/host/HostProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <utility>

extern char** environ;

namespace dos {

namespace {
// The children not reaped yet, where a signal handler finds them: it can reach
// nothing but static storage. A free slot holds 0. This program has at most
// two children at a time (the drop's shell and a printer command).
constexpr std::size_t ChildSlots = 8;
volatile std::sig_atomic_t unreapedChildren[ChildSlots]{};

void remember(pid_t pid) {
    for (volatile std::sig_atomic_t& slot : unreapedChildren) {
        if (slot == 0) {
            slot = pid;
            return;
        }
    }
}

// Once reaped. A handler that runs before this signals a number no other
// process has yet: the host does not give a number out again at once.
void forget(pid_t pid) {
    for (volatile std::sig_atomic_t& slot : unreapedChildren)
        if (slot == pid) slot = 0;
}

bool isExecutableFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// posix_spawn's attribute and file-action objects, released on every way out.
struct SpawnSetup {
    posix_spawnattr_t attributes{};
    posix_spawn_file_actions_t actions{};
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};
}  // namespace

std::optional<std::string> findHostProgram(const std::string& name, const std::string& searchPath) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (isExecutableFile(name)) return name;
        return std::nullopt;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = searchPath.find(':', start);
        std::string directory = searchPath.substr(start, end - start);
        if (directory.empty()) directory = ".";
        const std::string candidate = directory + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
        if (end == std::string::npos) return std::nullopt;
        start = end + 1;
    }
}

ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& arguments,
                           const Options& options) {
    SpawnSetup setup;
    // The child starts clean: whatever this program ignores or blocks is back
    // at its default there.
    sigset_t signals;
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&setup.attributes, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&setup.attributes, &signals);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    if (options.terminal >= 0) {
        // Done in the child before it runs, so it never reads the terminal
        // from the background.
        if (options.takeForeground)
            posix_spawn_file_actions_addtcsetpgrp_np(&setup.actions, options.terminal);
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            posix_spawn_file_actions_adddup2(&setup.actions, options.terminal, stream);
    } else {
        if (options.standardInput >= 0)
            posix_spawn_file_actions_adddup2(&setup.actions, options.standardInput, STDIN_FILENO);
        if (options.silenceOutput)
            posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (options.standardError >= 0)
            posix_spawn_file_actions_adddup2(&setup.actions, options.standardError, STDERR_FILENO);
    }

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // No signal may end this program between the start and the record.
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes,
                                  argv.data(), environ);
    if (error == 0) remember(pid);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (error != 0) throw std::system_error(error, std::generic_category(), path);
    pid_ = pid;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) end();
}

int ChildProcess::wait() {
    if (pid_ <= 0) return 0;
    int status = 0;
    for (;;) {
        if (waitpid(pid_, &status, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            status = 0;  // reaped elsewhere: nothing is known of its end
            break;
        }
        if (!WIFSTOPPED(status)) break;
        kill(-pid_, SIGCONT);
    }
    forget(std::exchange(pid_, -1));
    return status;
}

std::optional<int> ChildProcess::tryWait() {
    if (pid_ <= 0) return 0;
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = waitpid(pid_, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) return std::nullopt;
    if (reaped < 0) status = 0;
    forget(std::exchange(pid_, -1));
    return status;
}

void ChildProcess::end() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    forget(std::exchange(pid_, -1));
}

void endChildrenAtOnce() {
    for (const volatile std::sig_atomic_t& slot : unreapedChildren) {
        const pid_t child = slot;
        if (child <= 0) continue;
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
    }
}

bool exitedSuccessfully(int waitStatus) {
    return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
}

}  // namespace dos
