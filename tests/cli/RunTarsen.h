#pragma once
// Runs the tarsen program itself, as a script would: arguments, a locale, a
// working directory and standard input in; exit status, standard output,
// standard error and the largest memory it held out.

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/HostFiles.h"
#include "tests/support/Processes.h"

extern char** environ;

namespace tarsen::fixtures {

// Whether the program is built with the address sanitizer, whose own
// reservations no limit on memory holds and whose own memory a peak measures.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
// Its build's undefined-behaviour checks test memory through a pipe of their
// own, two descriptors that a tight limit on open files does not leave them.
inline constexpr bool SanitizerTakesDescriptors = UnderAddressSanitizer;
// The threads the thread sanitizer adds to a program of its build that
// starts threads: one.
// Its threads share one table of file descriptors, as on a host that
// refuses them tables of their own.
#if defined(__SANITIZE_THREAD__)
inline constexpr int SanitizerThreads = 1;
inline constexpr bool SharedDescriptorTable = true;
#else
inline constexpr int SanitizerThreads = 0;
inline constexpr bool SharedDescriptorTable = false;
#endif

// How the program is run, besides its arguments.
struct RunSetting {
    std::optional<std::string> input;  // written to a pipe on its standard input; else /dev/null
    std::optional<std::string> inputFile;  // else a host file opened as its standard input
    bool discardOutput = false;        // standard output to /dev/null, for a listing too large to keep
    bool fullOutput = false;           // standard output to /dev/full, where every write fails
    std::optional<rlim_t> addressSpace;  // a limit on its memory, in bytes
    std::optional<rlim_t> stackSize;     // a limit on its stack, in bytes
    std::optional<rlim_t> descriptors;   // a limit on its open files (ulimit -n)
    // Standard error into out with standard output, each line where it was
    // written: the place of the errors among the lines.
    bool errorsAmongLines = false;
    bool oneCore = false;  // allowed the first core it may use, and no other
    // Run by an ordinary user when the tests run as root, whom a directory
    // without permissions does not stop.
    bool unprivileged = false;
    std::vector<std::string> environment;  // NAME=VALUE, besides the tests' own
    std::optional<std::string> program;    // another build of it; else TARSEN_PROGRAM
};

// The user an unprivileged run is: nobody.
inline constexpr uid_t UnprivilegedUser = 65534;

struct Finished {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string out;
    std::string err;
    long peakKiB = 0;  // its largest resident memory
};

inline Finished runTarsen(const std::vector<std::string>& args, const std::string& locale,
                          const std::filesystem::path& directory, const RunSetting& setting = {}) {
    dos::test_support::TemporaryDirectory captured;
    const std::string outFile = setting.discardOutput ? "/dev/null"
                                : setting.fullOutput  ? "/dev/full"
                                                      : captured / "out";
    const std::string errFile = captured / "err";

    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        if (!entry.starts_with("LANG=") && !entry.starts_with("LC_")) environment.push_back(entry);
    }
    environment.push_back("LC_ALL=" + locale);
    environment.insert(environment.end(), setting.environment.begin(), setting.environment.end());
    // The build tree may lie in a directory only its owner may enter (a clone
    // made in mkdtemp's directory): the ordinary user runs a copy of the
    // program from a directory it may reach.
    std::string program = setting.program.value_or(TARSEN_PROGRAM);
    if (setting.unprivileged && ::geteuid() == 0) {
        namespace fs = std::filesystem;
        program = captured / "tarsen";
        fs::copy_file(setting.program.value_or(TARSEN_PROGRAM), program);
        fs::permissions(captured.path(), fs::perms::owner_all | fs::perms::others_exec);
        fs::permissions(program, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    }
    std::vector<char*> envp, argv{program.data()};
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    if (setting.input && ::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int in = setting.input       ? pipeEnds[0]
                       : setting.inputFile ? ::open(setting.inputFile->c_str(), O_RDONLY)
                                           : ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = setting.errorsAmongLines ? ::dup(out) : ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(125);
        const auto limit = [](int resource, std::optional<rlim_t> most) {
            if (!most) return;
            const rlimit value{*most, *most};
            if (::setrlimit(resource, &value) != 0) ::_exit(125);
        };
        limit(RLIMIT_AS, setting.addressSpace);
        limit(RLIMIT_STACK, setting.stackSize);
        if (setting.oneCore && !dos::test_support::keepToOneCore()) ::_exit(125);
        if (setting.unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedUser) != 0 || ::setuid(UnprivilegedUser) != 0))
            ::_exit(125);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Nothing more of the test's is open in the program, so that a
        // limit on its open files leaves it what it would leave a shell's.
        ::close_range(3, ~0U, 0);
        limit(RLIMIT_NOFILE, setting.descriptors);
        ::alarm(120);  // a program that hangs ends, and fails its test
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(126);
    }
    if (setting.input) {
        ::close(pipeEnds[0]);
        // What the program does not read is left: a write to a pipe nobody reads fails.
        std::signal(SIGPIPE, SIG_IGN);
        std::string_view left = *setting.input;
        while (!left.empty()) {
            const ssize_t wrote = ::write(pipeEnds[1], left.data(), left.size());
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) break;
            left.remove_prefix(static_cast<std::size_t>(wrote));
        }
        ::close(pipeEnds[1]);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0) {
    }
    Finished finished;
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!setting.discardOutput && !setting.fullOutput) finished.out = dos::test_support::readHostFile(outFile);
    finished.err = dos::test_support::readHostFile(errFile);
    finished.peakKiB = usage.ru_maxrss;
    return finished;
}

}  // namespace tarsen::fixtures
