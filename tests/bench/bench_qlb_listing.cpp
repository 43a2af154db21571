// Listing a Quick Library of 100,000 symbols (the stress library) into a disk
// file, against copying the same file as cp does, in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/Console.h"
#include "program/Program.h"
#include "qlb/ProcedureNames.h"
#include "tests/support/HostFiles.h"
#include "tests/support/MemoryBackend.h"
#include "tests/support/QlbBuilder.h"
#include "tests/support/StressLibrary.h"

namespace {

using namespace tarsen::fixtures;

class Drive {
public:
    Drive() { writeFile(directory_.path() / "LIB.QLB", stressLibrary()); }
    const std::filesystem::path& path() const { return directory_.path(); }

private:
    dos::test_support::TemporaryDirectory directory_;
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
    state.SetBytesProcessed(state.iterations() *
                            std::filesystem::file_size(drive().path() / "LIB.QLB"));
    state.counters["listing_bytes"] =
        static_cast<double>(std::filesystem::file_size(drive().path() / "OUT.LST"));
}
BENCHMARK(BM_ListLibraryToDiskFile)->Unit(benchmark::kMillisecond);

// What cp does: read and write in large blocks.
void BM_CopyLibraryFile(benchmark::State& state) {
    const std::string from = (drive().path() / "LIB.QLB").string();
    const std::string to = (drive().path() / "COPY.QLB").string();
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
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(from));
}
BENCHMARK(BM_CopyLibraryFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
