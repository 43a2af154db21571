// Start-up of the real program as whole processes: `tarsen --help` (the
// command line's start, no archive library loaded; --version loads it to
// say what it lacks), and the full-screen program on a pseudo-terminal from
// its start until its first screen (the first title screen) has been drawn. The terminal side
// answers the start-up cursor query at once, as a terminal does.
//
// The program measured is the `tarsen` beside this benchmark, or the one
// TARSEN_BINARY names (to compare two builds in the same way).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "screens/ScreenSource.h"
#include "tests/support/HostFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string programPath() {
    if (const char* chosen = std::getenv("TARSEN_BINARY")) return chosen;
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tarsen").string();
}

std::filesystem::path screenSources() {
    const char* source = std::getenv("TARSEN_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "screens";
}

// A directory the program starts in: its six screen images and empty defaults.
class StartDirectory {
public:
    StartDirectory() {
        for (const auto& screen : tarsen::screens::loadScreenSources(screenSources()))
            dos::test_support::writeHostFile(directory_ / screen.imageName, tarsen::screens::imageFile(screen.cells));
        dos::test_support::writeHostFile(directory_ / "TARSEN.DEF", "\r\n\r\n\r\n\r\n\r\n");
    }
    const std::filesystem::path& path() const { return directory_.path(); }

private:
    dos::test_support::TemporaryDirectory directory_;
};

// Starts the program with the slave side of a new pseudo-terminal as its
// controlling terminal; returns its process id, the master side in master.
pid_t startOnTerminal(const std::string& program, const std::filesystem::path& directory, int& master) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(master, TIOCSWINSZ, &size);
    const std::string slave = ::ptsname(master);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int terminal = ::open(slave.c_str(), O_RDWR);
        ::ioctl(terminal, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; ++fd) ::dup2(terminal, fd);
        if (::chdir(directory.c_str()) != 0) ::_exit(127);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// Reads what the program draws, answering its cursor query, until the first
// screen's last words have come.
void waitForFirstScreen(int master) {
    const std::string firstScreenDone = "Press any key to continue";
    std::string received;
    bool answered = false;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (received.find(firstScreenDone) == std::string::npos) {
        if (Clock::now() > deadline) throw std::runtime_error("no first screen");
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[8192];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) throw std::runtime_error("the program ended");
        received.append(buffer, static_cast<std::size_t>(got));
        if (!answered && received.find("\x1b[6n") != std::string::npos) {
            if (::write(master, "\x1b[1;1R", 6) != 6) throw std::runtime_error("cannot answer the cursor report");
            answered = true;
        }
    }
}

void BM_FirstScreen(benchmark::State& state) {
    const std::string program = programPath();
    StartDirectory directory;
    for (auto _ : state) {
        int master = -1;
        const auto start = Clock::now();
        const pid_t child = startOnTerminal(program, directory.path(), master);
        waitForFirstScreen(master);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(master);
    }
    state.SetLabel(program);
}
BENCHMARK(BM_FirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Help(benchmark::State& state) {
    const std::string program = programPath();
    for (auto _ : state) {
        const auto start = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("tarsen --help failed");
    }
    state.SetLabel(program);
}
BENCHMARK(BM_Help)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
