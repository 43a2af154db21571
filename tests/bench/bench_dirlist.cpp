// The directory listing of a directory of many Quick Libraries, on the screen
// (scrolling) and into a disk file (through the directory command and its
// temporary file): the time per run should grow linearly with their number.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/Console.h"
#include "dirlist/DirectoryListing.h"
#include "program/Program.h"
#include "tests/support/HostFiles.h"
#include "tests/support/MemoryBackend.h"

namespace {

// One instance serves a whole benchmark run: the constructor fills the host directory once, and
// each list() call drives the same program over it.
class LibraryDirectory {
public:
    explicit LibraryDirectory(int count) {
        root_ = drive_.path();
        std::filesystem::create_directories(root_ / "WORK");
        std::filesystem::create_directories(root_ / "LIBS");
        // Each temporary stream closes at the end of its statement, so 10000 files never mean
        // 10000 open handles.
        for (int i = 0; i < count; ++i) std::ofstream(root_ / "LIBS" / ("L" + std::to_string(i) + ".QLB")) << "x";
        config_.drives = "C=" + root_.string();
        // WORK is kept apart from LIBS, so a file created in the current directory does not add to
        // the listing.
        config_.currentDirectory = (root_ / "WORK").string();
        console_ = std::make_unique<dos::Console>(backend_, config_);
        program_ = std::make_unique<tarsen::Program>(*console_);
        program_->settings.DEFPATH_QLB = "C:\\LIBS";
        program_->settings.DEFOUT_FILE_NAME = "LIBS.LST";
    }

    void list(const char* device) {
        program_->settings.DEFOUT_DEVICE = device;
        // Queued first because the listing runs on this same thread: nothing could supply a key
        // once it waits.
        backend_.type("x");
        tarsen::DISPLAY_QLB_FILES(*program_);
    }

private:
    // Members are destroyed in reverse order: the program before its console, the console before
    // its backend, drive_ last.
    dos::test_support::TemporaryDirectory drive_;
    std::filesystem::path root_;
    dos::HostConfig config_;
    dos::MemoryBackend backend_;
    std::unique_ptr<dos::Console> console_;
    std::unique_ptr<tarsen::Program> program_;
};

void listOn(benchmark::State& state, const char* device) {
    LibraryDirectory directory(static_cast<int>(state.range(0)));
    // Only this loop is timed; creating the files stays outside it.
    for (auto _ : state) directory.list(device);
    state.SetComplexityN(state.range(0));
}

void BM_ScreenListing(benchmark::State& state) { listOn(state, "3"); }
void BM_DiskFileListing(benchmark::State& state) { listOn(state, "2"); }

// Fitted over both sizes: linear growth means 10000 libraries take about ten times as long as
// 1000.
BENCHMARK(BM_ScreenListing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_DiskFileListing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
