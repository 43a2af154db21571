#pragma once
// The whole program in-process: the memory back-end, a fresh temporary
// directory as drive C: (also the current directory) and a Program on them.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

#include "console/Console.h"
#include "console/MemoryBackend.h"
#include "shell/Program.h"

namespace tarsen::testing {

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarsen-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Keeps every distinct screen it was shown, so a test can look at what the
// program showed while it waited for a key.
class RecordingBackend : public dos::MemoryBackend {
public:
    void present(const dos::Screen& screen) override {
        MemoryBackend::present(screen);
        if (shown.empty() || shown.back().cells() != screen.cells()) shown.push_back(screen);
    }
    std::vector<dos::Screen> shown;
};

inline std::string rowText(const dos::Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= dos::ScreenColumns; ++column)
        text += static_cast<char>(screen.at(row, column).character);
    return text;
}

// Drive C: is the directory, and the current directory is its root.
inline dos::HostConfig driveConfig(const std::filesystem::path& directory) {
    dos::HostConfig config;
    config.drives = "C=" + directory.string();
    config.currentDirectory = directory.string();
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
        std::ofstream(driveC.path() / name, std::ios::binary) << content;
    }
    std::string readFile(const std::string& name) const {
        std::ifstream in(driveC.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(driveC.path() / name); }
};

}  // namespace tarsen::testing
