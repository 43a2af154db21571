#include "host/HostProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <system_error>
#include <utility>

#include "host/ProcessTree.h"
#include "host/UniqueFd.h"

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

bool owned(pid_t pid) {
    for (const volatile std::sig_atomic_t& slot : unreapedChildren)
        if (slot == pid) return true;
    return false;
}

// How long hangUpDescendants waits for what it sent SIGKILL to, and how often
// it looks.
constexpr long KillWaitMilliseconds = 1000;
constexpr timespec LookAgain{0, 10 * 1000 * 1000};

long millisecondsSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Reaps the ended children among them that no ChildProcess owns; true when
// none of them runs any more.
bool noneRunsAfterReaping(const Descendants& descendants) {
    const pid_t self = ::getpid();
    bool running = false;
    for (const Descendants::Process& process : descendants) {
        if (!process.ended)
            running = true;
        else if (process.parent == self && !owned(process.pid))
            ::waitpid(process.pid, nullptr, WNOHANG);
    }
    return !running;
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

std::optional<int> ChildProcess::waitUnlessHungUp(int terminal) {
    if (pid_ <= 0) return 0;
    // SIGCHLD is held but while the wait sleeps: one that comes between a
    // look and the sleep still ends the sleep.
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &childSignal, &previous);
    sigset_t asleep = previous;
    sigdelset(&asleep, SIGCHLD);
    // Readable once the child has ended, SIGCHLD caught or not. (Called by
    // syscall: glibc 2.36 declares pidfd_open without C linkage for C++.)
    const UniqueFd ended(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
    std::optional<int> result;
    for (;;) {
        int status = 0;
        const pid_t reaped = waitpid(pid_, &status, WNOHANG | WUNTRACED);
        if (reaped == pid_ && WIFSTOPPED(status)) {
            kill(-pid_, SIGCONT);
            continue;
        }
        if (reaped == pid_ || (reaped < 0 && errno != EINTR)) {
            result = reaped == pid_ ? status : 0;
            forget(std::exchange(pid_, -1));
            break;
        }
        pollfd watched[2] = {{terminal, 0, 0}, {ended.get(), POLLIN, 0}};
        const int ready = ppoll(watched, ended ? 2 : 1, nullptr, &asleep);
        if (ready > 0 && (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL))) break;
        if (ready < 0 && errno != EINTR) {
            // The host cannot watch the terminal now: the child alone is waited for.
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            return wait();
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

void endChildrenAtOnce() {
    for (const volatile std::sig_atomic_t& slot : unreapedChildren) {
        const pid_t child = slot;
        if (child <= 0) continue;
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
    }
}

OrphansAdopted::OrphansAdopted() {
    prctl(PR_GET_CHILD_SUBREAPER, &before_);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

OrphansAdopted::~OrphansAdopted() { prctl(PR_SET_CHILD_SUBREAPER, before_); }

void hangUpDescendants() {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Each gets the hang-up once (a shell that handles it acts on it once);
    // one started meanwhile gets it as it is found.
    pid_t hungUp[Descendants::Capacity];
    std::size_t hungUpCount = 0;
    for (;;) {
        const Descendants descendants;
        if (noneRunsAfterReaping(descendants)) return;
        if (millisecondsSince(start) >= HangUpGrace.count()) break;
        for (const Descendants::Process& process : descendants) {
            if (process.ended || hungUpCount == Descendants::Capacity) continue;
            bool already = false;
            for (std::size_t i = 0; i < hungUpCount && !already; ++i) already = hungUp[i] == process.pid;
            if (already) continue;
            hungUp[hungUpCount++] = process.pid;
            kill(process.pid, SIGHUP);
            kill(process.pid, SIGCONT);
        }
        nanosleep(&LookAgain, nullptr);
    }
    while (millisecondsSince(start) < HangUpGrace.count() + KillWaitMilliseconds) {
        for (const Descendants::Process& process : Descendants())
            if (!process.ended) kill(process.pid, SIGKILL);
        nanosleep(&LookAgain, nullptr);
        if (noneRunsAfterReaping(Descendants())) return;
    }
}

void reapAdoptedChildren() { noneRunsAfterReaping(Descendants()); }

bool exitedSuccessfully(int waitStatus) {
    return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
}

}  // namespace dos
