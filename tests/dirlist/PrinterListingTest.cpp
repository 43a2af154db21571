/*
 * Exercises the listing that goes to the printer, comparing the captured printer file byte for
 * byte. Only the directory is asked for, and not even that when a default is set. Names are
 * printed in zones of 14 columns on lines of 80, and the last row is left without a line end, so
 * exact blanks and CR LF pairs matter. Failures are reported on the printer, while the screen
 * keeps the prompts and what the command interpreter says.
 */
#include "dirlist/DirectoryListing.h"
#include "tests/dirlist/ListingFixture.h"

namespace tarsen {
namespace {

class PrinterListing : public ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        program().settings.DEFOUT_DEVICE = "1";
    }
    void listTyping(const std::string& directory) {
        backend_.type(directory + "\rx");
        DISPLAY_QLB_FILES(program());
    }
    // Two empty lines, the heading line, the rule line and the empty printer
    // line that follows it, 80 characters long.
    static std::string heading(const std::string& directory) {
        // RuleLine fills all 80 columns, so the printer's own line break comes on top of the one
        // that ends the text. The same would happen to a heading of 80 characters, so this form
        // fits directories of up to 31 characters.
        return "\r\n\r\n" + FileHeading + directory + "\r\n" + RuleLine + "\r\n\r\n";
    }
    static std::string name(char letter) { return std::string(1, letter) + "        QLB"; }

    // "temp.$$$" in the current directory leads to a directory holding two
    // files, through a link to it or as that directory itself.
    void listBesideAScratchDirectory(bool link) {
        const std::filesystem::path directory = root_ / (link ? "ELSEWHERE" : "WORK/temp.$$$");
        std::filesystem::create_directory(directory);
        writeHostFile(directory / "ONE.TXT", "1");
        writeHostFile(directory / "TWO.TXT", "2");
        if (link) std::filesystem::create_directory_symlink(directory, root_ / "WORK/temp.$$$");
        // Were anything asked, the answer would be yes.
        backend_.type("C:\\LIBS\rY\rx");
        DISPLAY_QLB_FILES(program());
        EXPECT_EQ(readHostFile(directory / "ONE.TXT"), "1");
        EXPECT_EQ(readHostFile(directory / "TWO.TXT"), "2");
        EXPECT_EQ(printed(), heading("C:\\LIBS") + "\r\nNo .QLB files Found\r\n");
        // What the interpreter says of the erase, then the closing prompt.
        EXPECT_EQ(row(4), padded("File not found"));
        EXPECT_EQ(row(6), padded(ClosingPrompt));
    }
};

TEST_F(PrinterListing, PrintsTheNamesInZonesAndLeavesTheLastRowOpen) {
    listTyping("C:\\LIBS");
    // The first zone of the first row stays blank. Each name has 12 characters, so two blanks
    // carry it to the next zone of 14.
    EXPECT_EQ(printed(), heading("C:\\LIBS") + std::string(14, ' ') + name('A') + "  " + name('B'));
    EXPECT_EQ(row(3), padded(PathPrompt + "C:\\LIBS"));
    EXPECT_EQ(row(4), padded(""));
    EXPECT_EQ(row(5), padded(ClosingPrompt));
    EXPECT_EQ(backend_.presented().at(5, 1).attribute, 0x17);
    EXPECT_EQ(console().screen().attribute(), 0x07);
    EXPECT_FALSE(exists("WORK/temp.$$$"));
}

TEST_F(PrinterListing, WithTheDefaultDirectoryNothingIsAsked) {
    program().settings.DEFPATH_QLB = " C:\\LIBS ";
    backend_.type("x");
    DISPLAY_QLB_FILES(program());
    EXPECT_EQ(printed(), heading("C:\\LIBS") + std::string(14, ' ') + name('A') + "  " + name('B'));
    EXPECT_EQ(row(1), padded(""));
    EXPECT_EQ(row(2), padded(ClosingPrompt));
}

TEST_F(PrinterListing, FourNamesOnTheFirstRowFiveOnEachLaterOne) {
    for (char letter = 'C'; letter <= 'J'; ++letter) addLibrary(std::string(1, letter) + ".QLB");
    listTyping("C:\\LIBS");
    // Ten names: the blank first zone leaves room for four, the next row takes five, and J stands
    // alone on an open row.
    const std::string rows = std::string(14, ' ') + name('A') + "  " + name('B') + "  " + name('C') + "  " +
                             name('D') + "\r\n" + name('E') + "  " + name('F') + "  " + name('G') + "  " +
                             name('H') + "  " + name('I') + "\r\n" + name('J');
    EXPECT_EQ(printed(), heading("C:\\LIBS") + rows);
}

TEST_F(PrinterListing, TheNextPrintedListingCompletesTheOpenRow) {
    listTyping("C:\\LIBS");
    const std::string once = printed();
    listTyping("C:\\LIBS");
    // The second heading begins with CR LF, which ends the row left open by the first listing; no
    // extra line end is added between them.
    EXPECT_EQ(printed(), once + once);
}

TEST_F(PrinterListing, ADirectoryWithoutLibrariesPrintsTheHeadingAlone) {
    removeLibraries();
    listTyping("C:\\LIBS");
    // An empty directory is not a failure, so no report follows the heading.
    EXPECT_EQ(printed(), heading("C:\\LIBS"));
    EXPECT_EQ(row(5), padded(ClosingPrompt));
}

TEST_F(PrinterListing, ADriveThatDoesNotExistIsReportedOnThePrinter) {
    listTyping("Q:\\LIBS");
    EXPECT_EQ(printed(), heading("Q:\\LIBS") + "\r\nNo .QLB files Found\r\n");
    EXPECT_EQ(row(5), padded(ClosingPrompt));
    EXPECT_FALSE(exists("WORK/temp.$$$"));
}

TEST_F(PrinterListing, AFailedDirectoryCommandIsReportedOnThePrinter) {
    // Over 124 characters of command text; the directory is broken into
    // printer lines of 80 on a line of its own.
    const std::string directory = "C:\\" + std::string(102, 'N');
    // As a default it is not asked for, which puts the interpreter's answer on row 1. Its 105
    // characters print as 80 and 25, and the command around it reaches 125 characters, one too
    // many to run.
    program().settings.DEFPATH_QLB = directory;
    backend_.type("x");
    DISPLAY_QLB_FILES(program());
    EXPECT_EQ(printed(), "\r\n\r\n" + FileHeading + "\r\n" + directory.substr(0, 80) + "\r\n" +
                             directory.substr(80) + "\r\n" + RuleLine + "\r\n\r\n" + "\r\nNo .QLB files Found\r\n");
    // The command interpreter answers the erase of a temporary file that was
    // never written on the screen.
    EXPECT_EQ(row(1), padded("File not found"));
    EXPECT_EQ(row(3), padded(ClosingPrompt));
}

TEST_F(PrinterListing, AHeadingOfExactly80CharactersIsFollowedByAnEmptyLine) {
    // The 48 characters of FileHeading and 32 more fill the line, which adds an empty one. With 33
    // the directory moves to its own line and no empty line appears.
    for (const std::size_t length : {32u, 33u}) {
        const std::size_t before = printed().size();
        const std::string directory = "C:\\" + std::string(length - 3, 'N');
        listTyping(directory);
        const std::string expected =
            length == 32 ? "\r\n\r\n" + FileHeading + directory + "\r\n\r\n"
                         : "\r\n\r\n" + FileHeading + "\r\n" + directory + "\r\n";
        EXPECT_EQ(printed().substr(before, expected.size()), expected) << length;
    }
}

TEST_F(PrinterListing, ATypedPathNeverRunsAnything) {
    const std::string marker = (root_ / "marker").string();
    for (const std::string& directory : std::vector<std::string>{"C:\\LIBS;touch " + marker, "C:\\LIBS|touch " + marker,
                                        "C:\\LIBS$(touch " + marker + ")", "C:\\LIBS`touch " + marker + "`"}) {
        listTyping(directory);
        EXPECT_FALSE(exists("marker")) << directory;
    }
    // Checked once for all rounds, as the printer file holds the output of each.
    EXPECT_EQ(printed().find("A        QLB"), std::string::npos);
}

TEST_F(PrinterListing, AScratchFileThatIsALinkIsNeverWrittenThrough) {
    writeHostFile(root_ / "precious", "keep me");
    std::filesystem::create_symlink(root_ / "precious", root_ / "WORK/temp.$$$");
    listTyping("C:\\LIBS");
    EXPECT_EQ(hostFile("precious"), "keep me");
    EXPECT_EQ(printed(), heading("C:\\LIBS") + "\r\nNo .QLB files Found\r\n");
    EXPECT_EQ(row(5), padded(ClosingPrompt));
    // Erasing the scratch name removes the link itself, while the file it led to keeps its text.
    EXPECT_FALSE(std::filesystem::is_symlink(root_ / "WORK/temp.$$$"));
}

// Here the erase could reach the two files by following the link; in the next test the scratch
// name is their directory itself. DOS takes the erase of a directory name as meaning all files in
// it.
TEST_F(PrinterListing, AScratchFileNameThatIsALinkToADirectoryNeverEmptiesIt) { listBesideAScratchDirectory(true); }

TEST_F(PrinterListing, AScratchFileNameThatIsADirectoryNeverEmptiesIt) { listBesideAScratchDirectory(false); }

}  // namespace
}  // namespace tarsen
