#pragma once
// Runs the tarsen program itself, as a script would: arguments, a locale and
// a working directory in; exit status, standard output and standard error out.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/HostFiles.h"

extern char** environ;

namespace tarsen::fixtures {

struct Finished {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string out;
    std::string err;
};

inline Finished runTarsen(const std::vector<std::string>& args, const std::string& locale,
                          const std::filesystem::path& directory) {
    dos::test_support::TemporaryDirectory captured;
    const std::string outFile = captured / "out", errFile = captured / "err";

    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        if (!entry.starts_with("LANG=") && !entry.starts_with("LC_")) environment.push_back(entry);
    }
    environment.push_back("LC_ALL=" + locale);
    std::vector<char*> envp, argv{const_cast<char*>(TARSEN_PROGRAM)};
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(125);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(126);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    Finished finished;
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.out = dos::test_support::readHostFile(outFile);
    finished.err = dos::test_support::readHostFile(errFile);
    return finished;
}

}  // namespace tarsen::fixtures
