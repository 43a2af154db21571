// tarsen init: the six screen images the program carries and five empty
// settings, made where missing and kept where present.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/commands/ScreenImages.h"
#include "tests/cli/RunTarsen.h"
#include "tests/support/HostFiles.h"

namespace tarsen::fixtures {
namespace {

namespace fs = std::filesystem;

using dos::test_support::readHostFile;
using dos::test_support::writeHostFile;

// In the order in which init reports them, settings first. said() builds the expected output from
// this list, so the order matters as much as the names.
const char* const Files[] = {"TARSEN.DEF", "cs.ovl", "hdr2.ovl", "main.ovl", "list.ovl", "DEFSET.OVL", "soreg.ovl"};

// The images are read from the source tree. Without the variable the test has to be started in the
// root of that tree.
fs::path screensDirectory() {
    const char* source = std::getenv("TARSEN_SOURCE_DIR");
    return fs::path(source ? source : ".") / "screens";
}

// The directory is put before the file name as it is, so it must bring its own slash; an empty one
// gives the bare names.
std::string said(const std::string& what, const std::string& directory) {
    std::string text;
    for (const char* file : Files) text += what + " " + directory + file + "\n";
    return text;
}

class Init : public testing::Test {
protected:
    // Runs in the temporary directory, which is new for each test, so relative arguments never
    // meet files left by another one.
    Finished init(const std::vector<std::string>& args, const std::string& locale = "C") {
        std::vector<std::string> all{"init"};
        all.insert(all.end(), args.begin(), args.end());
        return runTarsen(all, locale, directory_.path());
    }
    dos::test_support::TemporaryDirectory directory_;
};

TEST_F(Init, TheBuiltInImagesAreTheScreenImages) {
    ASSERT_EQ(cli::screenImages.size(), 6u);
    for (const cli::EmbeddedFile& image : cli::screenImages) {
        const std::string committed = readHostFile((screensDirectory() / std::string(image.name)).string());
        // The size is asserted first, so a file that is short or could not be read stops the test
        // here with its name.
        ASSERT_EQ(committed.size(), 4007u) << image.name;
        EXPECT_TRUE(image.bytes == committed) << image.name << " differs from screens/";
    }
}

TEST_F(Init, MakesTheDirectoryAndEveryFileThenKeepsThem) {
    const Finished first = init({"place/to/start"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "");
    // The line for the directory appears only when it had to be made; the second run below has
    // none.
    EXPECT_EQ(first.out, "made place/to/start\n" + said("made", "place/to/start/"));
    const fs::path place = directory_.path() / "place/to/start";
    // Five empty lines of two bytes each, one for every setting.
    EXPECT_EQ(readHostFile(place / "TARSEN.DEF"), "\r\n\r\n\r\n\r\n\r\n");
    for (const char* image : {"cs.ovl", "hdr2.ovl", "main.ovl", "list.ovl", "DEFSET.OVL", "soreg.ovl"})
        EXPECT_TRUE(readHostFile(place / image) == readHostFile(screensDirectory() / image)) << image;

    // One file is changed and one removed, so the second run must show both outcomes at once: what
    // is there is kept with its content, what is missing is made again.
    writeHostFile(place / "TARSEN.DEF", "LIBS\r\n3\r\n\r\n1\r\n\r\n");
    fs::remove(place / "list.ovl");
    // Now with a slash at the end, which must not be doubled in the output.
    const Finished second = init({"place/to/start/"});
    EXPECT_EQ(second.status, 0);
    std::string expected = said("kept", "place/to/start/");
    // Only the first four characters of that one line are exchanged.
    expected.replace(expected.find("kept place/to/start/list.ovl"), 4, "made");
    EXPECT_EQ(second.out, expected);
    EXPECT_EQ(readHostFile(place / "TARSEN.DEF"), "LIBS\r\n3\r\n\r\n1\r\n\r\n");
    EXPECT_TRUE(readHostFile(place / "list.ovl") == readHostFile(screensDirectory() / "list.ovl"));
}

TEST_F(Init, TheCurrentDirectoryByDefault) {
    const Finished run = init({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, said("made", ""));
    EXPECT_TRUE(fs::exists(directory_.path() / "soreg.ovl"));
}

TEST_F(Init, AFileInAnyLetterCaseIsKept) {
    // The program finds MAIN.OVL for main.ovl; a second entry would make the
    // two clash in its view of the directory.
    writeHostFile(directory_ / "MAIN.OVL", "mine");
    writeHostFile(directory_ / "tarsen.def", "mine");
    const Finished run = init({"."});
    EXPECT_EQ(run.status, 0);
    // The output gives the name found on disk, not the spelling the program would have used.
    EXPECT_NE(run.out.find("kept ./tarsen.def\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("kept ./MAIN.OVL\n"), std::string::npos) << run.out;
    int mainImages = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_.path()))
        if (entry.path().filename() == "MAIN.OVL" || entry.path().filename() == "main.ovl") ++mainImages;
    EXPECT_EQ(mainImages, 1);
    EXPECT_EQ(readHostFile(directory_ / "MAIN.OVL"), "mine");
}

TEST_F(Init, WhatCannotBeMadeIsSaidAndTheRestIsMade) {
    // A directory in the place of an image can be neither kept nor overwritten.
    fs::create_directory(directory_.path() / "main.ovl");
    writeHostFile(directory_ / "plain", "");
    const Finished run = init({"."});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tarsen: ./main.ovl: not a regular file\n");
    // soreg.ovl comes after main.ovl in the list, so this line shows that the failure did not end
    // the run.
    EXPECT_NE(run.out.find("made ./soreg.ovl\n"), std::string::npos);

    const Finished under = init({"plain/sub"});
    EXPECT_EQ(under.status, 2);
    // Without the directory no file is tried: there is one error line and nothing else.
    EXPECT_EQ(under.out, "");
    EXPECT_EQ(under.err, "tarsen: plain/sub: Not a directory\n");
}

}  // namespace
}  // namespace tarsen::fixtures
