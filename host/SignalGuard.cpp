#include "host/SignalGuard.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace dos {

namespace {

// The signals whose default action ends the process, the real-time ones
// (SIGRTMIN to SIGRTMAX) apart. SIGKILL cannot be caught; SIGXFSZ is ignored.
constexpr int EndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
    SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM,
    SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int OtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGXFSZ, SIGCHLD};
constexpr std::size_t LeaveCapacity = 256;
constexpr std::size_t EndLinesCapacity = 16384;
constexpr std::string_view EndLinesCut = "tarsen: further messages were left out\n";
// How long a child that has the terminal gets to end after each signal.
constexpr long ChildEndWaitMilliseconds = 500;

template <class Each>
void forEachEndingSignal(Each each) {
    for (int signal : EndingSignals) each(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

// A signal handler can reach nothing but static storage, so the one guard's
// state lives here. The leave sequence has two slots: the main flow fills the
// one not in use, then switches, so a handler never sees half a sequence.
struct GuardState {
    bool installed = false;
    int fd = -1;
    termios normal{};
    termios raw{};
    char leave[2][LeaveCapacity]{};
    std::size_t leaveLength[2]{};
    volatile std::sig_atomic_t leaveSlot = 0;
    volatile std::sig_atomic_t suspended = 0;
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;
    // The child that has the terminal (0: none), and whether its group was
    // given the terminal's foreground.
    volatile std::sig_atomic_t child = 0;
    volatile std::sig_atomic_t gaveForeground = 0;
    // The lines for standard error at the end: bytes are added only past
    // endLinesLength, which moves on after them, so a handler never sees half
    // a line.
    char endLines[EndLinesCapacity]{};
    volatile std::sig_atomic_t endLinesLength = 0;
    volatile std::sig_atomic_t endLinesCut = 0;
    struct sigaction previous[NSIG]{};
};
GuardState state;

// Blocks the given signals for as long as it lives.
class SignalsBlocked {
public:
    explicit SignalsBlocked(const sigset_t& signals) { ::sigprocmask(SIG_BLOCK, &signals, &previous_); }
    ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_{};
};

sigset_t endingSignalSet() {
    sigset_t signals;
    sigemptyset(&signals);
    forEachEndingSignal([&](int signal) { sigaddset(&signals, signal); });
    return signals;
}

// A program in the background may set the terminal's foreground only with
// SIGTTOU blocked.
void takeForegroundBack() {
    if (!state.gaveForeground) return;
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &ttou, &previous);
    ::tcsetpgrp(state.fd, ::getpgrp());
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    state.gaveForeground = 0;
}

long millisecondsSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// The group that has the terminal's foreground while the child has the
// terminal, when it is not the child's own: a job the child's shell started in
// a group of its own. None (-1) when this program did not give the terminal
// away, so a group that is not of ours is never signalled.
pid_t foregroundJob(pid_t child) {
    if (!state.gaveForeground) return -1;
    const pid_t group = ::tcgetpgrp(state.fd);
    return group > 0 && group != child && group != ::getpgrp() ? group : -1;
}

// The group gets the signal; a stopped one is continued, so that it can act
// on it.
void signalGroup(pid_t group, int signal) {
    ::kill(-group, signal);
    if (signal != SIGKILL) ::kill(-group, SIGCONT);
}

// True once the child has ended (and is reaped) and the job's group holds no
// process, false when either is still there after the wait. Notes each end
// as it comes: childEnded, and job -1.
bool bothEndWithin(pid_t child, bool& childEnded, pid_t& job, long milliseconds) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (!childEnded) {
            const pid_t reaped = ::waitpid(child, nullptr, WNOHANG);
            childEnded = reaped == child || (reaped < 0 && errno != EINTR);
        }
        if (job > 0 && ::kill(-job, 0) < 0 && errno == ESRCH) job = -1;
        if (childEnded && job < 0) return true;
        if (millisecondsSince(start) >= milliseconds) return false;
        const timespec slice{0, 10 * 1000 * 1000};
        ::nanosleep(&slice, nullptr);
    }
}

// The child that has the terminal goes before this program does, and so does
// the job that has the terminal's foreground. The child's group gets the
// signal (a shell's foreground command with it, when the shell gave it no
// group of its own); each step waits a moment for both to end.
void endChild(int signal) {
    const pid_t child = static_cast<pid_t>(state.child);
    state.child = 0;
    pid_t job = foregroundJob(child);
    bool childEnded = false;
    const int first = signal == SIGTERM || signal == SIGHUP ? signal : SIGHUP;
    int steps[3];
    int count = 0;
    steps[count++] = first;
    if (first != SIGHUP) steps[count++] = SIGHUP;
    steps[count++] = SIGKILL;
    for (int i = 0; i < count; ++i) {
        if (!childEnded) signalGroup(child, steps[i]);
        if (job > 0) signalGroup(job, steps[i]);
        if (bothEndWithin(child, childEnded, job, ChildEndWaitMilliseconds)) return;
    }
}

void writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) continue;
            return;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

void handBack() {
    const int slot = state.leaveSlot;
    if (!state.suspended) writeAll(state.fd, state.leave[slot], state.leaveLength[slot]);
    takeForegroundBack();
    ::tcsetattr(state.fd, TCSANOW, &state.normal);
}

// The lines kept so far, taken so that no second end writes them again.
struct EndLines {
    std::size_t length = 0;
    bool cut = false;
};

EndLines takeEndLines() {
    const EndLines taken{static_cast<std::size_t>(state.endLinesLength), state.endLinesCut != 0};
    state.endLinesLength = 0;
    state.endLinesCut = 0;
    return taken;
}

void tell(const EndLines& lines) {
    writeAll(STDERR_FILENO, state.endLines, lines.length);
    if (lines.cut) writeAll(STDERR_FILENO, EndLinesCut.data(), EndLinesCut.size());
}

void setDefault(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

extern "C" void onEndingSignal(int signal) {
    if (state.suspended && (signal == SIGINT || signal == SIGQUIT)) return;  // the other program's
    const int savedErrno = errno;
    if (state.child > 0) endChild(signal);
    endChildrenAtOnce();
    hangUpDescendants();
    handBack();
    tell(takeEndLines());
    setDefault(signal);
    // Blocked while this handler runs: it takes its normal course on return
    // (a fault re-executed does the same).
    ::raise(signal);
    errno = savedErrno;
}

void install(int signal, void (*handler)(int));

extern "C" void onStop(int) {
    if (state.suspended) return;
    const int savedErrno = errno;
    handBack();
    setDefault(SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);
    // Continued.
    install(SIGTSTP, onStop);
    ::tcsetattr(state.fd, TCSANOW, &state.raw);
    state.continued = 1;
    errno = savedErrno;
}

extern "C" void onContinue(int) {
    if (state.suspended) return;
    const int savedErrno = errno;
    ::tcsetattr(state.fd, TCSANOW, &state.raw);
    state.continued = 1;
    errno = savedErrno;
}

extern "C" void onResize(int) { state.resized = 1; }

extern "C" void onChildEnded(int) {
    const int savedErrno = errno;
    reapAdoptedChildren();
    errno = savedErrno;
}

void install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

void installSaving(int signal, void (*handler)(int), const sigset_t& blockedMeanwhile) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = blockedMeanwhile;
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, &state.previous[signal]);
}

}  // namespace

SignalGuard::SignalGuard(int fd, const termios& normal, const termios& raw) {
    if (state.installed) throw std::logic_error("one terminal at a time");
    state.installed = true;
    state.fd = fd;
    state.normal = normal;
    state.raw = raw;
    state.leaveLength[0] = 0;
    state.leaveLength[1] = 0;
    state.suspended = 0;
    state.resized = 0;
    state.continued = 0;
    state.child = 0;
    state.gaveForeground = 0;
    state.endLinesLength = 0;
    state.endLinesCut = 0;
    // An ending handler runs to its end: a second signal cannot cut the
    // hand-back short.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    forEachEndingSignal([&](int signal) { installSaving(signal, onEndingSignal, all); });
    installSaving(SIGTSTP, onStop, none);
    installSaving(SIGCONT, onContinue, none);
    installSaving(SIGWINCH, onResize, none);
    installSaving(SIGXFSZ, SIG_IGN, none);
    installSaving(SIGCHLD, onChildEnded, none);
}

SignalGuard::~SignalGuard() {
    forEachEndingSignal([](int signal) { ::sigaction(signal, &state.previous[signal], nullptr); });
    for (int signal : OtherSignals) ::sigaction(signal, &state.previous[signal], nullptr);
    state.installed = false;
}

void SignalGuard::setLeaveSequence(std::string_view bytes) {
    const int slot = 1 - state.leaveSlot;
    const std::size_t length = std::min(bytes.size(), LeaveCapacity);
    std::memcpy(state.leave[slot], bytes.data(), length);
    state.leaveLength[slot] = length;
    state.leaveSlot = slot;
}

void SignalGuard::keepForEnd(std::string_view lines) {
    const std::size_t length = static_cast<std::size_t>(state.endLinesLength);
    if (lines.size() > EndLinesCapacity - length) {
        state.endLinesCut = 1;
        return;
    }
    std::memcpy(state.endLines + length, lines.data(), lines.size());
    std::atomic_signal_fence(std::memory_order_release);
    state.endLinesLength = static_cast<std::sig_atomic_t>(length + lines.size());
}

void SignalGuard::tellKept() {
    EndLines lines;
    {
        // Taken whole before a handler could take them too; written with
        // every signal free to end the program.
        const SignalsBlocked held(endingSignalSet());
        lines = takeEndLines();
    }
    tell(lines);
}

void SignalGuard::setSuspended(bool suspended) {
    if (!suspended) {
        state.child = 0;
        takeForegroundBack();
    }
    state.suspended = suspended ? 1 : 0;
}

ChildProcess SignalGuard::startOnTerminal(const std::string& path,
                                          const std::vector<std::string>& arguments) {
    // The handlers know the child from its first moment on.
    const SignalsBlocked held(endingSignalSet());
    const bool foreground = ::tcgetpgrp(state.fd) == ::getpgrp();
    // Set first: a child that took the foreground and then failed to start
    // leaves it to a group that is gone.
    state.gaveForeground = foreground ? 1 : 0;
    ChildProcess child(path, arguments,
                       ChildProcess::Options{.terminal = state.fd, .takeForeground = foreground});
    state.child = child.pid();
    return child;
}

bool SignalGuard::takeResized() {
    if (!state.resized) return false;
    state.resized = 0;
    return true;
}

bool SignalGuard::takeContinued() {
    if (!state.continued) return false;
    state.continued = 0;
    return true;
}

}  // namespace dos
