#include "console/interpreter/CommandInterpreter.h"
#include "console/interpreter/DropToShell.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/files/DosFileSystem.h"
#include "host/FaultInjection.h"
#include "tests/support/HostFiles.h"
#include "tests/support/LocalTime.h"
#include "tests/support/MemoryBackend.h"
#include "tests/support/Processes.h"

namespace dos {
namespace {

using test_support::TemporaryDirectory;
using test_support::readHostFile;
using test_support::writeHostFile;
using test_support::writeScript;


void setModified(const std::string& path, std::time_t when) {
    // last_write_time takes the file clock, whose starting point may differ from the system
    // clock's, so the moment has to be converted and not just copied.
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(when)));
}

// Drive C: is a temporary directory holding LIBS with two libraries and some
// entries that a *.QLB listing must pass over.
class CommandInterpreterTest : public testing::Test {
protected:
    // The sizes and times set here reappear in LineA, LineB and the listing of LIBS, so a change
    // to one needs a change to the other.
    CommandInterpreterTest() {
        std::filesystem::create_directory(root / "LIBS");
        writeHostFile(root / "LIBS/a.qlb", std::string(1234, 'a'));
        writeHostFile(root / "LIBS/B.QLB", std::string(25307, 'b'));
        writeHostFile(root / "LIBS/.hidden.qlb", "h");
        writeHostFile(root / "LIBS/README", "r");
        std::filesystem::create_directory(root / "LIBS/OLD");
        // Times are set only after all entries exist, because writing a file would set its time to
        // now. They are built as local time, which is what a listing shows.
        setModified(root / "LIBS/a.qlb", Clock::to_time_t(test_support::localTime(1987, 3, 17, 12, 0)));
        setModified(root / "LIBS/B.QLB", Clock::to_time_t(test_support::localTime(2026, 11, 5, 9, 5)));
        setModified(root / "LIBS/README", Clock::to_time_t(test_support::localTime(1999, 12, 31, 23, 59)));
        setModified(root / "LIBS/OLD", Clock::to_time_t(test_support::localTime(2001, 1, 2, 0, 7)));
        config.drives = "C=" + root.path().string();
        config.currentDirectory = root.path().string();
        config.printer = root / "paper";
        config.searchPath = "/usr/bin:/bin";
    }

    Console& console() {
        // Created at the first call, not in the constructor, so that a test can still change
        // config, for example comspec. Such a change has to come before anything that calls
        // console(), screenRow or errorOf.
        if (!console_) console_ = std::make_unique<Console>(backend, config);
        return *console_;
    }

    std::string screenRow(int row) {
        std::string text;
        for (int column = 1; column <= ScreenColumns; ++column)
            text += static_cast<char>(console().screen().at(row, column).character);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    // Gives 0 when RunCommand returns normally, which includes commands that only printed a
    // message; the screen has to be checked for those.
    int errorOf(const Text& command) {
        try {
            console().RunCommand(command);
        } catch (const DosError& error) {
            return error.number();
        }
        return 0;
    }

    std::string freeBytesTrailer(unsigned files) {
        char trailer[64];
        // The first 17 characters, nine for the count and eight for " File(s)", do not depend on
        // the free space, so a caller can compare just those while the rest may change.
        std::snprintf(trailer, sizeof trailer, "%9u File(s) %9lu bytes free", files,
                      static_cast<unsigned long>(console().fileSystem().freeBytes('C')));
        return trailer;
    }

    TemporaryDirectory root;
    HostConfig config;
    MemoryBackend backend;
    std::unique_ptr<Console> console_;
};

const std::vector<std::string> LibsHeader = {
    "", " Volume in drive C has no label", " Directory of  C:\\LIBS", ""};
// The pieces are the name padded to eight with a blank and the extension, the size right-aligned
// in nine columns, then date and time. Noon is 12:00p, and the month has a leading blank instead
// of a zero.
const std::string LineA = "A        QLB" "     1234" "   3-17-87  12:00p";
const std::string LineB = "B        QLB" "    25307" "  11-05-26   9:05a";

// The trailer's free-byte count is the host's and may move while the test runs.
const std::regex Trailer2(R"( {8}2 File\(s\) [ 0-9]{9,10} bytes free)");

TEST_F(CommandInterpreterTest, DirListsTheLibrariesOnTheScreenInDos33Layout) {
    // The listing starts at the cursor's row: four header lines in rows 3 to 6, the files in 7 and
    // 8, the trailer in 9. The cursor then stands in row 10.
    console().Locate(3, 1);
    console().RunCommand("dir C:\\LIBS\\*.QLB");
    for (std::size_t i = 0; i < LibsHeader.size(); ++i)
        EXPECT_EQ(screenRow(3 + static_cast<int>(i)), LibsHeader[i]);
    EXPECT_EQ(screenRow(7), LineA);
    EXPECT_EQ(screenRow(8), LineB);
    EXPECT_TRUE(std::regex_match(screenRow(9), Trailer2)) << screenRow(9);
    // Afterwards the cursor is where the interpreter left it.
    EXPECT_EQ(console().screen().row(), 10);
    EXPECT_EQ(console().screen().column(), 1);
}

TEST_F(CommandInterpreterTest, DirRedirectedIntoAFileWritesCrLfLinesAndAppends) {
    console().RunCommand("dir C:\\LIBS\\*.QLB >temp.$$$");
    EXPECT_EQ(screenRow(1), "");  // nothing on the screen
    const std::string listing = readHostFile(root / "temp.$$$");
    const std::string expectedStart = "\r\n Volume in drive C has no label\r\n Directory of  C:\\LIBS\r\n\r\n" +
                                      LineA + "\r\n" + LineB + "\r\n";
    ASSERT_EQ(listing.substr(0, expectedStart.size()), expectedStart);
    const std::string trailer = listing.substr(expectedStart.size());
    // Must stop the test for a shorter trailer, because size() - 2 is unsigned and would wrap to a
    // huge position.
    ASSERT_GE(trailer.size(), 2u);
    EXPECT_EQ(trailer.substr(trailer.size() - 2), "\r\n");
    EXPECT_TRUE(std::regex_match(trailer.substr(0, trailer.size() - 2), Trailer2)) << trailer;

    console().RunCommand("DIR LIBS\\B.QLB>>TEMP.$$$");  // same file, any case, no blanks
    // The searches below start at the old length, so they look only at what was appended: B.QLB is
    // there, A.QLB is not.
    const std::string appended = readHostFile(root / "temp.$$$");
    ASSERT_EQ(appended.substr(0, listing.size()), listing);
    EXPECT_NE(appended.find(LineB, listing.size()), std::string::npos);
    EXPECT_EQ(appended.find(LineA, listing.size()), std::string::npos);

    // Were the text appended again, the file would be longer than one listing. Only the size is
    // compared, because the digits of the free space may have changed.
    console().RunCommand("dir LIBS\\*.QLB > temp.$$$");  // ">" empties it again
    EXPECT_EQ(readHostFile(root / "temp.$$$").size(), listing.size());
    EXPECT_FALSE(std::filesystem::exists(root / "TEMP.$$$"));  // one file, the case it was made in
}

TEST_F(CommandInterpreterTest, DirOfADirectoryListsAllItsVisibleEntries) {
    // Naming a directory lists what is in it. The count of 4 includes the subdirectory OLD and
    // leaves out the hidden file. OLD's time of 00:07 is shown as 12:07a.
    console().RunCommand("dir libs >list");
    const std::string listing = readHostFile(root / "list");
    EXPECT_NE(listing.find("\r\n" + LineA + "\r\n" + LineB + "\r\n" +
                           "OLD         " " <DIR>   " "   1-02-01  12:07a\r\n" +
                           "README      " "        1  12-31-99  11:59p\r\n" + freeBytesTrailer(4).substr(0, 17)),
              std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("HIDDEN"), std::string::npos);
}

TEST_F(CommandInterpreterTest, DirThatFindsNothingGivesTheHeaderAndTheTrailerAlone) {
    // A pattern without a match, a plain name that is not there and a missing directory are
    // treated alike, with no error message. For \LIBS\NONE the last part counts as the name
    // searched for, so the header says C:\LIBS.
    for (const Text& command : {Text("dir C:\\LIBS\\*.XYZ >out"), Text("dir \\LIBS\\NONE >out"),
                                Text("dir C:\\NOPE\\*.QLB >out")}) {
        console().RunCommand(command);
        const std::string listing = readHostFile(root / "out");
        const std::string directory = command.find("NOPE") != Text::npos ? "C:\\NOPE" : "C:\\LIBS";
        // The comparison ends before "File(s)", because the free space after it is not fixed.
        EXPECT_EQ(listing.substr(0, listing.find("File(s)")),
                  "\r\n Volume in drive C has no label\r\n Directory of  " + directory + "\r\n\r\n" +
                      "        0 ")
            << command;
    }
}

TEST_F(CommandInterpreterTest, ARunOfSeparatorsInAPatternCountsAsOne) {
    console().RunCommand("dir C:\\LIBS\\*.QLB >single");
    const std::string single = readHostFile(root / "single");
    ASSERT_NE(single.find(LineA), std::string::npos);
    for (const Text& pattern : {Text("C:\\LIBS\\\\*.QLB"), Text("\\\\LIBS//*.QLB"), Text("LIBS\\/\\*.QLB")}) {
        console().RunCommand("dir " + pattern + " >run");
        EXPECT_EQ(readHostFile(root / "run"), single) << pattern;
    }
    // With nothing after the separators this names the directory itself, so OLD is listed too,
    // which *.QLB would have left out.
    console().RunCommand("dir C:\\LIBS\\\\ >run");
    EXPECT_NE(readHostFile(root / "run").find(LineA + "\r\n" + LineB + "\r\nOLD "), std::string::npos);
    // Where nothing is there, the directory searched is still named once.
    console().RunCommand("dir \\\\NOPE\\\\*.QLB >run");
    EXPECT_NE(readHostFile(root / "run").find(" Directory of  C:\\NOPE\r\n"), std::string::npos);

    // The same reading of separators has to hold for ERASE and DEL; an empty first row means that
    // neither printed "File not found".
    console().RunCommand("erase C:\\LIBS\\\\A.QLB");
    console().RunCommand("del libs//b.qlb");
    EXPECT_EQ(screenRow(1), "");
    EXPECT_FALSE(std::filesystem::exists(root / "LIBS/a.qlb"));
    EXPECT_FALSE(std::filesystem::exists(root / "LIBS/B.QLB"));
}

TEST_F(CommandInterpreterTest, DirToThePrinterAndToNul) {
    console().RunCommand("dir libs\\a.qlb >prn");
    // The paper file is read only after this, since CloseAllFiles is what hands the print job on.
    console().CloseAllFiles();
    EXPECT_NE(readHostFile(root / "paper").find(LineA + "\r\n"), std::string::npos);
    console().RunCommand("dir libs >NUL");
    EXPECT_FALSE(std::filesystem::exists(root / "NUL"));
    EXPECT_EQ(screenRow(1), "");
}

TEST_F(CommandInterpreterTest, EraseRemovesTheFileEvenWhileAChannelHoldsIt) {
    console().RunCommand("dir libs\\*.qlb >temp.$$$");
    console().OpenFile("temp.$$$", 2, FileMode::Input);
    // The host removes the name at once but keeps the data while a descriptor is open, so channel
    // 2 can still read the listing, beginning with its empty first line.
    console().RunCommand("erase temp.$$$");
    EXPECT_FALSE(std::filesystem::exists(root / "temp.$$$"));
    EXPECT_EQ(console().ReadFileLine(2), "");  // the channel reads on
    EXPECT_EQ(console().ReadFileLine(2), " Volume in drive C has no label");
    EXPECT_EQ(screenRow(1), "");
    console().CloseFile(2);

    console().RunCommand("DEL LIBS\\*.QLB");
    EXPECT_FALSE(std::filesystem::exists(root / "LIBS/a.qlb"));
    EXPECT_FALSE(std::filesystem::exists(root / "LIBS/B.QLB"));
    EXPECT_TRUE(std::filesystem::exists(root / "LIBS/.hidden.qlb"));
    EXPECT_TRUE(std::filesystem::exists(root / "LIBS/README"));
}

TEST_F(CommandInterpreterTest, EraseNeverTakesADirectoryForItsFilesNorAsks) {
    // A scratch file's name that leads to a directory, as a link or as one.
    std::filesystem::create_directory(root / "elsewhere");
    writeHostFile(root / "elsewhere/ONE.TXT", "1");
    writeHostFile(root / "elsewhere/TWO.TXT", "2");
    std::filesystem::create_directory_symlink(root / "elsewhere", root / "temp.$$$");
    std::filesystem::create_directory(root / "scratch.$$$");
    writeHostFile(root / "scratch.$$$/THREE.TXT", "3");
    // Were anything asked, the answer would be yes.
    const std::vector<Text> commands = {"erase temp.$$$", "ERASE TEMP.$$$", "del temp.$$$\\",  "erase scratch.$$$",
                                        "erase libs",     "erase libs\\",  "erase c:",         "del C:\\"};
    int row = 1;
    for (const Text& command : commands) {
        // Queues an answer before each command, so a question would be taken as confirmed and the
        // files would be gone. Each command must instead print "File not found", one row further
        // down each time.
        backend.type("Y\r");
        console().RunCommand(command);
        EXPECT_EQ(screenRow(row), "File not found") << command;
        ++row;
    }
    EXPECT_EQ(console().screen().row(), row);
    for (const char* kept : {"elsewhere/ONE.TXT", "elsewhere/TWO.TXT", "scratch.$$$/THREE.TXT", "LIBS/a.qlb",
                             "LIBS/B.QLB", "LIBS/README"})
        EXPECT_TRUE(std::filesystem::exists(root / kept)) << kept;
    EXPECT_TRUE(std::filesystem::is_symlink(root / "temp.$$$"));

    // Every file of a directory, by a pattern: asked about no more than one.
    console().RunCommand("erase libs\\*.*");
    EXPECT_EQ(screenRow(row), "");
    for (const char* gone : {"LIBS/a.qlb", "LIBS/B.QLB", "LIBS/README"})
        EXPECT_FALSE(std::filesystem::exists(root / gone)) << gone;
    EXPECT_TRUE(std::filesystem::is_directory(root / "LIBS/OLD"));
    EXPECT_TRUE(std::filesystem::exists(root / "LIBS/.hidden.qlb"));
}

TEST_F(CommandInterpreterTest, MessagesGoToTheScreenAtTheCursor) {
    struct Case {
        Text command;
        std::string message;
    };
    // One Console runs all of them, and each message ends its line, so the message of case n
    // stands in row n. DIRX shows that a command must match as a whole word, not by its first
    // letters.
    const std::vector<Case> cases = {
        {"copy a b", "Bad command or file name"},
        {"DIRX", "Bad command or file name"},
        {"cd \\", "Bad command or file name"},
        {"erase nothing.here", "File not found"},
        {"erase \\nope\\x.qlb", "File not found"},
        {"erase", "Required parameter missing"},
        {"del a b", "Too many parameters"},
        {"dir Q:\\*.*", "Invalid drive specification"},
    };
    int row = 1;
    for (const Case& c : cases) {
        console().RunCommand(c.command);
        EXPECT_EQ(screenRow(row), c.message) << c.command;
        ++row;
    }
    EXPECT_EQ(console().screen().row(), row);
}

TEST_F(CommandInterpreterTest, CommandLineOf124RunsAnd125Fails) {
    Text command = "dir libs\\a.qlb >out";
    // Trailing blanks count towards the length but not towards the file name, so the file made is
    // "out".
    command.append(124 - command.size(), ' ');
    EXPECT_EQ(errorOf(command), 0);
    EXPECT_TRUE(std::filesystem::exists(root / "out"));
    std::filesystem::remove(root / "out");
    EXPECT_EQ(errorOf(command + " "), 5);
    // The length is checked before anything is opened: no output file appears for the refused
    // line.
    EXPECT_FALSE(std::filesystem::exists(root / "out"));
}

TEST_F(CommandInterpreterTest, NoTextEverReachesAHostShell) {
    const std::string marker = root / "ran";
    const std::vector<Text> commands = {
        "dir $(touch " + marker + ")",     "dir `touch " + marker + "`",
        "dir x;touch " + marker,           "dir x|touch " + marker,
        "dir x&&touch " + marker,          "erase $(touch " + marker + ")",
        "erase `touch " + marker + "`;x",  "touch " + marker,
        "dir >x;touch " + marker,          "dir $(touch${IFS}" + marker + ")",
    };
    for (const Text& command : commands) {
        // The result is ignored on purpose: some of these raise an error and others print a
        // message or list nothing. All that matters is that the marker file is not created.
        errorOf(command);
        EXPECT_FALSE(std::filesystem::exists(marker)) << command;
    }
}

TEST_F(CommandInterpreterTest, RedirectionThatCannotBeWrittenIsTheCommandsFailure) {
    // Used up by the first command, whose listing meets the full disk: 61. The next two fail for
    // their own reasons, 76 for a missing directory and 64 for a missing file name.
    console().faults().failOn(HostOperation::Write, 1, ENOSPC);
    EXPECT_EQ(errorOf("dir libs >out"), 61);
    EXPECT_EQ(errorOf("dir libs >nodir\\out"), 76);
    EXPECT_EQ(errorOf("dir libs >"), 64);
}

TEST_F(CommandInterpreterTest, RedirectionNeverWritesThroughALinkNorIntoWhatIsNoPlainFile) {
    const std::string precious = root / "precious";
    writeHostFile(precious, "keep me");
    std::filesystem::create_symlink(precious, root / "link");
    std::filesystem::create_symlink(root / "absent", root / "dangling");
    std::filesystem::create_directory(root / "elsewhere");
    std::filesystem::create_directory_symlink(root / "elsewhere", root / "dirlink");
    writeHostFile(root / "linked", "keep me too");
    // Writing through either name would change the other, so a file with a second hard link is
    // refused like a symbolic one.
    std::filesystem::create_hard_link(root / "linked", root / "hardlink");
    ASSERT_EQ(mkfifo((root / "lonely.pip").c_str(), 0600), 0);  // nobody reads it
    ASSERT_EQ(mkfifo((root / "read.pip").c_str(), 0600), 0);
    // O_NONBLOCK lets this open return although nobody writes. The other pipe has no reader, so an
    // ordinary open for writing would wait there forever and hang the test.
    const int reader = open((root / "read.pip").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const Text& name : {Text("link"), Text("LINK"), Text("dangling"), Text("dirlink"), Text("hardlink"),
                             Text("lonely.pip"), Text("read.pip"), Text("libs")}) {
        for (const Text& redirection : {Text(">"), Text(">>")}) {
            EXPECT_EQ(errorOf("dir libs " + redirection + name), 75) << redirection << name;
            // This command would print "File not found" by itself. Getting 75 shows that the
            // target is checked whatever the command does, and the empty first row below shows
            // that nothing was printed.
            EXPECT_EQ(errorOf("erase nothing.here " + redirection + name), 75) << redirection << name;
        }
    }
    char unread[16];
    // A result of 0 means the pipe is empty and no writer has it open; data left in it would give
    // a positive count.
    EXPECT_EQ(read(reader, unread, sizeof unread), 0);  // nothing reached the pipe
    close(reader);
    EXPECT_EQ(readHostFile(precious), "keep me");
    EXPECT_EQ(readHostFile(root / "linked"), "keep me too");
    EXPECT_FALSE(std::filesystem::exists(root / "absent"));
    EXPECT_TRUE(std::filesystem::is_empty(root / "elsewhere"));
    EXPECT_TRUE(std::filesystem::is_symlink(root / "link"));
    EXPECT_EQ(screenRow(1), "");

    // The devices are no host entries and still work; so does a plain file.
    console().RunCommand("dir libs\\a.qlb >con");
    // Row 5 follows the four header lines, which start in row 1 because none of the refused
    // commands moved the cursor.
    EXPECT_EQ(screenRow(5), LineA);
    console().RunCommand("dir libs\\b.qlb >>nul");
    console().RunCommand("dir libs\\a.qlb >plain");
    console().RunCommand("dir libs\\b.qlb >>plain");
    const std::string plain = readHostFile(root / "plain");
    ASSERT_NE(plain.find(LineA), std::string::npos);
    EXPECT_NE(plain.find(LineB, plain.find(LineA)), std::string::npos);
}

TEST_F(CommandInterpreterTest, TheDropRunsTheShellOnTheLentTerminalAndWaitsForIt) {
    const std::string marker = root / "done";
    // The short sleep makes waiting visible: if RunCommand returned early, the marker would not
    // exist yet when it is read. The script writes its own path, which shows which program was
    // run.
    writeScript(root / "shell", "sleep 0.2; echo \"$0\" > \"" + marker + "\"");
    config.comspec = root / "shell";
    console().PrintText("Type <EXIT> to return to TARSEN", Ending::Newline);
    const int presentsBefore = backend.presents();
    console().RunCommand("");
    EXPECT_EQ(readHostFile(marker), (root / "shell") + "\n");  // it ran to its end
    EXPECT_EQ(backend.suspensions(), 1);
    // The message was shown before the terminal was lent, and everything was
    // repainted when it came back.
    EXPECT_GE(backend.presents(), presentsBefore + 2);
    EXPECT_EQ(backend.row(1).substr(0, 31), "Type <EXIT> to return to TARSEN");
}

TEST_F(CommandInterpreterTest, AShellThatCannotStartIsError5AndTheTerminalComesBack) {
    writeScript(root / "shell", "");
    // The file exists, but the interpreter its first line names does not, so the failure comes
    // only when the host tries to run it. By then the terminal has been lent, hence one suspension
    // and a repaint afterwards.
    writeHostFile(root / "shell", "#!/no/such/interpreter\n");
    config.comspec = root / "shell";
    const int presentsBefore = backend.presents();
    EXPECT_EQ(errorOf(""), 5);
    EXPECT_EQ(backend.suspensions(), 1);
    EXPECT_GT(backend.presents(), presentsBefore);
}

// The drop on a back-end that fails at one step: the wait for the shell (the
// terminal gone, or a fault) once the shell has started its job, or the
// take-back. Either way out, nothing outlives the drop.
struct DropFailure {
    const char* what;
    bool whileTheShellRuns;  // else at the take-back
    bool terminalGone;       // ProgramEnd 129, else error 7
};

class FailingDrop : public testing::TestWithParam<DropFailure> {};

TEST_P(FailingDrop, EndsAsTheFailureItMetWithTheShellAndItsJobEnded) {
    class Failing : public MemoryBackend {
    public:
        Failing(const DropFailure& failure, std::string jobPid) : failure_(failure), jobPid_(std::move(jobPid)) {}
        int awaitOnTerminal(ChildProcess& shell) override {
            if (!failure_.whileTheShellRuns) return MemoryBackend::awaitOnTerminal(shell);
            for (int i = 0; i < 500 && test_support::pidIn(jobPid_) == 0; ++i) usleep(10'000);
            fail();
        }
        void resume(const Screen& screen) override {
            ++resumes;
            if (!failure_.whileTheShellRuns) fail();
            MemoryBackend::resume(screen);
        }
        int resumes = 0;

    private:
        [[noreturn]] void fail() {
            if (failure_.terminalGone) throw ProgramEnd(129);
            throw DosError(ErrorNumber::OutOfMemory);
        }
        DropFailure failure_;
        std::string jobPid_;
    };

    TemporaryDirectory root;
    HostConfig config;
    config.drives = "C=" + root.path().string();
    config.currentDirectory = root.path().string();
    config.searchPath = "/usr/bin:/bin";
    config.comspec = root / "shell";
    const std::string shellPid = root / "shell.pid";
    const std::string jobPid = root / "job.pid";
    writeScript(*config.comspec, "echo $$ > '" + shellPid + "'\n" +
                                     (GetParam().whileTheShellRuns
                                          ? "setsid sleep 100000 &\necho $! > '" + jobPid + "'\nexec sleep 100000"
                                          : ""));
    Failing backend(GetParam(), jobPid);
    Console console(backend, config);
    int status = -1;
    try {
        console.RunCommand("");
    } catch (const ProgramEnd& end) {
        status = end.status();
    } catch (const DosError& error) {
        status = error.number();
    }
    EXPECT_EQ(status, GetParam().terminalGone ? 129 : 7);
    // A terminal gone is written no more; after a fault it is taken back.
    EXPECT_EQ(backend.resumes, GetParam().terminalGone && GetParam().whileTheShellRuns ? 0 : 1);
    const pid_t shell = test_support::pidIn(shellPid);
    const pid_t job = test_support::pidIn(jobPid);
    ASSERT_GT(shell, 0);
    EXPECT_FALSE(test_support::processRunning(shell));
    if (GetParam().whileTheShellRuns) {
        ASSERT_GT(job, 0);
        EXPECT_TRUE(test_support::endsWithinASecond(job)) << "the shell's job left running";
        if (test_support::processRunning(job)) kill(job, SIGKILL);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingDrop,
                         testing::Values(DropFailure{"TheTerminalGoesWhileTheShellRuns", true, true},
                                         DropFailure{"AFaultWhileTheShellRuns", true, false},
                                         DropFailure{"TheTerminalIsGoneAtTheTakeBack", false, true}),
                         [](const testing::TestParamInfo<DropFailure>& test) { return std::string(test.param.what); });

TEST_F(CommandInterpreterTest, TheShellIsComspecThenShellThenBinSh) {
    writeScript(root / "comspec", "");
    writeScript(root / "usershell", "");
    struct Case {
        std::optional<std::string> comspec;
        std::optional<std::string> shell;
        std::string chosen;
    };
    // Each choice that does not lead to a host program gives way to the next: a DOS path in
    // comspec falls through to shell, and a missing shell to /bin/sh.
    const std::vector<Case> cases = {
        {root / "comspec", root / "usershell", root / "comspec"},
        {"C:\\COMMAND.COM", root / "usershell", root / "usershell"},
        {std::nullopt, root / "usershell", root / "usershell"},
        {"comspec", std::nullopt, root / "comspec"},  // a bare name is looked for on the PATH
        {"C:\\COMMAND.COM", root / "missing", "/bin/sh"},
        {std::nullopt, std::nullopt, "/bin/sh"},
    };
    for (const Case& c : cases) {
        HostConfig chosen = config;
        chosen.comspec = c.comspec;
        chosen.shell = c.shell;
        // The test's own directory comes first, so the bare name "comspec" is found there.
        chosen.searchPath = root.path().string() + ":/usr/bin:/bin";
        EXPECT_EQ(shellProgram(chosen), c.chosen);
    }
}

}  // namespace
}  // namespace dos
