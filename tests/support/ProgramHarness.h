#pragma once
// The whole program in-process: the memory back-end, a fresh temporary
// directory as drive C: (also the current directory) and a Program on them.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

#include "console/Console.h"
#include "program/Program.h"
#include "screens/ScreenSource.h"
#include "tests/support/HostFiles.h"
#include "tests/support/MemoryBackend.h"

namespace tarsen::fixtures {

using dos::test_support::TemporaryDirectory;

// Keeps every distinct screen it was shown, so a test can look at what the
// program showed while it waited for a key, and lets a test act on the world
// each time the program looks for keys, or as each scripted key is handed
// over (a file appears while a message waits).
class RecordingBackend : public dos::MemoryBackend {
public:
    void present(const dos::Screen& screen) override {
        MemoryBackend::present(screen);
        if (shown.empty() || shown.back().cells() != screen.cells()) shown.push_back(screen);
    }
    void readKeys(std::deque<dos::Key>& queue, std::chrono::milliseconds maxWait) override {
        if (beforeRead) beforeRead();
        const std::size_t before = queue.size();
        MemoryBackend::readKeys(queue, maxWait);
        if (queue.size() > before && afterKey) afterKey(++keysHandedOver);
    }
    std::vector<dos::Screen> shown;
    // Called each time the program looks for keys.
    std::function<void()> beforeRead;
    // Called with 1 for the first key handed over, 2 for the second, ...
    std::function<void(int)> afterKey;
    int keysHandedOver = 0;
};

inline std::string rowText(const dos::Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= dos::ScreenColumns; ++column)
        text += static_cast<char>(screen.at(row, column).character);
    return text;
}

// The text padded with blanks to a whole screen row.
inline std::string padded(std::string text) {
    text.resize(dos::ScreenColumns, ' ');
    return text;
}

// A screen image whose every cell holds the marker, so a test can tell which
// image stands on the screen.
inline std::string screenImageOf(char marker) {
    dos::CellGrid cells;
    cells.fill(dos::Cell{static_cast<std::uint8_t>(marker), 0x07});
    return screens::imageFile(cells);
}

// Drive C: is the directory, and the current directory is its root. The
// command interpreter is a program that ends at once, so a drop to it never
// waits for a terminal.
inline dos::HostConfig driveConfig(const std::filesystem::path& directory) {
    dos::HostConfig config;
    config.drives = "C=" + directory.string();
    config.currentDirectory = directory.string();
    config.comspec = "/bin/true";
    return config;
}

struct ProgramHarness {
    TemporaryDirectory driveC;
    RecordingBackend backend;
    dos::Console console{backend, driveConfig(driveC.path())};
    Program program{console};

    dos::Screen& screen() { return console.screen(); }
    std::string row(int row) { return rowText(console.screen(), row); }

    void writeFile(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories((driveC.path() / name).parent_path());
        std::ofstream(driveC.path() / name, std::ios::binary) << content;
    }
    std::string readFile(const std::string& name) const {
        std::ifstream in(driveC.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(driveC.path() / name); }

    void writeImage(const std::string& name, char marker) const { writeFile(name, screenImageOf(marker)); }
    // The names of the entries of drive C:'s root.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(driveC.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace tarsen::fixtures
