#include <fcntl.h>
#include <sys/file.h>

#include "dirlist/DirectoryListing.h"
#include "host/FaultInjection.h"
#include "host/UniqueFd.h"
#include "tests/dirlist/ListingFixture.h"

namespace tarsen {
namespace {

class DiskFileListing : public ListingTest {
protected:
    // The base must run first: program() builds the console from the drive and directory it
    // configures. From here on the program exists, so later changes to config_ come too late.
    void SetUp() override {
        ListingTest::SetUp();
        program().settings.DEFOUT_DEVICE = "2";
    }
    // Fits only while both defaults are blank. With one of them set its prompt is left out, and
    // the first answer would go to the wrong question; such tests type their own keys.
    void listTyping(const std::string& fileName, const std::string& directory) {
        backend_.type(fileName + "\r" + directory + "\r" + "x");
        DISPLAY_QLB_FILES(program());
    }
    static std::string heading(const std::string& directory) {
        return " \r\n \r\n" + FileHeading + directory + "\r\n" + RuleLine + "\r\n";
    }
    // Searches the whole recorded history, as a message could have been overwritten by the time
    // the call returns.
    bool everShown(const std::string& text) {
        return std::any_of(backend_.shown.begin(), backend_.shown.end(), [&](const dos::Screen& s) {
            for (int r = 1; r <= 25; ++r)
                if (rowText(s, r).find(text) != std::string::npos) return true;
            return false;
        });
    }
};

TEST_F(DiskFileListing, WritesTheNameColumnUnderTheHeading) {
    listTyping("LIBS.LST", "C:\\LIBS");

    EXPECT_EQ(hostFile("WORK/LIBS.LST"), heading("C:\\LIBS") + "A        QLB\r\nB        QLB\r\n");
    EXPECT_EQ(row(3), padded(FileNamePrompt + "LIBS.LST"));
    for (int r : {1, 2, 4, 5, 7}) EXPECT_EQ(row(r), padded("")) << r;
    EXPECT_EQ(row(6), padded(PathPrompt + "C:\\LIBS"));
    EXPECT_EQ(row(8), padded(ClosingPrompt));
    // The prompt's colour is read from the presented screen; the console's current attribute is
    // checked apart from it, as it must be back at 0x07 after the call.
    EXPECT_EQ(backend_.presented().at(8, 1).attribute, 0x17);
    EXPECT_EQ(console().screen().attribute(), 0x07);
    EXPECT_FALSE(exists("WORK/temp.$$$"));
}

TEST_F(DiskFileListing, ADirectoryWithoutLibrariesGivesTheHeadingAloneAndNoReport) {
    removeLibraries();
    listTyping("LIBS.LST", "C:\\LIBS");
    // Finding no libraries is no failure: the directory command still writes its heading lines, so
    // the copy ends with no names and without a report.
    EXPECT_EQ(hostFile("WORK/LIBS.LST"), heading("C:\\LIBS"));
    EXPECT_EQ(row(8), padded(ClosingPrompt));
    EXPECT_FALSE(everShown("No .QLB files Found"));
    EXPECT_FALSE(exists("WORK/temp.$$$"));
}

TEST_F(DiskFileListing, ADriveThatDoesNotExistIsReportedOnTheScreen) {
    // The directory command writes a single line for it.
    listTyping("LIBS.LST", "Q:\\LIBS");
    // One line is fewer than the four that are skipped before the names. The copy fails with error
    // 62, which the local catch turns into the report.
    EXPECT_EQ(hostFile("WORK/LIBS.LST"), heading("Q:\\LIBS"));
    EXPECT_EQ(row(8), padded("No .QLB files Found"));
    EXPECT_EQ(row(10), padded(ClosingPrompt));
    EXPECT_FALSE(everShown("(62)"));
    EXPECT_FALSE(exists("WORK/temp.$$$"));
}

TEST_F(DiskFileListing, AnEmptyOrOneBlankAnswerWritesQLBPROC_LST) {
    for (const std::string answer : {"", " "}) {
        for (const std::string preset : {"", "C:\\LIBS"}) {
            program().settings.DEFPATH_QLB = preset;
            backend_.type(answer + "\r" + (preset.empty() ? "C:\\LIBS\r" : "") + "x");
            DISPLAY_QLB_FILES(program());
            EXPECT_EQ(hostFile("WORK/QLBPROC.LST"), heading("C:\\LIBS") + "A        QLB\r\nB        QLB\r\n")
                << '"' << answer << "\" " << preset;
            std::filesystem::remove(root_ / "WORK/QLBPROC.LST");
        }
    }
}

TEST_F(DiskFileListing, TheDefaultFileNameIsTrimmedAndSparesItsPrompt) {
    // Relative to C:\WORK, the trimmed name leads to the root of the drive.
    program().settings.DEFOUT_FILE_NAME = "  ..\\OUT.LST ";
    backend_.type("C:\\LIBS\rx");
    DISPLAY_QLB_FILES(program());
    EXPECT_EQ(hostFile("OUT.LST"), heading("C:\\LIBS") + "A        QLB\r\nB        QLB\r\n");
    EXPECT_EQ(row(3), padded(PathPrompt + "C:\\LIBS"));
    EXPECT_EQ(row(5), padded(ClosingPrompt));
}

TEST_F(DiskFileListing, WithBothDefaultsSetNothingIsAskedAndTheReportStandsOnRow2) {
    program().settings.DEFOUT_FILE_NAME = "OUT.LST";
    program().settings.DEFPATH_QLB = "C:\\LIBS";
    backend_.type("x");
    DISPLAY_QLB_FILES(program());
    EXPECT_EQ(row(2), padded(ClosingPrompt));

    // A command text over 124 characters cannot be run: the listing reports.
    program().settings.DEFPATH_QLB = "C:\\" + std::string(102, 'N');
    backend_.type("x");
    DISPLAY_QLB_FILES(program());
    EXPECT_EQ(row(2), padded("No .QLB files Found"));
    EXPECT_EQ(row(4), padded(ClosingPrompt));
    EXPECT_EQ(hostFile("WORK/OUT.LST"), " \r\n \r\n" + FileHeading + "\r\n" + program().settings.DEFPATH_QLB +
                                            "\r\n" + RuleLine + "\r\n");
}

TEST_F(DiskFileListing, ADirectoryOfMoreThan32CharactersStandsOnItsOwnLine) {
    program().settings.DEFOUT_FILE_NAME = "OUT.LST";
    // FileHeading has 48 characters, so 32 more fill a line of 80 exactly and 33 no longer fit.
    for (const std::size_t length : {32u, 33u}) {
        program().settings.DEFPATH_QLB = "C:\\" + std::string(length - 3, 'N');
        backend_.type("x");
        DISPLAY_QLB_FILES(program());
        const std::string& directory = program().settings.DEFPATH_QLB;
        const std::string expected = length == 32 ? heading(directory)
                                                  : " \r\n \r\n" + FileHeading + "\r\n" + directory + "\r\n" +
                                                        RuleLine + "\r\n";
        EXPECT_EQ(hostFile("WORK/OUT.LST").substr(0, expected.size()), expected) << length;
    }
}

TEST_F(DiskFileListing, AnExistingOutputFileIsEmptiedAndRewritten) {
    writeHostFile(root_ / "WORK/LIBS.LST", std::string(5000, 'z'));
    listTyping("LIBS.LST", "C:\\LIBS");
    EXPECT_EQ(hostFile("WORK/LIBS.LST"), heading("C:\\LIBS") + "A        QLB\r\nB        QLB\r\n");
}

TEST_F(DiskFileListing, ATypedPathNeverRunsOrRedirectsAnything) {
    const std::string marker = (root_ / "marker").string();
    // Semicolon, $( ) and backticks may pass into the command as plain text, where they name no
    // existing directory. Texts with | or > are refused with error 64 before anything runs. Either
    // way the file gets no names.
    for (const std::string& directory : std::vector<std::string>
         {"C:\\LIBS;touch " + marker, "C:\\LIBS|touch " + marker, "C:\\LIBS$(touch " + marker + ")",
          "C:\\LIBS`touch " + marker + "`", "C:\\LIBS >C:\\WORK\\HIJACK.TXT x", "C:\\LIBS >>LIBS.LST x"}) {
        listTyping("LIBS.LST", directory);
        EXPECT_EQ(hostFile("WORK/LIBS.LST").find("QLB\r\n"), std::string::npos) << directory;
        EXPECT_FALSE(exists("marker")) << directory;
        EXPECT_FALSE(exists("WORK/HIJACK.TXT")) << directory;
        EXPECT_FALSE(exists("WORK/temp.$$$")) << directory;
    }
}

TEST_F(DiskFileListing, AnOutputFileNamedLikeTheTemporaryFileEndsTheListing) {
    // The name differs from temp.$$$ only in case, which DOS names ignore, so output and scratch
    // file collide. The output file has to survive the clean-up.
    listTyping("TEMP.$$$", "C:\\LIBS");
    EXPECT_EQ(row(8), padded("No .QLB files Found"));
    EXPECT_EQ(row(10), padded(ClosingPrompt));
    EXPECT_FALSE(everShown("(55)"));
    EXPECT_TRUE(exists("WORK/TEMP.$$$"));
}

TEST_F(DiskFileListing, AFailureBeforeTheLocalCatchGoesToTheErrorHandlerAndIsRetried) {
    program();
    console().faults().failOn(dos::HostOperation::Open, 1, EACCES);
    // After the two answers, the blank is for the error prompt and x for the closing prompt.
    backend_.type("LIBS.LST\rC:\\LIBS\r x");
    DISPLAY_QLB_FILES(program());
    EXPECT_EQ(row(7), padded("(75) Path/File Access Error"));
    EXPECT_EQ(row(8), padded("Press ENTER to continue"));
    EXPECT_EQ(row(10), padded(ClosingPrompt));
    EXPECT_EQ(hostFile("WORK/LIBS.LST"), heading("C:\\LIBS") + "A        QLB\r\nB        QLB\r\n");
}

TEST_F(DiskFileListing, AFailureUnderTheLocalCatchIsReportedAsNoLibrariesOnce) {
    // Reading the temporary file fails; then deleting it fails once, after the
    // catch has been taken, and goes to the error handler.
    program();
    // EIO would be error 57, but the local catch replaces it with the report on row 8. EACCES on
    // the delete comes out as error 75 below it, and the retried delete then removes the file.
    console().faults().failOn(dos::HostOperation::Read, 1, EIO);
    console().faults().failOn(dos::HostOperation::Delete, 1, EACCES);
    backend_.type("LIBS.LST\rC:\\LIBS\r");
    backend_.type(" x");
    DISPLAY_QLB_FILES(program());
    EXPECT_EQ(row(8), padded("No .QLB files Found"));
    EXPECT_EQ(row(9), padded("(75) Path/File Access Error"));
    EXPECT_EQ(row(10), padded("Press ENTER to continue"));
    EXPECT_EQ(row(12), padded(ClosingPrompt));
    EXPECT_FALSE(everShown("(57)"));
    EXPECT_EQ(hostFile("WORK/LIBS.LST"), heading("C:\\LIBS"));
    EXPECT_FALSE(exists("WORK/temp.$$$"));
}

TEST_F(DiskFileListing, AScratchFileThatIsALinkIsNeverWrittenThrough) {
    writeHostFile(root_ / "precious", "keep me");
    std::filesystem::create_symlink(root_ / "precious", root_ / "WORK/temp.$$$");
    listTyping("LIBS.LST", "C:\\LIBS");
    EXPECT_EQ(hostFile("precious"), "keep me");
    EXPECT_EQ(row(8), padded("No .QLB files Found"));
    EXPECT_EQ(row(10), padded(ClosingPrompt));
    EXPECT_FALSE(everShown("(75)"));
    EXPECT_EQ(hostFile("WORK/LIBS.LST"), heading("C:\\LIBS"));
    // The listing erases its scratch name, which takes the link and leaves its file.
    EXPECT_FALSE(std::filesystem::is_symlink(root_ / "WORK/temp.$$$"));
}

TEST_F(DiskFileListing, WaitsWhileAnotherListingInTheDirectoryHoldsItsScratchFile) {
    // The other program's lock, and the scratch file it is reading.
    dos::UniqueFd other(open((root_ / "WORK").c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_EQ(flock(other.get(), LOCK_EX | LOCK_NB), 0);
    const std::string othersListing = "\r\n Volume in drive C has no label\r\n Directory of  C:\\ELSEWHERE\r\n\r\n";
    writeHostFile(root_ / "WORK/temp.$$$", othersListing);
    int waits = 0;
    backend_.beforeRead = [&] {
        // Both answers are in: the listing is at its directory command.
        if (!other || console().screen().row() < 7) return;
        EXPECT_EQ(hostFile("WORK/temp.$$$"), othersListing);
        if (++waits < 3) return;
        // The file goes before the lock does, so the listing finds the name free as soon as it may
        // proceed.
        std::filesystem::remove(root_ / "WORK/temp.$$$");
        other.reset();
    };
    listTyping("LIBS.LST", "C:\\LIBS");
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(hostFile("WORK/LIBS.LST"), heading("C:\\LIBS") + "A        QLB\r\nB        QLB\r\n");
    EXPECT_EQ(row(8), padded(ClosingPrompt));
    EXPECT_FALSE(exists("WORK/temp.$$$"));
}

}  // namespace
}  // namespace tarsen
