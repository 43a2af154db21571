#pragma once
// The whole directory listing in-process: a temporary directory as drive C:
// with C:\WORK current and C:\LIBS holding Quick Libraries, a printer captured
// into a file, scripted keys and a recorded screen.

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/Console.h"
#include "program/Program.h"
#include "tests/support/HostFiles.h"
#include "tests/support/MemoryBackend.h"

namespace tarsen {

// Keeps every screen the program showed, so that a test can look at the
// moment a prompt stood on it.
class RecordingBackend : public dos::MemoryBackend {
public:
    void present(const dos::Screen& screen) override {
        MemoryBackend::present(screen);
        shown.push_back(screen);
    }
    void readKeys(std::deque<dos::Key>& queue, std::chrono::milliseconds maxWait) override {
        if (beforeRead) beforeRead();
        MemoryBackend::readKeys(queue, maxWait);
    }
    std::vector<dos::Screen> shown;
    // Called each time the program looks for keys: lets a test change the
    // world while the program waits.
    std::function<void()> beforeRead;
};

inline std::string rowOf(const dos::Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= dos::ScreenColumns; ++column)
        text += static_cast<char>(screen.at(row, column).character);
    return text;
}

inline std::string padded(std::string text) {
    text.resize(dos::ScreenColumns, ' ');
    return text;
}

inline std::string readHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeHostFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A screen image of the whole text screen: every cell this character.
inline std::string screenImageOf(char fill) {
    std::string image{'\xFD', '\x00', '\xB8', '\x00', '\x00', '\xA0', '\x0F'};
    for (int cell = 0; cell < dos::ScreenRows * dos::ScreenColumns; ++cell) image += {fill, '\x07'};
    return image;
}

class ListingTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = drive_.path();
        std::filesystem::create_directories(root_ / "WORK");
        std::filesystem::create_directories(root_ / "LIBS");
        addLibrary("A.QLB");
        addLibrary("B.QLB");
        writeHostFile(root_ / "WORK" / "list.ovl", screenImageOf('L'));
        config_.drives = "C=" + root_.string();
        config_.currentDirectory = (root_ / "WORK").string();
        config_.printer = (root_ / "printer.out").string();
    }

    // The program, made at first use so that a test can change the drives first.
    Program& program() {
        if (!program_) {
            console_ = std::make_unique<dos::Console>(backend_, config_);
            program_ = std::make_unique<Program>(*console_);
        }
        return *program_;
    }
    dos::Console& console() { return program().dos; }

    void addLibrary(const std::string& name, const std::string& folder = "LIBS") {
        writeHostFile(root_ / folder / name, "not read by the listing");
    }
    void removeLibraries() {
        for (const char* name : {"A.QLB", "B.QLB"}) std::filesystem::remove(root_ / "LIBS" / name);
    }

    // The screen as the program left it.
    std::string row(int row) { return rowOf(console().screen(), row); }
    // The screen as it was shown at the last moment that row held text.
    const dos::Screen& shownWith(int row, const std::string& text) {
        for (auto screen = backend_.shown.rbegin(); screen != backend_.shown.rend(); ++screen)
            if (rowOf(*screen, row) == padded(text)) return *screen;
        ADD_FAILURE() << "row " << row << " never showed \"" << text << "\"";
        static const dos::Screen blank;
        return blank;
    }

    std::string printed() { return readHostFile(root_ / "printer.out"); }
    std::string hostFile(const std::string& relative) { return readHostFile(root_ / relative); }
    bool exists(const std::string& relative) { return std::filesystem::exists(root_ / relative); }

    // The free-space line as the drive's own free space makes it.
    std::string freeSpaceLine() {
        struct statvfs info {};
        if (statvfs(root_.c_str(), &info) != 0) return "statvfs failed";
        const unsigned long long free =
            std::min<unsigned long long>(1ULL * info.f_bavail * info.f_frsize, 2147483647ULL);
        return " " + std::to_string(free) + " Bytes free";
    }

    dos::test_support::TemporaryDirectory drive_;
    std::filesystem::path root_;
    dos::HostConfig config_;
    RecordingBackend backend_;

private:
    std::unique_ptr<dos::Console> console_;
    std::unique_ptr<Program> program_;
};

// The texts of the listing, as the user sees them.
inline const std::string RuleLine = " " + std::string(79, '-');
inline const std::string ClosingPrompt = "                       Press Any Key to Continue";
inline const std::string PathPrompt = " Please enter the path to where the .QLB files are located: ";
inline const std::string FileNamePrompt =
    " Please enter the name of the file to print to (Default: QLBPROC.LST): ";
inline const std::string FileHeading = "               Quick Library files in directory ";

}  // namespace tarsen
