#pragma once
// The procedure-name listing in-process: the program harness (memory
// back-end, a temporary directory as drive C: and current directory) with a
// destination menu image, and the command run until it returns or ends the
// program.

#include <optional>
#include <string>

#include "qlb/ProcedureNames.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::testing {

class ListingHarness {
public:
    ListingHarness() { writeDestinationMenu(); }

    dos::MemoryBackend& keys() { return harness_.backend; }
    dos::Console& console() { return harness_.console; }
    Program& program() { return harness_.program; }
    Settings& settings() { return harness_.program.settings; }
    const std::filesystem::path& directory() const { return harness_.driveC.path(); }

    void put(const std::string& name, const Bytes& bytes) { harness_.writeFile(name, bytes); }
    bool exists(const std::string& name) const { return harness_.exists(name); }
    Bytes read(const std::string& name) const { return harness_.readFile(name); }

    // Runs the command, then closes every file as the main screen or the end
    // of the program does; the exit status if it ended the program.
    std::optional<int> run() {
        std::optional<int> status;
        try {
            PRINT_PROC_NAMES(harness_.program);
        } catch (const dos::ProgramEnd& end) {
            status = end.status();
        }
        harness_.console.CloseAllFiles();
        return status;
    }

    // A row of the screen, trailing blanks dropped.
    std::string row(int row) {
        const std::string text = harness_.row(row);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

private:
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

    ProgramHarness harness_;
};

}  // namespace tarsen::testing
