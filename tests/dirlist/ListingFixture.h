#pragma once
// The whole directory listing in-process: a temporary directory as drive C:
// with C:\WORK current and C:\LIBS holding Quick Libraries, a printer captured
// into a file, scripted keys and a recorded screen.

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/Console.h"
#include "program/Program.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ProgramHarness.h"

namespace tarsen {

using dos::test_support::readHostFile;
using dos::test_support::writeHostFile;
using fixtures::padded;
using fixtures::RecordingBackend;
using fixtures::rowText;
using fixtures::screenImageOf;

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
    std::string row(int row) { return rowText(console().screen(), row); }
    // The screen as it was shown at the last moment that row held text.
    const dos::Screen& shownWith(int row, const std::string& text) {
        for (auto screen = backend_.shown.rbegin(); screen != backend_.shown.rend(); ++screen)
            if (rowText(*screen, row) == padded(text)) return *screen;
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
