// The look at the directory the program starts in, before the terminal is
// opened: none of its files there is refused, any one of them lets it start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "cli/commands/ScreenImages.h"
#include "shell/StartUp.h"
#include "tests/support/DriveConfig.h"
#include "tests/support/HostFiles.h"

namespace tarsen {
namespace {

using dos::test_support::TemporaryDirectory;
using dos::test_support::writeHostFile;

// Names in the directory that are none of the program's files.
void writeOtherFiles(const TemporaryDirectory& directory) {
    // A check that matched only part of a name would take .TARSEN.DEF or cs.ovl.bak for one of the
    // program's files, so these names see to it that whole names are compared.
    for (const char* name : {"README", "LIB.QLB", ".TARSEN.DEF", "cs.ovl.bak", "MAIN~1.OVL"})
        writeHostFile(directory / name, "x");
    std::filesystem::create_directory(directory.path() / "screens");
}

TEST(StartingDirectory, ADirectoryHoldingNoneOfTheProgramsFilesIsRefusedWithTheWayToMakeItReady) {
    TemporaryDirectory directory;
    writeOtherFiles(directory);
    dos::HostConfig mapped = dos::test_support::driveConfigAt(directory.path());
    dos::HostConfig unmapped = mapped;  // drive C: the host's root
    // With no drive map at all the refusal must still name the same host directory, which is why
    // both configurations share one expected text.
    unmapped.drives.reset();
    for (const dos::HostConfig& config : {mapped, unmapped}) {
        try {
            refuseAnUnpreparedDirectory(config);
            // Records the failure without leaving the test, so the second configuration is tried
            // too; an exception of another type escapes the catch and fails the test by itself.
            ADD_FAILURE() << "started in a directory holding none of its files";
        } catch (const dos::ConfigurationError& refusal) {
            EXPECT_EQ(std::string(refusal.what()),
                      directory.path().string() +
                          " holds no TARSEN.DEF or screen images; run \"tarsen init\" there first, or start "
                          "tarsen in a directory made by it");
        }
    }
}

TEST(StartingDirectory, AnyOneOfItsFilesInAnyLetterCaseLetsTheProgramStart) {
    for (const dos::Text& name : StartingFiles) {
        for (const bool upper : {false, true}) {
            // A new directory for each name and case leaves this one file alone in deciding the
            // outcome.
            TemporaryDirectory directory;
            writeOtherFiles(directory);
            std::string hostName = name;
            std::transform(hostName.begin(), hostName.end(), hostName.begin(),
                           [&](unsigned char c) { return static_cast<char>(upper ? std::toupper(c) : std::tolower(c)); });
            // The file is empty: its presence is enough, its content is not looked at here.
            writeHostFile(directory / hostName, "");
            EXPECT_NO_THROW(refuseAnUnpreparedDirectory(dos::test_support::driveConfigAt(directory.path())))
                << hostName;
        }
    }
}

TEST(StartingDirectory, ItsFilesAreTheDefaultsFileAndTheScreenImagesThatInitMakes) {
    std::set<std::string> made{DefaultsFileName};
    // Both sides are compared as sets, so order does not matter, but an image added to only one of
    // the two lists fails the test.
    for (const cli::EmbeddedFile& image : cli::screenImages) made.emplace(image.name);
    EXPECT_EQ(std::set<std::string>(StartingFiles.begin(), StartingFiles.end()), made);
}

}  // namespace
}  // namespace tarsen
