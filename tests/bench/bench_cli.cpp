// The command line as whole processes, each beside the plain tool it must
// beat, in the same run:
// - `tarsen find` over a tree of 2,000 libraries of 32 KB each (a load image
//   before the header, as real libraries have) against `grep -r -l` of the
//   same name: find reads headers, tables and names, not whole files;
// - `tarsen find` over the same 2,000 libraries each in a ZIP of its own,
//   deflated, and stored, against find over them unpacked: the archives may
//   cost at most 3 times. A deflated member is inflated whole, where find
//   reads an unpacked library's headers, tables and names alone: the stored
//   ones show what the archives cost besides zlib;
// - `tarsen check` and `tarsen need` over the unpacked tree beside `find`,
//   which they must cost no more than: the same walk and reads, a check or a
//   lookup per entry;
// - `tarsen symbols` of the 100,000-entry stress library into a file against
//   `cp` of that library.
// Output goes to a regular file: GNU grep stops at its first match when its
// output is /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ArchiveBuilder.h"
#include "tests/support/HostFiles.h"
#include "tests/support/QlbBuilder.h"
#include "tests/support/StressLibrary.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tarsen::fixtures;

constexpr int Directories = 20;
constexpr int LibrariesPerDirectory = 100;
constexpr std::size_t LibrarySize = 32 * 1024;
constexpr const char* SoughtName = "DRAWBOX";

// A library of 32 KB: a load image of varied bytes up to the header near the
// end, then its tables and names. Every tenth one holds the sought name.
Bytes treeLibrary(int number) {
    std::vector<Bytes> code{"ReadKeys", "FlushKeys", "Proc" + std::to_string(number), "__chkstk"};
    if (number % 10 == 0) code.push_back(SoughtName);
    QlbOptions options;
    options.entrySegment = 1'980;  // the header at 31,728
    options.size = LibrarySize;
    Bytes bytes = buildQlb(symbols(code), symbols({"SCORES", "B$RUNTIME"}), options);
    std::uint32_t state = 2'463'534'242u + static_cast<std::uint32_t>(number);
    for (std::size_t i = 24; i < headerOffset(options); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<char>(state);
    }
    return bytes;
}

class Fixture {
public:
    Fixture() {
        int number = 0;
        for (int d = 0; d < Directories; ++d) {
            const fs::path directory = tree() / ("DIR" + std::to_string(d));
            fs::create_directories(directory);
            const fs::path zipped = zippedTree() / ("DIR" + std::to_string(d));
            const fs::path stored = storedTree() / ("DIR" + std::to_string(d));
            fs::create_directories(zipped);
            fs::create_directories(stored);
            for (int l = 0; l < LibrariesPerDirectory; ++l, ++number) {
                const std::string name = "LIB" + std::to_string(l);
                const Bytes library = treeLibrary(number);
                writeFile(directory / (name + ".QLB"), library);
                writeFile(zipped / (name + ".ZIP"), writtenArchive(WrittenFormat::Zip, {{name + ".QLB", library}}));
                writeFile(stored / (name + ".ZIP"),
                          writtenArchive(WrittenFormat::StoredZip, {{name + ".QLB", library}}));
            }
        }
        writeFile(stress(), stressLibrary());
        // Found where find finds DRAWBOX, and one name in no library.
        writeFile(program(), "DECLARE SUB DrawBox (x%)\r\nCALL DrawBox(1): CALL NoSuchProc\r\n");
    }
    fs::path tree() const { return directory_.path() / "tree"; }
    fs::path program() const { return directory_.path() / "PROGRAM.BAS"; }
    fs::path zippedTree() const { return directory_.path() / "zipped"; }
    fs::path storedTree() const { return directory_.path() / "stored"; }
    fs::path stress() const { return directory_.path() / "STRESS.QLB"; }
    fs::path output() const { return directory_.path() / "output"; }

private:
    dos::test_support::TemporaryDirectory directory_;
};

const Fixture& fixture() {
    static const Fixture theFixture;
    return theFixture;
}

// Runs a program to its end, its standard output into a file, and adds the
// processor time it took (user and system) to cpuSeconds; false when it could
// not be started or did not end with the status expected.
bool run(const std::vector<std::string>& args, const fs::path& output, double& cpuSeconds, int expected) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return false;
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    cpuSeconds += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == expected;
}

// Real time is the measure; the processor time per run is shown beside it,
// since it varies less on a busy machine.
void runEach(benchmark::State& state, const std::vector<std::string>& args,
             const fs::path& standardOutput = fixture().output(), int expected = 0) {
    double cpuSeconds = 0;
    for (auto _ : state)
        if (!run(args, standardOutput, cpuSeconds, expected)) {
            state.SkipWithError(("failed: " + args[0]).c_str());
            break;
        }
    state.counters["cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3 / static_cast<double>(state.iterations()));
    state.counters["output_bytes"] = static_cast<double>(fs::file_size(fixture().output()));
}

void BM_TarsenFindInTree(benchmark::State& state) {
    runEach(state, {TARSEN_PROGRAM, "find", SoughtName, fixture().tree().string()});
}
BENCHMARK(BM_TarsenFindInTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TarsenFindInZippedTree(benchmark::State& state) {
    runEach(state, {TARSEN_PROGRAM, "find", SoughtName, fixture().zippedTree().string()});
}
BENCHMARK(BM_TarsenFindInZippedTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TarsenFindInStoredZipTree(benchmark::State& state) {
    runEach(state, {TARSEN_PROGRAM, "find", SoughtName, fixture().storedTree().string()});
}
BENCHMARK(BM_TarsenFindInStoredZipTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TarsenCheckInTree(benchmark::State& state) {
    runEach(state, {TARSEN_PROGRAM, "check", fixture().tree().string()});
}
BENCHMARK(BM_TarsenCheckInTree)->Unit(benchmark::kMillisecond)->UseRealTime();

// One name of the program's is in no library: status 1.
void BM_TarsenNeedInTree(benchmark::State& state) {
    runEach(state, {TARSEN_PROGRAM, "need", "--in", fixture().tree().string(), fixture().program().string()},
            fixture().output(), 1);
}
BENCHMARK(BM_TarsenNeedInTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrepListInTree(benchmark::State& state) {
    runEach(state, {"grep", "-r", "-l", SoughtName, fixture().tree().string()});
}
BENCHMARK(BM_GrepListInTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TarsenSymbolsOfStressLibrary(benchmark::State& state) {
    runEach(state, {TARSEN_PROGRAM, "symbols", fixture().stress().string()});
}
BENCHMARK(BM_TarsenSymbolsOfStressLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpOfStressLibrary(benchmark::State& state) {
    runEach(state, {"cp", fixture().stress().string(), fixture().output().string()},
            fixture().output().string() + ".stdout");
}
BENCHMARK(BM_CpOfStressLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
