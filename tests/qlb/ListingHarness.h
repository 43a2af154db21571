#pragma once
// The procedure-name listing in-process: the memory back-end, a temporary
// directory as drive C: and current directory holding a destination menu
// image, a printer captured in a file, and the command run until it returns
// or ends the program.

#include <optional>
#include <string>

#include "qlb/ProcedureNames.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {

class ListingHarness {
public:
    ListingHarness() { writeDestinationMenu(); }

    dos::MemoryBackend& keys() { return backend_; }
    dos::Console& console() { return console_; }
    Program& program() { return program_; }
    Settings& settings() { return program_.settings; }
    const std::filesystem::path& directory() const { return driveC_.path(); }

    void put(const std::string& name, const Bytes& bytes) { writeFile(directory() / name, bytes); }
    bool exists(const std::string& name) const { return std::filesystem::exists(directory() / name); }
    Bytes read(const std::string& name) const { return readHost(directory() / name); }
    Bytes printed() const { return readHost(printerDirectory_.path() / "printer.out"); }

    // Runs the command, then closes every file as the main screen or the end
    // of the program does; the exit status if it ended the program.
    std::optional<int> run() {
        std::optional<int> status;
        try {
            PRINT_PROC_NAMES(program_);
        } catch (const dos::ProgramEnd& end) {
            status = end.status();
        }
        console_.CloseAllFiles();
        return status;
    }

    // A row of the screen, trailing blanks dropped.
    std::string row(int row) {
        const std::string text = rowText(console_.screen(), row);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

private:
    static Bytes readHost(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    dos::HostConfig config() const {
        dos::HostConfig config = driveConfig(driveC_.path());
        config.printer = (printerDirectory_.path() / "printer.out").string();
        return config;
    }

    // A destination menu image: one row of text at row 5.
    void writeDestinationMenu() {
        const std::string text = "R Return  S Screen  D Disk  P Printer";
        Bytes image{'\xFD', '\x00', '\xB8', '\x80', '\x02'};  // segment B800, offset 4 rows in
        const std::size_t length = text.size() * 2;
        image += static_cast<char>(length & 0xFF);
        image += static_cast<char>(length >> 8);
        for (char c : text) image += std::string{c, '\x07'};
        put("list.ovl", image);
    }

    TemporaryDirectory driveC_;
    TemporaryDirectory printerDirectory_;
    dos::MemoryBackend backend_;
    dos::Console console_{backend_, config()};
    Program program_{console_};
};

}  // namespace tarsen::fixtures
