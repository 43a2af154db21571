// The walks of find and libraries, run as the program itself: whatever order
// the pool's threads read the libraries in, the output is the one a single
// reader gives (paths in byte order, then table order, each error in its
// place among the lines), the same on one core; a tree as deep as a path
// can reach is walked on a small stack; a line is written as soon as it is
// final; there are never more threads than libraries to read; under a
// limit on open files every core gives what one gives; and a reader gone
// stops the walk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/RunTarsen.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/HostFiles.h"
#include "tests/support/Processes.h"
#include "tests/support/QlbBuilder.h"
#include "tests/support/StressLibrary.h"

namespace tarsen::fixtures {
namespace {

namespace fs = std::filesystem;

const std::string Sought = "procedure_1*";  // PROCEDURE_1, and in the stress library PROCEDURE_1, _10 to _19, _100 to _199
constexpr int SlowEntries = 30'000;

// A library of the tree and what the commands say of it.
struct Library {
    enum class Kind { Plain, Slow, Damaged, Broken } kind;
    std::string path;  // below the fixture's root; an archive's member as ARCHIVE:MEMBER
    bool holdsSought = false;
    std::string file = "";  // the archive holding it, if any
};

// An ordinary library: a few names, PROCEDURE_1 among them in every third.
Bytes plainLibrary(int number, bool holdsSought) {
    std::vector<Bytes> code{"ReadKeys", "Proc" + std::to_string(number)};
    if (holdsSought) code.insert(code.begin() + 1, "PROCEDURE_1");
    return buildQlb(symbols(code), symbols({"SCORES"}));
}

// The tree, made once: directories whose names put "a.qlb" before "a/",
// "a-b" before "a/" and "a/" before "a0", an archive "a.zip" whose members
// come after "a.zip.qlb" and before "a.zip0/"; 452 libraries, one of
// 30,000 entries early in the order, a damaged one (and one in the
// archive), one whose table fails after a name, a FIFO named like a
// library, a hidden directory and a directory that cannot be read.
class Tree {
public:
    Tree() {
        fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        int number = 0;
        const auto plain = [&](const std::string& path) {
            const bool holds = number % 3 == 0;
            put(Library{Library::Kind::Plain, path, holds}, plainLibrary(number++, holds));
        };
        plain("tree/a.qlb");
        plain("tree/a-b.qlb");
        plain("tree/A.QLB");
        plain("tree/a.zip.qlb");
        plain("tree/a.zip0/L.QLB");
        std::vector<MemberBytes> members;
        for (const std::string member : {"Z.QLB", "sub/B.QLB", "A.QLB"}) {
            const bool holds = number % 3 == 0;
            libraries_.push_back(Library{Library::Kind::Plain, "tree/a.zip:" + member, holds, "tree/a.zip"});
            members.push_back(MemberBytes{member, plainLibrary(number++, holds)});
        }
        libraries_.push_back(Library{Library::Kind::Damaged, "tree/a.zip:BAD.QLB", false, "tree/a.zip"});
        members.push_back(MemberBytes{"BAD.QLB", "MZ but nothing more"});
        dos::test_support::writeHostFile(root() / "tree/a.zip", writtenArchive(WrittenFormat::Zip, members));
        put(Library{Library::Kind::Slow, "tree/a/0SLOW.QLB", true}, stressLibrary(SlowEntries));
        put(Library{Library::Kind::Damaged, "tree/a-b/BAD.QLB"}, "MZ but nothing more");
        std::vector<QlbSymbol> broken = symbols({"PROCEDURE_1"});
        broken.push_back(QlbSymbol{"", 1, -65});  // the header is at 65: a name at position 0
        put(Library{Library::Kind::Broken, "tree/b/BROKEN.QLB", true}, buildQlb(broken, symbols({"D"})));
        for (const std::string directory : {"tree/a", "tree/a/x", "tree/a-b", "tree/a0", "tree/b", "tree/b/sub"})
            for (int i = 0; i < 10; ++i) plain(directory + (i % 2 == 0 ? "/L" : "/l") + std::to_string(i) + ".qlb");
        for (int d = 0; d < 20; ++d)
            for (int i = 0; i < 19; ++i) plain("tree/d" + std::to_string(d) + "/LIB" + std::to_string(i) + ".QLB");
        fs::create_directories(root() / "tree/.hidden");
        dos::test_support::writeHostFile(root() / "tree/.hidden/HIDDEN.QLB", plainLibrary(0, true));
        if (::mkfifo((root() / "tree/a/PIPE.QLB").c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
        fs::create_directories(locked());
        dos::test_support::writeHostFile(locked() / "INSIDE.QLB", plainLibrary(0, true));
        fs::permissions(locked(), fs::perms::none);
    }
    ~Tree() { fs::permissions(locked(), fs::perms::owner_all); }

    const fs::path& root() const { return directory_.path(); }
    fs::path locked() const { return root() / "tree/a/locked"; }

    // The libraries in byte order of their paths: the order of the output.
    std::vector<Library> inOrder() const {
        std::vector<Library> sorted = libraries_;
        std::sort(sorted.begin(), sorted.end(), [](const Library& a, const Library& b) { return a.path < b.path; });
        return sorted;
    }

    // What find prints, standard error among its lines.
    std::string found() const {
        std::string out = "tarsen: tree/a/locked: Permission denied\n";
        for (const Library& library : inOrder()) {
            const std::string& path = library.path;
            switch (library.kind) {
            case Library::Kind::Plain:
                if (library.holdsSought) out += path + ": code PROCEDURE_1\n";
                break;
            case Library::Kind::Slow:
                for (int i = 0; i < SlowEntries; ++i)
                    if (stressCodeName(i).starts_with("PROCEDURE_1")) out += path + ": code " + stressCodeName(i) + "\n";
                break;
            case Library::Kind::Damaged: out += "tarsen: " + path + ": not a valid Quick Library\n"; break;
            case Library::Kind::Broken:
                out += path + ": code PROCEDURE_1\ntarsen: " + path + ": a table or a name lies before the start of the file\n";
                break;
            }
        }
        return out;
    }

    // Every directory of the tree, the one that cannot be read among them.
    std::vector<std::string> directories() const {
        std::vector<std::string> all{"tree/a/locked"};
        for (const Library& library : libraries_)
            all.push_back(fs::path(library.file.empty() ? library.path : library.file).parent_path().string());
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }

private:
    void put(const Library& library, const Bytes& bytes) {
        fs::create_directories((root() / library.path).parent_path());
        dos::test_support::writeHostFile(root() / library.path, bytes);
        libraries_.push_back(library);
    }

    dos::test_support::TemporaryDirectory directory_;
    std::vector<Library> libraries_;
};

const Tree& tree() {
    static const Tree theTree;
    return theTree;
}

Finished run(const std::vector<std::string>& args, bool oneCore) {
    RunSetting setting;
    setting.errorsAmongLines = true;
    setting.oneCore = oneCore;
    setting.unprivileged = true;
    return runTarsen(args, "C", tree().root(), setting);
}

TEST(Walk, FindPrintsWhatOneReaderPrintsErrorsInTheirPlaceOnEveryRunAndOnOneCore) {
    const std::string expected = tree().found();
    const Finished single = run({"find", Sought, "tree"}, true);
    EXPECT_EQ(single.status, 2);
    EXPECT_TRUE(single.out == expected) << single.out.substr(0, 2'000);
    for (int again = 0; again < 5; ++again) {
        SCOPED_TRACE("run " + std::to_string(again));
        const Finished all = run({"find", Sought, "tree"}, false);
        EXPECT_EQ(all.status, 2);
        EXPECT_TRUE(all.out == expected) << all.out.substr(0, 2'000);
    }
}

TEST(Walk, FindAsJsonAndLibrariesOfManyDirectoriesAreTheSameOnEveryCoreAsOnOne) {
    std::vector<std::string> libraries{"libraries"};
    for (const std::string& directory : tree().directories()) libraries.push_back(directory);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"find", "--json", Sought, "tree", "tree/a", "tree/a-b/BAD.QLB"}, libraries,
          [&] {
              std::vector<std::string> json = libraries;
              json.insert(json.begin() + 1, "--json");
              return json;
          }()}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const Finished single = run(args, true);
        EXPECT_EQ(single.status, 2);
        EXPECT_NE(single.out.find("tarsen: tree/a/locked: Permission denied\n"), std::string::npos);
        for (int again = 0; again < 3; ++again) {
            const Finished all = run(args, false);
            EXPECT_EQ(all.status, single.status);
            EXPECT_TRUE(all.out == single.out) << all.out.substr(0, 2'000);
        }
    }
}

TEST(Walk, DirectoriesThatCannotBeReadAreToldInByteOrderOfTheirPaths) {
    // Twelve of 100 directories locked, among siblings and cousins: the
    // order the host lists them in is not theirs.
    const dos::test_support::TemporaryDirectory directory;
    fs::permissions(directory.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    std::vector<fs::path> locked;
    std::string expected;
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            const std::string below = "e/A0" + std::to_string(a) + "/B0" + std::to_string(b);
            fs::create_directories(directory.path() / below);
            writeFile(directory / (below + "/L.QLB"), plainLibrary(0, true));
            if ((a * 10 + b) % 8 == 3) {
                locked.push_back(directory.path() / below);
                expected += "tarsen: " + below + ": Permission denied\n";
            }
        }
    }
    for (const fs::path& path : locked) fs::permissions(path, fs::perms::none);
    for (const bool oneCore : {false, true}) {
        SCOPED_TRACE(oneCore ? "one core" : "every core");
        RunSetting setting;
        setting.unprivileged = true;
        setting.oneCore = oneCore;
        const Finished find = runTarsen({"find", "NOSUCH", "e"}, "C", directory.path(), setting);
        EXPECT_EQ(find.status, 2);
        EXPECT_EQ(find.out, "");
        EXPECT_EQ(find.err, expected);
    }
    for (const fs::path& path : locked) fs::permissions(path, fs::perms::owner_all);
}

// Runs with a limit on its open files, and on one core if asked.
Finished runWithDescriptors(const std::vector<std::string>& args, const fs::path& directory, rlim_t descriptors,
                            bool oneCore) {
    RunSetting setting;
    setting.errorsAmongLines = true;
    setting.oneCore = oneCore;
    setting.unprivileged = true;
    setting.descriptors = descriptors;
    return runTarsen(args, "C", directory, setting);
}

TEST(Walk, UnderALimitOfFourOpenFilesEveryCoreGivesWhatOneGivesAndAll) {
    if (SanitizerTakesDescriptors) GTEST_SKIP() << "the sanitizer's checks take descriptors of their own";
    // Standard input, output and error take three: one descriptor is left,
    // as much as one thread reading one file at a time needs.
    const dos::test_support::TemporaryDirectory directory;
    fs::permissions(directory.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 8; ++b)
            for (int l = 0; l < 4; ++l) {
                const std::string below = "tree/A" + std::to_string(a) + "/B" + std::to_string(b);
                fs::create_directories(directory.path() / below);
                writeFile(directory / (below + "/L" + std::to_string(l) + ".QLB"), plainLibrary(a + b + l, l == 0));
            }
    dos::test_support::writeHostFile(directory / "tree/A1/0SLOW.QLB", stressLibrary(SlowEntries));
    const std::vector<std::string> args{"find", "*", "tree"};
    const Finished unlimited = runWithDescriptors(args, directory.path(), 1'024, false);
    ASSERT_EQ(unlimited.status, 0);
    const Finished single = runWithDescriptors(args, directory.path(), 4, true);
    EXPECT_EQ(single.status, 0);
    EXPECT_TRUE(single.out == unlimited.out) << single.out.substr(0, 2'000);
    for (int again = 0; again < 5; ++again) {
        SCOPED_TRACE("run " + std::to_string(again));
        const Finished all = runWithDescriptors(args, directory.path(), 4, false);
        EXPECT_EQ(all.status, 0);
        EXPECT_TRUE(all.out == unlimited.out) << all.out.substr(0, 2'000);
    }
}

TEST(Walk, UnderALimitOfFourOpenFilesNoArchiveIsReadOnEveryCoreAsOnOne) {
    if (SanitizerTakesDescriptors) GTEST_SKIP() << "the sanitizer's checks take descriptors of their own";
    // The archive's own descriptor leaves none to load libarchive with.
    const std::vector<std::string> args{"find", Sought, "tree"};
    const Finished single = runWithDescriptors(args, tree().root(), 4, true);
    EXPECT_EQ(single.status, 2);
    EXPECT_NE(single.out.find("tarsen: tree/a.zip: no file descriptor free to load libarchive (Too many open files)\n"),
              std::string::npos)
        << single.out.substr(0, 2'000);
    for (int again = 0; again < 3; ++again) {
        SCOPED_TRACE("run " + std::to_string(again));
        const Finished all = runWithDescriptors(args, tree().root(), 4, false);
        EXPECT_EQ(all.status, 2);
        EXPECT_TRUE(all.out == single.out) << all.out.substr(0, 2'000);
    }
}

TEST(Walk, UnderALimitOfFiveOpenFilesArchivesAndAllAreReadOnEveryCoreAsOnOne) {
    // Where the threads share one table, libarchive's own loads (the code
    // page's conversion, the locale) find the last descriptor taken by
    // another thread's file as often as not: only tables of their own give
    // each thread what one thread alone has.
    if (SharedDescriptorTable) GTEST_SKIP() << "the threads share one table of descriptors";
    if (SanitizerTakesDescriptors) GTEST_SKIP() << "the sanitizer's checks take descriptors of their own";
    const std::vector<std::string> args{"find", Sought, "tree"};
    const std::string expected = tree().found();
    EXPECT_TRUE(runWithDescriptors(args, tree().root(), 5, true).out == expected);
    for (int again = 0; again < 3; ++again) {
        SCOPED_TRACE("run " + std::to_string(again));
        const Finished all = runWithDescriptors(args, tree().root(), 5, false);
        EXPECT_EQ(all.status, 2);
        EXPECT_TRUE(all.out == expected) << all.out.substr(0, 2'000);
    }
}

// Makes a chain of directories named "d" below directory, levels deep, a
// library at the bottom: relative to the directory each level, as no whole
// path could name it.
void makeDeepTree(const fs::path& directory, int levels, const Bytes& library) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels && fd >= 0; ++level) {
        ::mkdirat(fd, "d", 0755);
        const int below = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = below;
    }
    if (fd < 0) throw std::runtime_error("the deep tree could not be made");
    const int file = ::openat(fd, "LIB.QLB", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = file >= 0 && ::write(file, library.data(), library.size()) == static_cast<ssize_t>(library.size());
    if (file >= 0) ::close(file);
    ::close(fd);
    if (!written) throw std::runtime_error("the deep library could not be written");
}

// Removes a tree below directory that no whole path reaches.
void removeDeepTree(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::unlinkat(fd, "LIB.QLB", 0);
    removeDeepTree(fd, "d");
    ::close(fd);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

TEST(Walk, ATreeAsDeepAsAPathCanReachIsWalkedOnAStackOf256KB) {
    const dos::test_support::TemporaryDirectory directory;
    fs::create_directory(directory.path() / "deep");
    // "deep" "/d" ... "/LIB.QLB" within the 4,095 bytes a path may have.
    const int levels = (4'095 - 4 - 8) / 2;
    makeDeepTree(directory.path() / "deep", levels, buildQlb(symbols({"DRAWBOX"}), symbols({})));
    RunSetting setting;
    setting.stackSize = 256 * 1024;
    const Finished run = runTarsen({"find", "DRAWBOX", "deep"}, "C", directory.path(), setting);
    std::string path = "deep";
    for (int level = 0; level < levels; ++level) path += "/d";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out == path + "/LIB.QLB: code DRAWBOX\n") << run.out.size() << " bytes out";
    const int fd = ::open(directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    removeDeepTree(fd, "deep");
    ::close(fd);
}

// The program started with its standard output on a pipe, for a test that
// reads it while the program runs.
class Started {
public:
    Started(const std::vector<std::string>& args, const fs::path& directory, bool oneCore = false) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        child_ = ::fork();
        if (child_ < 0) throw std::runtime_error("fork failed");
        if (child_ == 0) {
            if (oneCore && !dos::test_support::keepToOneCore()) ::_exit(125);
            std::vector<char*> argv{const_cast<char*>(TARSEN_PROGRAM)};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::dup2(ends[1], 1);
            if (::chdir(directory.c_str()) != 0) ::_exit(125);
            ::alarm(60);
            ::execv(argv[0], argv.data());
            ::_exit(126);
        }
        ::close(ends[1]);
        out_ = ends[0];
    }
    ~Started() {
        ::close(out_);
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }

    pid_t pid() const { return child_; }

    // What it writes until a line ends, or "" when it ends first (its
    // alarm ends a program that hangs).
    std::string line() {
        std::string got;
        while (got.find('\n') == std::string::npos) {
            char byte;
            if (::read(out_, &byte, 1) != 1) return "";
            got += byte;
        }
        return got;
    }
    // Whether it is still running.
    bool running() const { return ::waitpid(child_, nullptr, WNOHANG) == 0; }
    // The rest of its output, and its exit status.
    int finish(std::string& rest) {
        char buffer[4096];
        for (ssize_t got; (got = ::read(out_, buffer, sizeof buffer)) > 0;) rest.append(buffer, static_cast<std::size_t>(got));
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Its threads, from /proc.
    int threads() const {
        std::ifstream status("/proc/" + std::to_string(child_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
        return -1;
    }
    // Its processor time so far, in clock ticks.
    long ticks() const {
        std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(all.substr(all.rfind(')') + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) user = std::stol(field);
            if (i == 15) system = std::stol(field);
        }
        return user + system;
    }

private:
    pid_t child_ = -1;
    int out_ = -1;
};

// The writing end of a FIFO, opened once the program has opened it to read
// (it then waits in a read), or -1 when the program ended first.
int writerOnceRead(const Started& program, const std::string& path) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO || !program.running()) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Writes a library into a FIFO through its writing end, which lets the
// program waiting on it go on.
void feed(int writer, const Bytes& library) {
    ASSERT_GE(writer, 0);
    EXPECT_EQ(::write(writer, library.data(), library.size()), static_cast<ssize_t>(library.size()));
    ::close(writer);
}

TEST(Walk, ALineIsWrittenAsSoonAsItIsFinal) {
    // The second library is a FIFO with no writer yet: the first one's line
    // must not wait for it, on many cores or on one.
    const Bytes worked = buildQlb(symbols({"DRAWBOX"}), symbols({}));
    for (const bool oneCore : {false, true}) {
        SCOPED_TRACE(oneCore ? "one core" : "every core");
        const dos::test_support::TemporaryDirectory directory;
        writeFile(directory / "A.QLB", worked);
        ASSERT_EQ(::mkfifo((directory / "PIPE.QLB").c_str(), 0600), 0);
        Started program({"find", "DRAWBOX", "A.QLB", "PIPE.QLB"}, directory.path(), oneCore);
        EXPECT_EQ(program.line(), "A.QLB: code DRAWBOX\n");
        feed(writerOnceRead(program, directory / "PIPE.QLB"), worked);
        std::string rest;
        EXPECT_EQ(program.finish(rest), 0);
        EXPECT_EQ(rest, "PIPE.QLB: code DRAWBOX\n");
    }
}

TEST(Walk, NeverMoreThreadsThanLibrariesAndNoneSpinsWhileItWaits) {
    // Three FIFOs named, no writer: each library waits for one.
    const dos::test_support::TemporaryDirectory directory;
    const std::vector<std::string> fifos{"P1.QLB", "P2.QLB", "P3.QLB"};
    for (const std::string& fifo : fifos) ASSERT_EQ(::mkfifo((directory / fifo).c_str(), 0600), 0);
    for (const bool oneCore : {false, true}) {
        SCOPED_TRACE(oneCore ? "one core" : "every core");
        std::vector<std::string> args{"find", "DRAWBOX"};
        args.insert(args.end(), fifos.begin(), fifos.end());
        Started program(args, directory.path(), oneCore);
        // Once the first library's reader waits, the program has nothing to do.
        const int first = writerOnceRead(program, directory / fifos[0]);
        const long before = program.ticks();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_LE(program.ticks() - before, 5);  // clock ticks of 10 ms
        if (oneCore)
            EXPECT_EQ(program.threads(), 1);
        else
            EXPECT_LE(program.threads(), 1 + static_cast<int>(fifos.size()) + SanitizerThreads);
        const Bytes library = buildQlb(symbols({"DRAWBOX"}), symbols({}));
        feed(first, library);
        for (std::size_t fifo = 1; fifo < fifos.size(); ++fifo) feed(writerOnceRead(program, directory / fifos[fifo]), library);
        std::string rest;
        EXPECT_EQ(program.finish(rest), 0);
        EXPECT_EQ(rest, "P1.QLB: code DRAWBOX\nP2.QLB: code DRAWBOX\nP3.QLB: code DRAWBOX\n");
    }
}


// What strace -f saw a program do: its calls, one a line, in the order they
// returned.
struct Traced {
    std::vector<std::string> calls;

    // The calls from the first that holds what on.
    std::size_t firstWith(std::string_view what) const {
        const auto found = std::find_if(calls.begin(), calls.end(),
                                        [&](const std::string& call) { return call.find(what) != std::string::npos; });
        return static_cast<std::size_t>(found - calls.begin());
    }
    // How many of the calls from..to open a library.
    long libraryOpens(std::size_t from, std::size_t to) const {
        return std::count_if(calls.begin() + static_cast<std::ptrdiff_t>(from),
                             calls.begin() + static_cast<std::ptrdiff_t>(to), [](const std::string& call) {
                                 return call.find("openat(") != std::string::npos &&
                                        call.find(".QLB\"") != std::string::npos;
                             });
    }
};

TEST(Walk, AReaderGoneStopsTheWalkAtOnceWithSigpipeIgnored) {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    // 20,000 libraries, each a line: far more than the pipe holds. The
    // reader takes the first line and closes its end, as head -1 does; the
    // program, SIGPIPE ignored (as a daemon's children have it), learns it at
    // its next write and then opens no library but those its threads had begun.
    const dos::test_support::TemporaryDirectory directory;
    const Bytes library = buildQlb(symbols({"DRAWBOX"}), symbols({}));
    for (int branch = 0; branch < 100; ++branch) {
        const fs::path below = directory.path() / "tree" / ("d" + std::to_string(100 + branch));
        fs::create_directories(below);
        for (int leaf = 0; leaf < 200; ++leaf) writeFile(below / ("L" + std::to_string(1000 + leaf) + ".QLB"), library);
    }
    const long threads = static_cast<long>(std::thread::hardware_concurrency());
    for (const bool oneCore : {false, true}) {
        SCOPED_TRACE(oneCore ? "one core" : "every core");
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const fs::path errors = directory / "err";
        const fs::path trace = directory / "trace";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (oneCore && !dos::test_support::keepToOneCore()) ::_exit(125);
            std::signal(SIGPIPE, SIG_IGN);  // kept through exec
            const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err < 0 || ::chdir(directory.path().c_str()) != 0) ::_exit(125);
            ::dup2(ends[1], 1);
            ::dup2(err, 2);
            ::alarm(60);
            // The leak checker of a sanitizer build cannot work under ptrace.
            const char* sanitizer = std::getenv("ASAN_OPTIONS");
            const std::string options = std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
            ::setenv("ASAN_OPTIONS", options.c_str(), 1);
            ::execl("/usr/bin/strace", "strace", "-f", "-qq", "-e", "trace=openat,write", "-o", trace.c_str(),
                    TARSEN_PROGRAM, "find", "DRAWBOX", "tree", static_cast<char*>(nullptr));
            ::_exit(126);
        }
        ::close(ends[1]);
        std::string first;
        for (char byte; first.find('\n') == std::string::npos && ::read(ends[0], &byte, 1) == 1;) first += byte;
        ::close(ends[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(first, "tree/d100/L1000.QLB: code DRAWBOX\n");
        EXPECT_EQ(dos::test_support::readHostFile(errors), "tarsen: write error: Broken pipe\n");

        Traced traced;
        std::istringstream lines(dos::test_support::readHostFile(trace));
        for (std::string line; std::getline(lines, line);) traced.calls.push_back(line);
        const std::size_t failed = traced.firstWith("EPIPE");
        ASSERT_LT(failed, traced.calls.size());
        const long before = traced.libraryOpens(0, failed);
        // Once the write failed, at most the library each other thread had
        // begun, and those begun while the failure reached them.
        EXPECT_LE(traced.libraryOpens(failed, traced.calls.size()), oneCore ? 0 : threads + 4)
            << before << " opened before";
        EXPECT_LE(before, 500);
    }
}

}  // namespace
}  // namespace tarsen::fixtures
