// Listing a Quick Library of 100,000 symbols into a disk file, against
// copying the same file as cp does and against the I/O floor (one read of the
// library, the listing's bytes written as the channel writes them), in the
// same run; then the whole real program driven through a pseudo-terminal
// against a cp process, interleaved. The listing's bytes are compared with
// the expected listing. A table of the figures and their ratios follows the
// usual report.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console/Console.h"
#include "program/Program.h"
#include "qlb/ProcedureNames.h"
#include "screens/ScreenSource.h"
#include "tests/support/HostFiles.h"
#include "tests/support/MemoryBackend.h"
#include "tests/support/QlbBuilder.h"
#include "tests/support/StressLibrary.h"

extern char** environ;

namespace {

using namespace tarsen::fixtures;
using Clock = std::chrono::steady_clock;

// The channel hands its buffer to the host in pieces of this size.
constexpr std::size_t WritePiece = 256 * 1024;

// What the listing must write, made from the symbols, not by the reader.
Bytes expectedListing() {
    Bytes text = "Code Symbols:\r\n\r\n";
    for (int i = 0; i < StressCodeSymbols; ++i) text += "  " + stressCodeName(i) + "\r\n";
    return text + "\r\nData Symbols:\r\n\r\n  SCORES\r\n  TABLE\r\n\r\n";
}

// The directory of the library, also a place the real program can run in:
// its screen images and a TARSEN.DEF that lists into OUT.LST without asking.
class Drive {
public:
    Drive() : library_(stressLibrary()), expected_(expectedListing()) {
        writeFile(directory_ / "LIB.QLB", library_);
        const char* source = std::getenv("TARSEN_SOURCE_DIR");
        const std::filesystem::path screens = std::filesystem::path(source ? source : ".") / "screens";
        if (std::filesystem::exists(screens / "palette.txt")) {
            for (const auto& screen : tarsen::screens::loadScreenSources(screens))
                writeFile(directory_ / screen.imageName, tarsen::screens::imageFile(screen.cells));
            // DEFPATH.QLB$, DEFOUT.DEVICE$ (disk file), DEFOUT.FILE.NAME$, LINEPRNT.NUM$, OVL.PATH$.
            writeFile(directory_ / "TARSEN.DEF", "C:\r\n2\r\nOUT.LST\r\n1\r\n\r\n");
            runnable_ = true;
        }
    }
    const std::filesystem::path& path() const { return directory_.path(); }
    std::string file(const std::string& name) const { return (directory_.path() / name).string(); }
    const Bytes& expected() const { return expected_; }
    bool runnable() const { return runnable_; }
    bool listingIsRight(const std::string& name) const {
        return dos::test_support::readHostFile(file(name)) == expected_;
    }

private:
    dos::test_support::TemporaryDirectory directory_;
    Bytes library_;
    Bytes expected_;
    bool runnable_ = false;
};

const Drive& drive() {
    static const Drive theDrive;
    return theDrive;
}

void BM_ListLibraryToDiskFile(benchmark::State& state) {
    dos::HostConfig config;
    config.drives = "C=" + drive().path().string();
    config.currentDirectory = drive().path().string();
    config.searchPath = "/nonexistent";
    dos::MemoryBackend backend;
    dos::Console console(backend, config);
    tarsen::Program program(console);
    program.settings.DEFOUT_DEVICE = "2";
    program.settings.DEFPATH_QLB = "C:";
    program.settings.DEFOUT_FILE_NAME = "OUT.LST";
    for (auto _ : state) {
        backend.type("lib\r");
        tarsen::PRINT_PROC_NAMES(program);
        console.CloseAllFiles();
    }
    if (!drive().listingIsRight("OUT.LST")) state.SkipWithError("the listing differs from the expected one");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(drive().file("LIB.QLB"))));
}
BENCHMARK(BM_ListLibraryToDiskFile)->Unit(benchmark::kMillisecond);

// What cp does: read and write in large blocks.
void BM_CopyLibraryFile(benchmark::State& state) {
    const std::string from = drive().file("LIB.QLB");
    const std::string to = drive().file("COPY.QLB");
    std::vector<char> buffer(128 * 1024);
    for (auto _ : state) {
        const int in = open(from.c_str(), O_RDONLY);
        const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) {
            state.SkipWithError("cannot open the files");
            break;
        }
        for (ssize_t got; (got = read(in, buffer.data(), buffer.size())) > 0;)
            if (write(out, buffer.data(), static_cast<std::size_t>(got)) != got) {
                state.SkipWithError("write failed");
                break;
            }
        close(in);
        close(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(from)));
}
BENCHMARK(BM_CopyLibraryFile)->Unit(benchmark::kMillisecond);

// The least any listing of this library into a file can cost: the library
// read at once, the listing's bytes written as the channel writes them.
void BM_ListingIoFloor(benchmark::State& state) {
    const std::string from = drive().file("LIB.QLB");
    const std::string to = drive().file("FLOOR.LST");
    const Bytes& listing = drive().expected();
    std::vector<char> library(std::filesystem::file_size(from));
    for (auto _ : state) {
        const int in = open(from.c_str(), O_RDONLY);
        const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || read(in, library.data(), library.size()) != static_cast<ssize_t>(library.size())) {
            state.SkipWithError("cannot read the library");
            break;
        }
        for (std::size_t at = 0; at < listing.size(); at += WritePiece) {
            const std::size_t size = std::min(WritePiece, listing.size() - at);
            if (write(out, listing.data() + at, size) != static_cast<ssize_t>(size)) {
                state.SkipWithError("write failed");
                break;
            }
        }
        close(in);
        close(out);
    }
}
BENCHMARK(BM_ListingIoFloor)->Unit(benchmark::kMillisecond);

// The program beside this benchmark.
std::string programPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tarsen").string();
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs cp from the library to COPY.QLB; the seconds it took.
double runCp() {
    const std::string from = drive().file("LIB.QLB");
    const std::string to = drive().file("COPY.QLB");
    const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    const Clock::time_point start = Clock::now();
    pid_t child;
    if (posix_spawnp(&child, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = secondsSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Runs the program on an 80x25 pseudo-terminal: past the two title screens,
// key 3, the library's name, then the sign-off. The terminal answers the
// program's cursor query at once and takes whatever it writes. The seconds
// from start to end, or -1 when it failed.
double runTarsen(const std::string& program) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const std::string drives = "C=" + drive().path().string();
    const Clock::time_point start = Clock::now();
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    if (child < 0) return -1;
    if (child == 0) {
        if (chdir(drive().path().c_str()) != 0) _exit(127);
        setenv("TERM", "xterm-256color", 1);
        setenv("TARSEN_DRIVES", drives.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string query = "\x1b[6n";
    const std::string keys = "\x1b[1;1R" "xx3lib\r0x";
    std::string seen;
    bool answered = false;
    char buffer[65536];
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 10'000) <= 0) break;
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;  // the program has ended and closed the terminal
        if (answered) continue;
        seen.append(buffer, static_cast<std::size_t>(got));
        if (seen.find(query) != std::string::npos) {
            answered = write(terminal, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
            seen.clear();
        } else if (seen.size() > query.size()) {
            seen.erase(0, seen.size() - query.size());
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = secondsSince(start);
    close(terminal);
    return answered && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Both as whole processes, one after the other in each iteration, so that
// the load of the machine falls on both alike.
void BM_WholeProcessListingAgainstCp(benchmark::State& state) {
    const std::string program = programPath();
    if (!drive().runnable() || !std::filesystem::exists(program)) {
        state.SkipWithError("no screen sources (run from the source tree) or no tarsen beside the benchmark");
        return;
    }
    std::filesystem::remove(drive().file("OUT.LST"));
    double tarsen = 0;
    double cp = 0;
    for (auto _ : state) {
        const double cpSeconds = runCp();
        const double tarsenSeconds = runTarsen(program);
        if (cpSeconds < 0 || tarsenSeconds < 0) {
            state.SkipWithError("a process failed");
            return;
        }
        cp += cpSeconds;
        tarsen += tarsenSeconds;
    }
    if (!drive().listingIsRight("OUT.LST")) state.SkipWithError("the listing differs from the expected one");
    const double runs = static_cast<double>(state.iterations());
    state.counters["tarsen_ms"] = 1000 * tarsen / runs;
    state.counters["cp_ms"] = 1000 * cp / runs;
    state.counters["ratio"] = tarsen / cp;
}
BENCHMARK(BM_WholeProcessListingAgainstCp)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The usual report, and the figures collected for the table at the end: the
// medians where the runs were repeated.
class SideBySide : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string name = run.run_name.function_name;
            if (median || !medians_.count(name)) {
                milliseconds_[name] = run.GetAdjustedRealTime() * 1000 / benchmark::GetTimeUnitMultiplier(run.time_unit);
                for (const auto& [counter, value] : run.counters) counters_[name + "." + counter] = value;
                if (median) medians_[name] = true;
            }
        }
    }

    void printTable() const {
        auto ms = [&](const std::string& name) {
            const auto found = milliseconds_.find(name);
            return found == milliseconds_.end() ? 0.0 : found->second;
        };
        const double listing = ms("BM_ListLibraryToDiskFile");
        const double copy = ms("BM_CopyLibraryFile");
        const double floor = ms("BM_ListingIoFloor");
        std::printf("\n%-34s %10s %12s %12s\n", "in-process (ms)", "time", "/ copy", "/ I/O floor");
        if (copy > 0 && floor > 0) {
            std::printf("%-34s %10.3f %11.2fx %11.2fx\n", "symbol listing into a file", listing, listing / copy,
                        listing / floor);
            std::printf("%-34s %10.3f %11.2fx\n", "copying the library", copy, 1.0);
            std::printf("%-34s %10.3f %11.2fx %11.2fx\n", "I/O floor (read once, write all)", floor,
                        floor / copy, 1.0);
        }
        const auto tarsen = counters_.find("BM_WholeProcessListingAgainstCp.tarsen_ms");
        const auto cp = counters_.find("BM_WholeProcessListingAgainstCp.cp_ms");
        if (tarsen != counters_.end() && cp != counters_.end())
            std::printf("%-34s %10.3f %11.2fx\n%-34s %10.3f\n", "whole process: tarsen listing", tarsen->second,
                        tarsen->second / cp->second, "whole process: cp", cp->second);
    }

private:
    std::map<std::string, double> milliseconds_;
    std::map<std::string, double> counters_;
    std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    // Repeated and interleaved unless asked otherwise: other work on the
    // machine then falls on every benchmark alike.
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    args.insert(args.end(), {repetitions.data(), interleaving.data(), aggregates.data()});
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    SideBySide reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}
