// Any file given as a Quick Library is listed into a disk file without a
// crash, a hang or a read out of bounds, and the listing stays within what
// the file's size allows.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "console/Console.h"
#include "program/Program.h"
#include "qlb/ProcedureNames.h"
#include "tests/support/HostFiles.h"
#include "tests/support/QlbBuilder.h"

namespace {

// Keys from a script; waiting for a key that the script does not hold ends
// the run at once (the error handler waiting after a bad position, say).
class ScriptedBackend : public dos::Backend {
public:
    struct OutOfKeys {};
    explicit ScriptedBackend(const dos::Text& keys) {
        for (char key : keys) keys_.push_back(dos::Key(1, key));
    }
    void present(const dos::Screen&) override {}
    void readKeys(std::deque<dos::Key>& queue, std::chrono::milliseconds) override {
        if (keys_.empty()) throw OutOfKeys{};
        queue.push_back(keys_.front());
        keys_.pop_front();
    }
    void beep() override {}
    void suspend() override {}
    void resume(const dos::Screen&) override {}
    dos::Clock::time_point now() override { return {}; }

private:
    std::deque<dos::Key> keys_;
};

const std::filesystem::path& drive() {
    static const dos::testing::TemporaryDirectory directory;
    return directory.path();
}

// Random bytes seldom hold the magic word where the executable header points,
// so the walk would hardly be reached: an odd first byte (never examined by
// the reader) puts it there.
std::string libraryFrom(const std::uint8_t* data, std::size_t size) {
    std::string library(reinterpret_cast<const char*>(data), size);
    if (size < 24 || (data[0] & 1) == 0) return library;
    auto field = [&](std::size_t at) { return std::size_t{data[at]} | std::size_t{data[at + 1]} << 8; };
    const std::size_t header = (field(8) + field(22)) * 16 + field(20);
    if (header + 8 <= size) {
        library[header + 6] = '\x75';
        library[header + 7] = '\x6C';
    }
    return library;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string library = libraryFrom(data, size);
    tarsen::testing::writeFile(drive() / "LIB.QLB", library);

    dos::HostConfig config;
    config.drives = "C=" + drive().string();
    config.currentDirectory = drive().string();
    config.searchPath = "/nonexistent";
    ScriptedBackend backend("lib\r");
    dos::Console console(backend, config);
    tarsen::Program program(console);
    program.settings.DEFOUT_DEVICE = "2";
    program.settings.DEFPATH_QLB = "C:";
    program.settings.DEFOUT_FILE_NAME = "OUT.LST";
    try {
        tarsen::PRINT_PROC_NAMES(program);
    } catch (const dos::ProgramEnd&) {
        return 0;  // not a library
    } catch (const ScriptedBackend::OutOfKeys&) {
        return 0;  // a position before the file, reported
    }
    console.CloseAllFiles();

    // Each table lists at most one line per entry that the file holds, plus
    // its first entry and the one cut by the end; a name is at most 39 bytes.
    const std::string listing = dos::testing::readHostFile(drive() / "OUT.LST");
    std::size_t lines = 0;
    std::size_t lineStart = 0;
    for (std::size_t end; (end = listing.find("\r\n", lineStart)) != std::string::npos;
         lineStart = end + 2) {
        if (end - lineStart > 2 + 39) std::abort();
        ++lines;
    }
    if (lines > 6 + 2 * (size / 8 + 2)) std::abort();
    return 0;
}
