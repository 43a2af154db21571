// The file side at the sizes users meet: listing a directory of many
// libraries, and reading every symbol record and name of a large library
// through the channel operations. Both must grow linearly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/Console.h"
#include "tests/support/HostFiles.h"
#include "tests/support/MemoryBackend.h"

namespace {

using dos::test_support::TemporaryDirectory;

struct Drive {
    TemporaryDirectory directory;
    dos::MemoryBackend backend;
    dos::HostConfig config;
    std::unique_ptr<dos::Console> console;

    Drive() {
        config.drives = "C=" + directory.path().string();
        config.currentDirectory = directory.path().string();
        console = std::make_unique<dos::Console>(backend, config);
    }
};

void ListMatchingFiles(benchmark::State& state) {
    Drive drive;
    const auto entries = static_cast<int>(state.range(0));
    for (int i = 0; i < entries; ++i) {
        char name[64];
        // One in four has a long name and needs an alias.
        std::snprintf(name, sizeof name, i % 4 == 0 ? "library-number-%06d.qlb" : "l%07d.qlb", i);
        dos::test_support::writeHostFile(drive.directory / name, "");
    }
    for (auto _ : state) {
        drive.console->ClearScreen();
        drive.console->ListMatchingFiles("*.QLB");
    }
    state.SetComplexityN(entries);
    state.counters["entries"] = entries;
}
BENCHMARK(ListMatchingFiles)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A library laid out as the reader walks it: a table of 8-byte symbol records
// and, elsewhere in the file, their 40-byte names.
void ReadLibrarySymbols(benchmark::State& state) {
    Drive drive;
    const auto symbols = static_cast<std::int32_t>(state.range(0));
    const std::int32_t recordStart = 1 + 512;
    const std::int32_t nameStart = recordStart + 8 * symbols;
    std::string library(static_cast<std::size_t>(nameStart - 1 + 40 * symbols), '\0');
    for (std::int32_t i = 0; i < symbols; ++i) library[static_cast<std::size_t>(nameStart - 1 + 40 * i)] = 'N';
    dos::test_support::writeHostFile(drive.directory / "big.qlb", library);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        drive.console->OpenFile("BIG.QLB", 1, dos::FileMode::Binary);
        for (std::int32_t i = 0; i < symbols; ++i) {
            const dos::Text record = drive.console->ReadRecordAt(1, recordStart + 8 * i, 8);
            const dos::Text name = drive.console->ReadRecordAt(1, nameStart + 40 * i, 40);
            bytes += static_cast<std::int64_t>(record.size() + name.size());
            benchmark::DoNotOptimize(name.data());
        }
        drive.console->CloseFile(1);
    }
    state.SetBytesProcessed(bytes);
    state.SetComplexityN(symbols);
}
BENCHMARK(ReadLibrarySymbols)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
