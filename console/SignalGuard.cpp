/*
 * Gives the terminal back in its normal mode when a signal ends or stops the program. The
 * constructor records the descriptor and both modes in one static state, then installs the
 * handlers, which work from that state alone. An ending or stopping signal writes the leave
 * sequence, restores the normal mode and is raised again with its default action, so the parent
 * sees the true cause. Resizing and continuing set flags that the main flow collects with the take
 * functions. The destructor puts the earlier handlers back.
 */
#include "console/SignalGuard.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace dos {

namespace {

constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT,
                                 SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int OtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::size_t LeaveCapacity = 256;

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
    // Indexed by signal number, so every signal handled here must be below 32.
    struct sigaction previous[32]{};
};
GuardState state;

// Runs inside signal handlers, so it may call only async-signal-safe functions such as write and
// tcsetattr. While suspended it leaves out the sequence, but still sets the normal mode.
void handBack() {
    const int slot = state.leaveSlot;
    if (!state.suspended) {
        const char* bytes = state.leave[slot];
        std::size_t left = state.leaveLength[slot];
        while (left > 0) {
            const ssize_t written = ::write(state.fd, bytes, left);
            // A partial write goes on with the rest: 25 of 40 bytes written leaves 15. An
            // interrupted write is repeated; any other failure ends the loop, so that the mode is
            // still restored.
            if (written <= 0) {
                if (written < 0 && errno == EINTR) continue;
                break;
            }
            bytes += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    ::tcsetattr(state.fd, TCSANOW, &state.normal);
}

void setDefault(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

extern "C" void onEndingSignal(int signal) {
    // Only the two keyboard signals are passed over while suspended; a SIGTERM still ends this
    // program.
    if (state.suspended && (signal == SIGINT || signal == SIGQUIT)) return;  // the other program's
    const int savedErrno = errno;
    handBack();
    setDefault(signal);
    // Blocked while this handler runs: it takes its normal course on return
    // (a fault re-executed does the same).
    ::raise(signal);
    errno = savedErrno;
}

void install(int signal, void (*handler)(int));

extern "C" void onStop(int) {
    if (state.suspended) return;
    // The interrupted code may be about to read errno, which the calls below can change.
    const int savedErrno = errno;
    handBack();
    // Without this, the raise below would enter this handler again instead of stopping the
    // process.
    setDefault(SIGTSTP);
    // SIGTSTP is blocked while its own handler runs. Unblocking it lets the raise stop the process
    // right there, so the lines after it run only once the process is continued.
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

// Also covers a stop by SIGSTOP, which no handler can see: the terminal may have been changed
// meanwhile, so raw mode is set again.
extern "C" void onContinue(int) {
    if (state.suspended) return;
    const int savedErrno = errno;
    ::tcsetattr(state.fd, TCSANOW, &state.raw);
    state.continued = 1;
    errno = savedErrno;
}

extern "C" void onResize(int) { state.resized = 1; }

void install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Lets calls such as read resume after the handler; poll and select still return with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

// Used only by the constructor. onStop reinstalls itself with install instead, as saving then
// would overwrite the earlier handler with the default action.
void installSaving(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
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
    // A signal that arrives before the first setLeaveSequence then writes nothing and only
    // restores the mode.
    state.leaveLength[0] = 0;
    state.leaveLength[1] = 0;
    state.suspended = 0;
    state.resized = 0;
    state.continued = 0;
    // Installed last, since a handler may run at once and needs the descriptor and modes in place.
    for (int signal : EndingSignals) installSaving(signal, onEndingSignal);
    installSaving(SIGTSTP, onStop);
    installSaving(SIGCONT, onContinue);
    installSaving(SIGWINCH, onResize);
}

SignalGuard::~SignalGuard() {
    for (int signal : EndingSignals) ::sigaction(signal, &state.previous[signal], nullptr);
    for (int signal : OtherSignals) ::sigaction(signal, &state.previous[signal], nullptr);
    // Cleared only after all handlers are restored, so a new guard cannot save this one's as the
    // earlier ones.
    state.installed = false;
}

void SignalGuard::setLeaveSequence(std::string_view bytes) {
    const int slot = 1 - state.leaveSlot;
    // Only the first 256 bytes are kept: a sequence of 300 loses its last 44.
    const std::size_t length = std::min(bytes.size(), LeaveCapacity);
    std::memcpy(state.leave[slot], bytes.data(), length);
    state.leaveLength[slot] = length;
    state.leaveSlot = slot;
}

void SignalGuard::setSuspended(bool suspended) { state.suspended = suspended ? 1 : 0; }

bool SignalGuard::takeResized() {
    if (!state.resized) return false;
    // Cleared before the caller acts on it, so a resize arriving during that work is reported by
    // the next call. Several before one call count as one.
    state.resized = 0;
    return true;
}

bool SignalGuard::takeContinued() {
    if (!state.continued) return false;
    state.continued = 0;
    return true;
}

}  // namespace dos
