// The command line as whole processes, each beside the tool it must beat, in
// the same run:
// - `tarsen find` over trees of 2,000 and 20,000 libraries of 32 KB each (a
//   load image before the header, as real libraries have), spread over 350
//   directories, beside `rg -l -a -F` and `grep -r -l` of the same name:
//   find reads headers, tables and names, not whole files. Each iteration
//   runs tarsen, then the other tool, so that their ratio holds while the
//   machine's load drifts; the time is tarsen's, the other's beside it.
// - the same on one core (the first the benchmark may use), beside ripgrep
//   there: find's single-threaded cost;
// - `tarsen libraries` of the tree's 350 directories beside find over it;
// - `tarsen check` of the tree, and `tarsen need` of a program whose
//   procedures its libraries hold, beside find over it: the same walk and
//   reads, a check or a lookup per entry;
// - `tarsen find` over the 2,000 libraries each in a ZIP of its own,
//   deflated, and stored, beside find over them unpacked: the archives may
//   cost at most 3 times. A deflated member is inflated whole, where find
//   reads an unpacked library's headers, tables and names alone: the stored
//   ones show what the archives cost besides zlib;
// - `tarsen find` over the 2,000 libraries, each beside an ordinary DOS
//   program of 32 KB, beside find over them alone: a walk looks into each
//   .EXE as the self-extracting archive it may be, reading its header alone,
//   and may cost at most 1.3 times;
// - `tarsen find` in a .tgz of 16 tars of 16 libraries of 17 MiB each (4.3 GB
//   unpacked, about 20 MB packed) beside `gzip -dc` of it: nested archives
//   are read in one pass, out of their outer one as it is read, so the nest
//   costs what unpacking it once does (within 2 times);
// - `tarsen symbols` of the 100,000-entry stress library into a file against
//   `cp` of that library.
// Output goes to a regular file: GNU grep stops at its first match when its
// output is /dev/null. The largest memory tarsen held is shown as peak_MiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ArchiveBuilder.h"
#include "tests/support/HostFiles.h"
#include "tests/support/Processes.h"
#include "tests/support/QlbBuilder.h"
#include "tests/support/StressLibrary.h"

namespace {

namespace fs = std::filesystem;
using namespace tarsen::fixtures;

constexpr int Groups = 50;
constexpr int SubdirectoriesPerGroup = 6;  // with the groups, 350 directories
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

// How a tree holds its libraries: as files, or each in a ZIP of its own, or
// as files each beside an ordinary DOS program of 32 KB (PROGn.EXE).
enum class Packed { No, Deflated, Stored, BesidePrograms };

// A tree of libraries spread over the 350 directories, made once for each
// size and packing.
class Tree {
public:
    Tree(int libraries, Packed packed) {
        for (int g = 0; g < Groups; ++g) {
            const fs::path group = root() / ("GROUP" + std::to_string(g));
            directories_.push_back(group.string());
            for (int s = 0; s < SubdirectoriesPerGroup; ++s) directories_.push_back((group / ("SUB" + std::to_string(s))).string());
        }
        for (const std::string& directory : directories_) fs::create_directories(directory);
        for (int number = 0; number < libraries; ++number) {
            const std::string name = "LIB" + std::to_string(number);
            const std::string path = directories_[static_cast<std::size_t>(number) % directories_.size()] + "/" + name;
            const Bytes library = treeLibrary(number);
            if (packed == Packed::BesidePrograms)
                writeFile(directories_[static_cast<std::size_t>(number) % directories_.size()] + "/PROG" +
                              std::to_string(number) + ".EXE",
                          dosProgram(LibrarySize));
            if (packed == Packed::No || packed == Packed::BesidePrograms)
                writeFile(path + ".QLB", library);
            else
                writeFile(path + ".ZIP", writtenArchive(packed == Packed::Deflated ? WrittenFormat::Zip : WrittenFormat::StoredZip,
                                                        {{name + ".QLB", library}}));
        }
    }
    fs::path root() const { return directory_.path() / "tree"; }
    const std::vector<std::string>& directories() const { return directories_; }
    fs::path output() const { return directory_.path() / "output"; }

private:
    dos::test_support::TemporaryDirectory directory_;
    std::vector<std::string> directories_;
};

const Tree& tree(int libraries, Packed packed = Packed::No) {
    static std::map<std::pair<int, Packed>, std::unique_ptr<Tree>> trees;
    std::unique_ptr<Tree>& made = trees[{libraries, packed}];
    if (!made) made = std::make_unique<Tree>(libraries, packed);
    return *made;
}

const fs::path& stressLibraryFile() {
    static const dos::test_support::TemporaryDirectory directory;
    static const fs::path path = [] {
        const fs::path file = directory.path() / "STRESS.QLB";
        writeFile(file.string(), stressLibrary());
        return file;
    }();
    return path;
}

constexpr int NestWidth = 16;
constexpr std::uint64_t NestedLibrarySize = std::uint64_t{17} << 20;
constexpr std::size_t NestedNoiseSize = 64 * 1024;

// The nested .tgz, made once: T00.TAR to T15.TAR, each holding L00.QLB to
// L15.QLB, each library its header and tables, 64 KiB that no compression
// shrinks, then zeros up to 17 MiB. Each holds the sought name.
const fs::path& nestedTgz() {
    static const dos::test_support::TemporaryDirectory directory;
    static const fs::path path = [] {
        const auto numbered = [](const char* prefix, int number, const char* ending) {
            return prefix + std::string(number < 10 ? "0" : "") + std::to_string(number) + ending;
        };
        std::uint32_t state = 2'463'534'242u;
        std::vector<StreamedMember> tars;
        for (int t = 0; t < NestWidth; ++t) {
            StreamedMember& tar = tars.emplace_back(StreamedMember{numbered("T", t, ".TAR"), "", 0, {}});
            for (int l = 0; l < NestWidth; ++l) {
                Bytes library =
                    buildQlb(symbols({SoughtName, numbered("PROC", t * NestWidth + l, "")}), symbols({"SCORES"}));
                while (library.size() < NestedNoiseSize) {
                    state ^= state << 13;
                    state ^= state >> 17;
                    state ^= state << 5;
                    library += static_cast<char>(state);
                }
                const std::uint64_t zeros = NestedLibrarySize - library.size();
                tar.members.push_back({numbered("L", l, ".QLB"), std::move(library), zeros, {}});
            }
        }
        const fs::path file = directory.path() / "NEST.TGZ";
        writeStreamedTar(file.string(), tars, WrittenFilter::Gzip);
        return file;
    }();
    return path;
}

struct Ran {
    bool ok = false;  // started, and ended with status 0
    double seconds = 0;
    long peakKiB = 0;
};

// Runs a program to its end, its standard output into a file, standard
// error discarded; on the first core this process may use when oneCore.
Ran run(const std::vector<std::string>& args, const fs::path& output, bool oneCore = false) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open("/dev/null", O_WRONLY);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(125);
        if (oneCore && !dos::test_support::keepToOneCore()) ::_exit(125);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) return {};
    Ran ran;
    ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ran.peakKiB = usage.ru_maxrss;
    ran.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ran;
}

// Each iteration runs tarsen, then each other command; the iteration's time
// is tarsen's, each other's total is a counter beside it ("NAME_ms") with
// the ratio of tarsen's to it ("vs_NAME").
void runBeside(benchmark::State& state, const std::vector<std::string>& tarsen,
               const std::vector<std::pair<std::string, std::vector<std::string>>>& others, const fs::path& output,
               bool oneCore = false) {
    double tarsenSeconds = 0;
    std::vector<double> otherSeconds(others.size());
    long peakKiB = 0;
    for (auto _ : state) {
        const Ran ran = run(tarsen, output, oneCore);
        if (!ran.ok) {
            state.SkipWithError("tarsen failed");
            return;
        }
        state.SetIterationTime(ran.seconds);
        tarsenSeconds += ran.seconds;
        peakKiB = std::max(peakKiB, ran.peakKiB);
        for (std::size_t i = 0; i < others.size(); ++i) {
            const Ran other = run(others[i].second, output.string() + ".other", oneCore);
            if (!other.ok) {
                state.SkipWithError(("failed: " + others[i].second[0]).c_str());
                return;
            }
            otherSeconds[i] += other.seconds;
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    for (std::size_t i = 0; i < others.size(); ++i) {
        state.counters[others[i].first + "_ms"] = benchmark::Counter(otherSeconds[i] * 1e3 / iterations);
        state.counters["vs_" + others[i].first] = benchmark::Counter(tarsenSeconds / otherSeconds[i]);
    }
    state.counters["peak_MiB"] = benchmark::Counter(static_cast<double>(peakKiB) / 1024.0);
}

std::vector<std::string> findCommand(const Tree& tree) {
    return {TARSEN_PROGRAM, "find", SoughtName, tree.root().string()};
}
std::vector<std::string> ripgrepCommand(const Tree& tree) {
    return {"rg", "-l", "-a", "-F", SoughtName, tree.root().string()};
}

void BM_FindBesideRipgrepAndGrep(benchmark::State& state) {
    const Tree& libraries = tree(static_cast<int>(state.range(0)));
    runBeside(state, findCommand(libraries),
              {{"rg", ripgrepCommand(libraries)}, {"grep", {"grep", "-r", "-l", SoughtName, libraries.root().string()}}},
              libraries.output());
}
BENCHMARK(BM_FindBesideRipgrepAndGrep)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FindOnOneCoreBesideRipgrep(benchmark::State& state) {
    const Tree& libraries = tree(static_cast<int>(state.range(0)));
    runBeside(state, findCommand(libraries), {{"rg", ripgrepCommand(libraries)}}, libraries.output(), true);
}
BENCHMARK(BM_FindOnOneCoreBesideRipgrep)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LibrariesOfTheDirectoriesBesideFind(benchmark::State& state) {
    const Tree& libraries = tree(static_cast<int>(state.range(0)));
    std::vector<std::string> command{TARSEN_PROGRAM, "libraries"};
    command.insert(command.end(), libraries.directories().begin(), libraries.directories().end());
    runBeside(state, command, {{"find", findCommand(libraries)}}, libraries.output());
}
BENCHMARK(BM_LibrariesOfTheDirectoriesBesideFind)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->UseManualTime();

// What the needed names are looked for in: DRAWBOX where find finds it,
// ReadKeys in every library.
const fs::path& programFile() {
    static const dos::test_support::TemporaryDirectory directory;
    static const fs::path path = [] {
        const fs::path file = directory.path() / "PROGRAM.BAS";
        writeFile(file.string(), "DECLARE SUB DrawBox (x%)\r\nCALL DrawBox(1): CALL ReadKeys\r\n");
        return file;
    }();
    return path;
}

void BM_CheckBesideFind(benchmark::State& state) {
    const Tree& libraries = tree(static_cast<int>(state.range(0)));
    runBeside(state, {TARSEN_PROGRAM, "check", libraries.root().string()}, {{"find", findCommand(libraries)}},
              libraries.output());
}
BENCHMARK(BM_CheckBesideFind)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_NeedBesideFind(benchmark::State& state) {
    const Tree& libraries = tree(static_cast<int>(state.range(0)));
    runBeside(state, {TARSEN_PROGRAM, "need", "--in", libraries.root().string(), programFile().string()},
              {{"find", findCommand(libraries)}}, libraries.output());
}
BENCHMARK(BM_NeedBesideFind)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FindInZipsBesideUnpacked(benchmark::State& state) {
    const Tree& zips = tree(2'000, state.range(0) == 0 ? Packed::Deflated : Packed::Stored);
    runBeside(state, findCommand(zips), {{"unpacked", findCommand(tree(2'000))}}, zips.output());
    state.SetLabel(state.range(0) == 0 ? "deflated" : "stored");
}
BENCHMARK(BM_FindInZipsBesideUnpacked)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FindBesideProgramsBesideWithout(benchmark::State& state) {
    const Tree& mixed = tree(2'000, Packed::BesidePrograms);
    runBeside(state, findCommand(mixed), {{"without", findCommand(tree(2'000))}}, mixed.output());
}
BENCHMARK(BM_FindBesideProgramsBesideWithout)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FindInANestedTgzBesideGzip(benchmark::State& state) {
    const fs::path& nest = nestedTgz();
    runBeside(state, {TARSEN_PROGRAM, "find", SoughtName, nest.string()},
              {{"gzip", {"sh", "-c", "exec gzip -dc \"$0\" >/dev/null", nest.string()}}},
              nest.parent_path() / "output");
    state.SetLabel(std::to_string(fs::file_size(nest) >> 20) + " MiB packed");
}
BENCHMARK(BM_FindInANestedTgzBesideGzip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_SymbolsOfStressLibraryBesideCp(benchmark::State& state) {
    const fs::path& library = stressLibraryFile();
    const fs::path output = library.parent_path() / "output";
    runBeside(state, {TARSEN_PROGRAM, "symbols", library.string()},
              {{"cp", {"cp", library.string(), (library.parent_path() / "copy").string()}}}, output);
}
BENCHMARK(BM_SymbolsOfStressLibraryBesideCp)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
