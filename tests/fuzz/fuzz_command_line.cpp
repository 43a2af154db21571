// Any command line for the command interpreter: DIR and ERASE with patterns
// and the redirections ">" and ">>" never crash, never hang on a pipe, never
// wait for a key, and never write through a link or into a file with other
// names. Every input meets the same drive: a scratch directory made afresh,
// holding libraries, a link to a file outside the drive, a pipe, two names of
// one file and a subdirectory.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "console/Console.h"
#include "tests/fuzz/FuzzConsole.h"
#include "tests/support/HostFiles.h"

namespace {

namespace fs = std::filesystem;
using dos::fuzz_support::ScriptedBackend;

// The drive's own files and what they hold.
const std::map<std::string, std::string> Contents = {
    {"temp.$$$", "an earlier listing"}, {"Long Name.txt", "long"}, {"HARD1", "hard"}, {"HARD2", "hard"}};

// Bytes 0xF0 to 0xFE stand for words of the interpreter and names of the
// drive, so that the fuzzer meets them soon; 0xFF takes the next byte as it is.
const char* const Words[] = {"dir ", "erase ", "del ", " >", ">>", "LINK.TXT", "PIPE", "HARD1",
                             "hard2", "temp.$$$", "LIBS", "\\*.QLB", "SUB\\", "nul", "LONGNA~1.TXT"};

dos::Text commandFrom(const std::uint8_t* data, std::size_t size) {
    dos::Text command;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 1 < size)
            command += static_cast<char>(data[++i]);
        else if (data[i] >= 0xF0 && data[i] < 0xFF)
            command += Words[data[i] - 0xF0];
        else
            command += static_cast<char>(data[i]);
    }
    return command;
}

struct Setup {
    dos::test_support::TemporaryDirectory scratch;
    fs::path drive = scratch.path() / "drive";
    ScriptedBackend backend;  // no keys: a command that waits for one ends the run
    std::unique_ptr<dos::Console> console;

    Setup() {
        dos::test_support::writeHostFile(scratch / "precious", "precious");
        makeDrive();
        dos::HostConfig config = dos::fuzz_support::fuzzDriveAt(drive);
        config.printer = "/dev/null";
        console = std::make_unique<dos::Console>(backend, config);
    }

    // Makes the drive afresh when a command changed it (most change nothing).
    void restoreDrive() {
        std::error_code error;
        std::size_t entries = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(drive, error)) {
            const std::string name = entry.path().filename().string();
            const auto expected = Contents.find(name);
            const bool intact = expected != Contents.end()
                                    ? entry.is_regular_file() && entry.file_size() == expected->second.size()
                                    : name == "LIBS" || name == "SUB" || name == "LINK.TXT" || name == "PIPE";
            if (!intact) return makeDrive();
            ++entries;
        }
        std::size_t libraries = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(drive / "LIBS", error)) {
            if (!entry.is_regular_file() || entry.file_size() != 4) return makeDrive();
            ++libraries;
        }
        if (error || entries != Contents.size() + 4 || libraries != 3 || !fs::is_empty(drive / "SUB")) makeDrive();
    }

    void makeDrive() {
        fs::remove_all(drive);
        fs::create_directories(drive / "LIBS");
        fs::create_directory(drive / "SUB");
        for (const char* name : {"LIBS/A.QLB", "LIBS/b.qlb", "LIBS/READ"})
            dos::test_support::writeHostFile(drive / name, "data");
        for (const auto& [name, content] : Contents)
            if (name != "HARD2") dos::test_support::writeHostFile(drive / name, content);
        fs::create_hard_link(drive / "HARD1", drive / "HARD2");
        fs::create_symlink(scratch.path() / "precious", drive / "LINK.TXT");
        mkfifo((drive / "PIPE").c_str(), 0600);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    const dos::Text command = commandFrom(data, size);
    // An empty command is the drop to the user's shell, not the interpreter.
    if (command.empty()) return 0;
    setup.restoreDrive();
    dos::Console& console = *setup.console;
    console.ClearScreen();
    try {
        console.RunCommand(command);
    } catch (const dos::DosError&) {
    } catch (const ScriptedBackend::OutOfKeys&) {
        std::abort();
    }
    if (dos::test_support::readHostFile(setup.scratch / "precious") != "precious") std::abort();
    if (fs::exists(setup.drive / "HARD1") && fs::exists(setup.drive / "HARD2") &&
        dos::test_support::readHostFile(setup.drive / "HARD2") != "hard")
        std::abort();
    if (fs::exists(setup.drive / "PIPE") && !fs::is_fifo(setup.drive / "PIPE")) std::abort();
    return 0;
}
