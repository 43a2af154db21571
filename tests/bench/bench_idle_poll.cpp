// The program waiting on a real terminal (a pseudo-terminal) in its three kinds
// of wait: the main menu (its clock rewritten on every pass of its poll loop),
// a help page (a wait for any key) and a prompt (a line being typed). For each,
// while nobody types:
//   wakeups_per_second  how often the waiting thread wakes (its voluntary
//                       context switches: every sleep that ends is one)
//   cpu_percent         the share of one core it uses
//   key_echo_ms         how soon the screen answers a key typed then
// and for the main menu max_lag_ms, how late the time it shows changes after
// the rounded system clock's second changed, and bytes_per_tick, what one
// change of the time sends.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/Console.h"
#include "console/terminal/TerminalBackend.h"
#include "help/Help.h"
#include "host/HostConfig.h"
#include "program/Program.h"
#include "shell/MainMenu.h"

namespace {

using namespace std::chrono;

// The terminal side: takes everything the program writes and notes when it came.
class PseudoTerminal {
public:
    PseudoTerminal() {
        ::setenv("TERM", "xterm-256color", 1);  // an xterm, whatever runs the benchmark
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        ::ioctl(master_, TIOCSWINSZ, &size);
        path_ = ::ptsname(master_);
        drain_ = std::thread([this] {
            char buffer[4096];
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                const ssize_t got = ::read(master_, buffer, sizeof buffer);
                if (got <= 0) continue;
                std::lock_guard lock(mutex_);
                arrivals_.push_back(Arrival{system_clock::now(), static_cast<std::size_t>(got)});
            }
        });
    }
    ~PseudoTerminal() {
        stop_ = true;
        drain_.join();
        ::close(master_);
    }
    const std::string& path() const { return path_; }
    void type(const std::string& keys) {
        if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            throw std::runtime_error("cannot type into the terminal");
    }

    struct Arrival {
        system_clock::time_point at;
        std::size_t bytes;
    };
    // The output that arrived in [from, to).
    std::vector<Arrival> arrivals(system_clock::time_point from, system_clock::time_point to) {
        std::lock_guard lock(mutex_);
        std::vector<Arrival> found;
        for (const Arrival& arrival : arrivals_)
            if (arrival.at >= from && arrival.at < to) found.push_back(arrival);
        return found;
    }
    // Types a key and waits for the screen's answer: how long it took.
    double echoMs(const std::string& key) {
        const auto typed = system_clock::now();
        type(key);
        while (system_clock::now() - typed < seconds{2}) {
            if (!arrivals(typed, system_clock::time_point::max()).empty()) {
                const auto answer = arrivals(typed, system_clock::time_point::max()).front().at;
                return duration<double, std::milli>(answer - typed).count();
            }
            std::this_thread::sleep_for(microseconds{200});
        }
        return 2000;
    }

private:
    int master_ = -1;
    std::string path_;
    std::thread drain_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Arrival> arrivals_;
};

// A thread that runs one wait of the program, and what it costs.
class Waiter {
public:
    explicit Waiter(std::function<void()> wait)
        : thread_([this, wait = std::move(wait)] {
              tid_ = ::gettid();
              wait();
          }) {
        while (tid_ == 0) std::this_thread::yield();
        ::pthread_getcpuclockid(thread_.native_handle(), &cpuClock_);
    }
    ~Waiter() { thread_.join(); }

    double cpuSeconds() const {
        timespec t{};
        ::clock_gettime(cpuClock_, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }
    long wakeUps() const {
        std::ifstream status("/proc/self/task/" + std::to_string(tid_) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
        return -1;
    }

private:
    std::atomic<pid_t> tid_{0};
    clockid_t cpuClock_{};
    std::thread thread_;
};

constexpr auto Settle = milliseconds{400};
constexpr auto Window = seconds{3};

// Measures the idle wait a Waiter is in, over the window.
void measureIdle(benchmark::State& state, PseudoTerminal& terminal, const Waiter& waiter,
                 bool withClock) {
    std::this_thread::sleep_for(Settle);
    const auto start = system_clock::now();
    const double cpuStart = waiter.cpuSeconds();
    const long wakeStart = waiter.wakeUps();
    std::this_thread::sleep_for(Window);
    const auto end = system_clock::now();
    const double wall = duration<double>(end - start).count();
    state.counters["cpu_percent"] = 100.0 * (waiter.cpuSeconds() - cpuStart) / wall;
    state.counters["wakeups_per_second"] = static_cast<double>(waiter.wakeUps() - wakeStart) / wall;
    if (withClock) {
        // The shown time changes when the rounded clock does: at the half second.
        double maxLag = 0;
        std::size_t bytes = 0;
        const auto ticks = terminal.arrivals(start, end);
        for (const auto& tick : ticks) {
            const auto sinceChange = (tick.at.time_since_epoch() + milliseconds{500}) % seconds{1};
            maxLag = std::max(maxLag, duration<double, std::milli>(sinceChange).count());
            bytes += tick.bytes;
        }
        state.counters["max_lag_ms"] = maxLag;
        state.counters["bytes_per_tick"] = ticks.empty() ? 0.0 : static_cast<double>(bytes) / ticks.size();
    }
}

struct Setup {
    PseudoTerminal terminal;
    dos::TerminalBackend backend{terminal.path()};
    dos::Console console{backend, dos::HostConfig::fromEnvironment()};
    tarsen::Program program{console};
};

void BM_IdleMainMenu(benchmark::State& state) {
    for (auto _ : state) {
        Setup s;
        s.console.ClearScreen();
        Waiter waiter([&] { tarsen::MAINLOOP(s.program); });
        measureIdle(state, s.terminal, waiter, true);
        state.counters["key_echo_ms"] = s.terminal.echoMs("H");  // the help menu
        s.terminal.type("X");
    }
}

void BM_IdleHelpPage(benchmark::State& state) {
    for (auto _ : state) {
        Setup s;
        Waiter waiter([&] { tarsen::HELPME(s.program); });
        std::this_thread::sleep_for(Settle);
        s.terminal.type("1");
        measureIdle(state, s.terminal, waiter, false);
        state.counters["key_echo_ms"] = s.terminal.echoMs(" ");  // the help menu again
        s.terminal.type("X");
    }
}

void BM_IdlePrompt(benchmark::State& state) {
    for (auto _ : state) {
        Setup s;
        s.console.ClearScreen();
        Waiter waiter([&] { s.console.ReadLine("Enter name of Quick Library to display: ", false); });
        measureIdle(state, s.terminal, waiter, false);
        state.counters["key_echo_ms"] = s.terminal.echoMs("a");
        s.terminal.type("\r");
    }
}

BENCHMARK(BM_IdleMainMenu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleHelpPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdlePrompt)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
