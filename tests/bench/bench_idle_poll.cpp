// An idle menu on a real terminal (a pseudo-terminal): a loop that polls for
// keys and rewrites the time, as the main screen does. Reports the share of
// one core it uses while nobody types (cpu_percent) and how late the time it
// shows changes after the rounded system clock's second changed (max_lag_ms).

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "console/Console.h"
#include "console/HostConfig.h"
#include "console/TerminalBackend.h"

namespace {

using namespace std::chrono;

// The terminal side: takes everything the program writes.
class PseudoTerminal {
public:
    PseudoTerminal() {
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
                if (::poll(&p, 1, 50) > 0) (void)::read(master_, buffer, sizeof buffer);
            }
        });
    }
    ~PseudoTerminal() {
        stop_ = true;
        drain_.join();
        ::close(master_);
    }
    const std::string& path() const { return path_; }

private:
    int master_ = -1;
    std::string path_;
    std::thread drain_;
    std::atomic<bool> stop_{false};
};

microseconds threadCpuTime() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return seconds{usage.ru_utime.tv_sec + usage.ru_stime.tv_sec} +
           microseconds{usage.ru_utime.tv_usec + usage.ru_stime.tv_usec};
}

void BM_IdleMenuPoll(benchmark::State& state) {
    PseudoTerminal terminal;
    dos::TerminalBackend backend(terminal.path());
    dos::Console console(backend, dos::HostConfig::fromEnvironment());
    console.ClearScreen();
    double cpuPercent = 0;
    double maxLagMs = 0;
    for (auto _ : state) {
        const auto wallStart = steady_clock::now();
        const microseconds cpuStart = threadCpuTime();
        dos::Text shown;
        bool first = true;
        while (steady_clock::now() - wallStart < seconds{3}) {
            console.Locate(2, 6);
            const dos::Text time = console.CurrentTime();
            console.PrintText(time, dos::Ending::None);
            benchmark::DoNotOptimize(console.PollKey());
            if (time != shown) {
                // The shown time changes when the rounded clock does: at the
                // half second. How long ago was that?
                const auto now = dos::Clock::now().time_since_epoch();
                const auto sinceChange = (now + milliseconds{500}) % seconds{1};
                if (!first) maxLagMs = std::max(maxLagMs, duration<double, std::milli>(sinceChange).count());
                first = false;
                shown = time;
            }
        }
        const double wall = duration<double>(steady_clock::now() - wallStart).count();
        const double cpu = duration<double>(threadCpuTime() - cpuStart).count();
        cpuPercent = std::max(cpuPercent, 100.0 * cpu / wall);
    }
    state.counters["cpu_percent"] = cpuPercent;
    state.counters["max_lag_ms"] = maxLagMs;
}

BENCHMARK(BM_IdleMenuPoll)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
