#include "console/files/Channels.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <gtest/gtest.h>

#include "tests/console/DriveFixture.h"

namespace dos {
namespace {

using test_support::DriveFixture;
using test_support::errorOf;

// The iterator gives entries in no fixed order, so they are sorted before tests compare them with
// a list. It does return names that begin with a dot, which is how a leftover temporary file would
// show up.
std::vector<std::string> hostNames(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct stat statusOf(const std::string& path) {
    // Zeroed first, because a failed lstat is only recorded here and the struct is returned all
    // the same; ASSERT cannot be used in a function that returns a value. With lstat a link is
    // described itself, not what it leads to.
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Sets a host entry's modification time, a link's own included.
void age(const std::string& path, std::time_t secondsAgo) {
    // The first entry is the access time and the second the modification time; both go back by the
    // same amount.
    const timespec times[2] = {{std::time(nullptr) - secondsAgo, 0}, {std::time(nullptr) - secondsAgo, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Collects lines until AtEndOfFile turns true, then checks that one more read is error 62. A file
// whose end is noticed too late would therefore fail here even if its lines were right.
std::vector<std::string> allLines(Console& console, int channel) {
    std::vector<std::string> lines;
    while (!console.AtEndOfFile(channel)) lines.push_back(console.ReadFileLine(channel));
    EXPECT_EQ(errorOf([&] { console.ReadFileLine(channel); }), 62);
    return lines;
}

TEST(Channels, ReadFileLineEndsLinesAtCarriageReturnsOrLineFeedsAndDataAtCharacter26) {
    struct Case {
        std::string content;
        std::vector<std::string> lines;
    };
    // CR LF is one line end but LF CR is two, so "a\n\rb" has an empty line in the middle, while
    // in "a\r\r\nb" the first CR ends "a" and the CR LF ends the empty line. Character 26 right
    // after a line end adds no empty line. The literals are split after \x1a because a following
    // letter such as b would be read as another hex digit.
    const Case cases[] = {
        {"", {}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\rtwo", {"one", "two"}},
        {"last line without CR", {"last line without CR"}},
        {"\r\n\r\n", {"", ""}},
        // This host's own text files end their lines with a lone LF.
        {"a\nb\r\n", {"a", "b"}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"\n\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n\nb", {"a", "", "b"}},
        {"a\n\x1a" "b\n", {"a"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"text\x1a" "after the end\r\n", {"text"}},
        {"one\r\n\x1a" "two\r\n", {"one"}},
        {std::string(40'000, 'x') + "\r\nshort", {}},  // longer than a text may be
    };
    for (const Case& test : cases) {
        DriveFixture c;
        c.write("lines.txt", test.content);
        c.console->OpenFile("LINES.TXT", 1, FileMode::Input);
        // Only the 40,000-character case gets here: its first line is too long to be returned, so
        // the read is error 14 and there is no list of lines to compare.
        if (test.content.size() > 32767) {
            EXPECT_EQ(errorOf([&] { c.console->ReadFileLine(1); }), 14);
            continue;
        }
        EXPECT_EQ(allLines(*c.console, 1), test.lines) << test.content;
    }
}

TEST(Channels, LinesAndTheirEndsReadTheSameWhereverTheFilesBlocksOfReadingBreak) {
    // Reads go by blocks of 64 KiB: the third line runs from the first block
    // into the second, and the CR LF after the fifth is split between the
    // second and the third.
    constexpr std::size_t Block = 64 * 1024;
    // Each of these lines stays under 32767 characters, so that none is refused for its length and
    // only the block boundaries are tested.
    std::vector<std::string> lines = {std::string(32'000, 'a'), std::string(32'000, 'b'), std::string(30'000, 'c'),
                                      std::string(20'000, 'd')};
    std::string content;
    for (const std::string& line : lines) content += line + "\r\n";
    // The four lines with their ends take 114,008 bytes, so this one gets 131,071 - 114,008 =
    // 17,063. It ends at offset 131,070, which puts its CR at 131,071, the last byte of the second
    // block, and the LF at 131,072, the first byte of the third.
    lines.push_back(std::string(2 * Block - 1 - content.size(), 'e'));
    lines.push_back("last");
    content += lines[4] + "\r\n" + lines[5];
    DriveFixture c;
    c.write("lines.txt", content);
    c.console->OpenFile("LINES.TXT", 1, FileMode::Input);
    EXPECT_EQ(allLines(*c.console, 1), lines);
}

TEST(Channels, WrittenLinesFollowTheFitRuleAndEndInCarriageReturnLineFeed) {
    DriveFixture c;
    // These are 48 characters, which leaves 32 of the 80 columns: "C:\LIBS" with its 7 stays on
    // the line, the 33-character path further down moves to the next one.
    const std::string heading = "               Quick Library files in directory ";
    const std::string rule = " " + std::string(79, '-');
    c.console->OpenFile("LIBS.LST", 1, FileMode::Output);
    c.console->SetFileWidth(1, 80);
    c.console->WriteFileText(1, " ", Ending::Newline);
    c.console->WriteFileText(1, heading, Ending::None);
    c.console->WriteFileText(1, "C:\\LIBS", Ending::Newline);
    // Exactly 80 characters from column 1. It fills the line without going over, so the expected
    // text has a single CR LF after it and no empty line.
    c.console->WriteFileText(1, rule, Ending::Newline);
    c.console->WriteFileText(1, heading, Ending::None);
    c.console->WriteFileText(1, "C:\\" + std::string(30, 'P'), Ending::Newline);  // 33 > 80 - 48
    c.console->WriteFileText(1, std::string(100, 'L'), Ending::Newline);           // column 1: whole
    // Zones are 14 columns wide: "A" is followed by 13 blanks and "B" starts in column 15, again
    // with 13 blanks after it.
    c.console->WriteFileText(1, "A", Ending::NextZone);
    c.console->WriteFileText(1, "B", Ending::NextZone);
    c.console->WriteFileText(1, "", Ending::Newline);
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("LIBS.LST"), " \r\n" + heading + "C:\\LIBS\r\n" + rule + "\r\n" + heading + "\r\nC:\\" +
                                      std::string(30, 'P') + "\r\n" + std::string(100, 'L') + "\r\n" + "A" +
                                      std::string(13, ' ') + "B" + std::string(13, ' ') + "\r\n");

    // Without a width nothing moves to a new line.
    c.console->OpenFile("WIDE.LST", 1, FileMode::Output);
    // Zones still count without a width: 70 + 20 = 90 characters, and 8 blanks bring the line to
    // 98, the end of the seventh zone, before "c".
    c.console->WriteFileText(1, std::string(70, 'a'), Ending::None);
    c.console->WriteFileText(1, std::string(20, 'b'), Ending::NextZone);
    c.console->WriteFileText(1, "c", Ending::None);
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("WIDE.LST"), std::string(70, 'a') + std::string(20, 'b') + std::string(8, ' ') + "c");
    // The channel was closed just above, so its number is refused with 52; on an open channel a
    // width of 0 is error 5.
    EXPECT_EQ(errorOf([&] { c.console->SetFileWidth(1, 80); }), 52);
    c.console->OpenFile("W.LST", 1, FileMode::Output);
    EXPECT_EQ(errorOf([&] { c.console->SetFileWidth(1, 0); }), 5);
}

TEST(Channels, RecordsAndBytesReadAtOneBasedPositions) {
    DriveFixture c;
    // The length is given explicitly, and the literal is split because the letters a to f after
    // \x02 would be taken as hex digits. Positions count from 1: "MZ" is at 1 and 2, "a" at 5, "f"
    // at 10.
    c.write("lib.qlb", std::string("MZ\x01\x02" "abcdef", 10));
    c.console->OpenFile("LIB.QLB", 1, FileMode::Binary);
    EXPECT_EQ(c.console->FilePosition(1), 1);
    EXPECT_EQ(c.console->ReadRecordAt(1, 1, 2), "MZ");
    EXPECT_EQ(c.console->FilePosition(1), 3);
    EXPECT_EQ(c.console->ReadRecordAt(1, std::nullopt, 2), std::string("\x01\x02", 2));
    // A record is always returned at its full length, filled up with zero bytes, and the position
    // moves by that length too: 9 + 4 = 13, beyond the 10 bytes of the file.
    EXPECT_EQ(c.console->ReadRecordAt(1, 9, 4), std::string("ef\0\0", 4));
    EXPECT_EQ(c.console->FilePosition(1), 13);
    EXPECT_EQ(c.console->ReadRecordAt(1, 100, 3), std::string(3, '\0'));
    EXPECT_TRUE(c.console->AtEndOfFile(1));
    c.console->SeekFile(1, 5);
    EXPECT_FALSE(c.console->AtEndOfFile(1));
    EXPECT_EQ(c.console->ReadBytes(1, 4), "abcd");
    // ReadBytes, unlike ReadRecordAt, returns only what is there and moves only that far. After
    // "ef" the position is 11, one past the last byte, and a further read gives an empty text
    // without an error.
    EXPECT_EQ(c.console->ReadBytes(1, 10), "ef");
    EXPECT_EQ(c.console->ReadBytes(1, 10), "");
    EXPECT_EQ(c.console->FilePosition(1), 11);
    EXPECT_EQ(errorOf([&] { c.console->SeekFile(1, 0); }), 63);
    EXPECT_EQ(errorOf([&] { c.console->ReadRecordAt(1, 0, 2); }), 63);
    EXPECT_EQ(errorOf([&] { c.console->ReadRecordAt(1, -5, 2); }), 63);
    // A Binary channel is open, so the number is valid, but reading lines and writing text do not
    // belong to its mode: 54, not 52.
    EXPECT_EQ(errorOf([&] { c.console->ReadFileLine(1); }), 54);
    EXPECT_EQ(errorOf([&] { c.console->WriteFileText(1, "x", Ending::None); }), 54);
}

TEST(Channels, ReadsComeFromTheBlockCacheNotASystemCallPerField) {
    DriveFixture c;
    std::string library(50'000, '\0');
    for (std::size_t i = 0; i < library.size(); ++i) library[i] = static_cast<char>(i * 7);
    c.write("big.qlb", library);
    c.console->OpenFile("big.qlb", 1, FileMode::Binary);
    EXPECT_EQ(c.console->ReadRecordAt(1, 1, 8), library.substr(0, 8));
    // Every further host read fails: the whole file is in one block already.
    c.faults().failOn(HostOperation::Read, 1, EIO, 0);
    // Goes backwards from 40,001 in steps of 997 down to 121, so that neither reading ahead nor
    // the order of a plain scan could explain the hits. The furthest record ends at 40,040, well
    // inside the 50,000 bytes.
    for (std::int32_t position = 40'001; position > 1; position -= 997)
        ASSERT_EQ(c.console->ReadRecordAt(1, position, 40), library.substr(position - 1, 40));
    c.faults().clear();
}

TEST(Channels, SharingRulesForTheSameFileUnderAnyName) {
    DriveFixture c;
    c.write("my-graphics-toolkit.qlb", "keep me");
    struct Case {
        FileMode first;
        FileMode second;
        int error;
    };
    // Several readers may share a file, with Input and Binary both counting as readers. As soon as
    // either side is Output or Replace, the second open is error 55, whichever came first.
    const Case cases[] = {
        {FileMode::Input, FileMode::Input, 0},     {FileMode::Input, FileMode::Binary, 0},
        {FileMode::Binary, FileMode::Binary, 0},   {FileMode::Input, FileMode::Output, 55},
        {FileMode::Binary, FileMode::Replace, 55}, {FileMode::Output, FileMode::Input, 55},
        {FileMode::Replace, FileMode::Binary, 55}, {FileMode::Output, FileMode::Output, 55},
    };
    for (const Case& test : cases) {
        // One open uses the short name and the other the long name in different case, so the clash
        // can be found only by comparing the files themselves, not the texts passed in.
        c.console->OpenFile("MY-GRA~1.QLB", 1, test.first);
        EXPECT_EQ(errorOf([&] { c.console->OpenFile("My-Graphics-Toolkit.qlb", 2, test.second); }), test.error);
        c.console->CloseAllFiles();
        // A first open in Output mode has rightly emptied the file. In the other cases the content
        // must survive, which also shows that a refused Output did not empty it before finding the
        // clash.
        if (test.first != FileMode::Output) {
            EXPECT_EQ(c.read("my-graphics-toolkit.qlb"), "keep me");
        }
        // Puts the content back for the next case, since Output leaves the file empty.
        c.write("my-graphics-toolkit.qlb", "keep me");
    }
    c.console->OpenFile("a.txt", 1, FileMode::Output);
    // Error 55 also covers a channel number already in use, though the file is another one. A
    // number out of range or not open is 52.
    EXPECT_EQ(errorOf([&] { c.console->OpenFile("b.txt", 1, FileMode::Output); }), 55);
    EXPECT_EQ(errorOf([&] { c.console->OpenFile("b.txt", 256, FileMode::Output); }), 52);
    EXPECT_EQ(errorOf([&] { c.console->ReadFileLine(3); }), 52);
}

TEST(Channels, DevicesOpenTheConsoleThePrinterAndTheNullDevice) {
    DriveFixture c;
    c.console->Locate(5, 10);
    c.console->OpenFile("con", 1, FileMode::Output);
    c.console->WriteFileText(1, "on screen", Ending::Newline);
    EXPECT_EQ(c.console->screen().at(5, 10).character, 'o');
    EXPECT_EQ(c.console->screen().row(), 6);

    // The device is recognized by its base name alone, whatever directory and extension surround
    // it; C:\ANY need not exist.
    c.console->OpenFile("C:\\ANY\\PRN.LST", 2, FileMode::Output);
    c.console->WriteFileText(2, "printed", Ending::Newline);
    // Channels 2 and 3 feed the same print job, so the text read at the end is both writes in the
    // order they were made.
    c.console->OpenFile("lpt1", 3, FileMode::Output);
    c.console->WriteFileText(3, "also", Ending::None);
    EXPECT_EQ(errorOf([&] { c.console->OpenFile("PRN", 4, FileMode::Input); }), 54);

    c.console->OpenFile("NUL", 4, FileMode::Output);
    c.console->WriteFileText(4, "gone", Ending::Newline);
    // As input the null device acts like an empty file: at its end at once, and error 62 when
    // read.
    c.console->OpenFile("nul.txt", 5, FileMode::Input);
    EXPECT_TRUE(c.console->AtEndOfFile(5));
    EXPECT_EQ(errorOf([&] { c.console->ReadFileLine(5); }), 62);
    c.console->CloseAllFiles();
    EXPECT_EQ(c.printed(), "printed\r\nalso");
    // The names must not have been created as ordinary files in the drive's directory.
    EXPECT_FALSE(c.exists("NUL"));
    EXPECT_FALSE(c.exists("con"));
}

TEST(Channels, ClosingAllFilesHandsThePrintJobOn) {
    DriveFixture c;
    // sort writes only once its input has ended, that is once the job is over
    // (it may create its output file, empty, as soon as it starts).
    const std::string spooled = c.printerDirectory / "spooled.txt";
    c.config.printer = "|sort -o " + spooled;
    c.config.searchPath = "/usr/bin:/bin";
    // A new Console is built so that it starts with the printer command and search path just put
    // into the config.
    c.console = std::make_unique<Console>(c.backend, c.config);
    c.console->OpenFile("PRN", 1, FileMode::Output);
    c.console->WriteFileText(1, "b second", Ending::Newline);
    c.console->WriteFileText(1, "a first", Ending::Newline);
    c.console->CloseFile(1);
    // Closing the channel does not end the job, so sort is still waiting for input and has written
    // nothing yet.
    EXPECT_TRUE(!std::filesystem::exists(spooled) || std::filesystem::file_size(spooled) == 0);
    c.console->CloseAllFiles();
    // CloseAllFiles has to wait for the command as well, or the file might not be complete here.
    // The swapped order shows that both lines went through one run of sort.
    EXPECT_EQ(test_support::readHostFile(spooled), "a first\r\nb second\r\n");
}

TEST(Channels, CloseOfAChannelThatIsNotOpenDoesNothingAndCloseAllFreesEvery) {
    DriveFixture c;
    // No channel is open yet, and this must pass without an error.
    c.console->CloseFile(1);
    c.console->OpenFile("one.txt", 1, FileMode::Output);
    c.console->WriteFileText(1, "first", Ending::Newline);
    c.console->OpenFile("two.txt", 2, FileMode::Output);
    c.console->WriteFileText(2, "second", Ending::None);
    EXPECT_EQ(c.read("one.txt"), "");  // still buffered
    c.console->CloseAllFiles();
    EXPECT_EQ(c.read("one.txt"), "first\r\n");
    EXPECT_EQ(c.read("two.txt"), "second");
    // Both numbers and both files must be free again: had CloseAllFiles kept either channel, these
    // opens would be error 55.
    c.console->OpenFile("one.txt", 1, FileMode::Input);
    c.console->OpenFile("two.txt", 2, FileMode::Input);
    EXPECT_EQ(c.console->ReadFileLine(2), "second");
}

TEST(Channels, ReplaceKeepsTheOldFileUntilAnExplicitClose) {
    DriveFixture c;
    c.write("TARSEN.DEF", "old\r\n");
    // Given by hand so that the check after the close can tell that the replacement took over the
    // old file's permissions.
    chmod(c.host("TARSEN.DEF").c_str(), 0640);
    const auto hostNames = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(c.drive.path()))
            names.push_back(entry.path().filename().string());
        return names;
    };

    c.console->OpenFile("tarsen.def", 1, FileMode::Replace);
    c.console->WriteFileText(1, "new", Ending::Newline);
    EXPECT_EQ(c.read("TARSEN.DEF"), "old\r\n");
    EXPECT_EQ(c.console->FirstMatchingFile("*.*"), "TARSEN.DEF");  // the new file is not in view
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("TARSEN.DEF"), "new\r\n");
    EXPECT_EQ(hostNames(), std::vector<std::string>{"TARSEN.DEF"});
    struct stat status {};
    ASSERT_EQ(stat(c.host("TARSEN.DEF").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    // Closing all files, or the end of the program, never puts it in place.
    c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
    c.console->WriteFileText(1, "abandoned", Ending::Newline);
    c.console->CloseAllFiles();
    EXPECT_EQ(c.read("TARSEN.DEF"), "new\r\n");
    c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
    c.console->WriteFileText(1, "abandoned", Ending::Newline);
    // Destroying the Console stands for the end of the program with a Replace channel still open:
    // its text is dropped, and no temporary file may remain.
    c.console.reset();
    EXPECT_EQ(c.read("TARSEN.DEF"), "new\r\n");
    EXPECT_EQ(hostNames(), std::vector<std::string>{"TARSEN.DEF"});
}

TEST(Channels, AFailedRenameKeepsTheOldFileAndTheRetriedCloseFinishesTheReplace) {
    DriveFixture c;
    c.write("TARSEN.DEF", "old\r\n");
    c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
    c.console->WriteFileText(1, "new", Ending::Newline);
    // Strikes the first rename only, so the second CloseFile meets no fault. The channel has to
    // stay open with its text after the failure, because the retry is given nothing to write
    // again.
    c.faults().failOn(HostOperation::Rename, 1, EIO);
    EXPECT_EQ(errorOf([&] { c.console->CloseFile(1); }), 57);
    EXPECT_TRUE(c.console->channels().isOpen(1));
    EXPECT_EQ(c.read("TARSEN.DEF"), "old\r\n");
    c.console->CloseFile(1);
    EXPECT_FALSE(c.console->channels().isOpen(1));
    EXPECT_EQ(c.read("TARSEN.DEF"), "new\r\n");
    // Counts every entry, hidden ones too: neither the failed attempt nor the successful one
    // leaves its temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.drive.path()), {}), 1);
}

TEST(Channels, ReplaceThroughALinkReplacesTheFileAndKeepsTheLink) {
    DriveFixture c;
    std::filesystem::create_directory(c.host("real"));
    c.write("real/defaults.txt", "old");
    // A rename onto the link's own name would put a plain file where the link was and leave
    // real/defaults.txt old. The replacement must therefore go to the file the link leads to.
    std::filesystem::create_symlink(c.host("real/defaults.txt"), c.host("TARSEN.DEF"));
    c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
    c.console->WriteFileText(1, "new", Ending::None);
    c.console->CloseFile(1);
    EXPECT_TRUE(std::filesystem::is_symlink(c.host("TARSEN.DEF")));
    EXPECT_EQ(c.read("real/defaults.txt"), "new");
}

TEST(Channels, ABreakNeverPutsAReplaceFileInPlace) {
    DriveFixture c;
    c.write("TARSEN.DEF", "old\r\n");
    c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
    c.console->WriteFileText(1, "half written", Ending::None);
    // The break is met inside WaitForKey, which ends the program by throwing ProgramEnd. On that
    // path the channels are closed as by CloseAllFiles: the half-written text is dropped. The "x"
    // behind it is an ordinary key that WaitForKey could return if it passed over the break.
    c.backend.press(BreakKey);
    c.backend.type("x");
    EXPECT_THROW(c.console->WaitForKey(), ProgramEnd);
    EXPECT_FALSE(c.console->channels().isOpen(1));
    EXPECT_EQ(c.read("TARSEN.DEF"), "old\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.drive.path()), {}), 1);
}

TEST(Channels, ReplaceCreatesAFileThatIsNotThereAndRefusesWhatOutputWould) {
    DriveFixture c;
    c.console->OpenFile("Fresh.Def", 1, FileMode::Replace);
    c.console->WriteFileText(1, "made", Ending::None);
    // Until the close there is no file at all, not even an empty one; afterwards it has the name
    // in the case it was opened with.
    EXPECT_FALSE(c.exists("Fresh.Def"));
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("Fresh.Def"), "made");

    std::filesystem::create_directory(c.host("adir"));
    // Replace must refuse at the open what Output refuses, with the same numbers, although it
    // writes nothing until the close: 75 for a name that is a directory, 76 for a missing
    // directory. Channel 1 has to be free again after each refusal.
    for (const FileMode mode : {FileMode::Output, FileMode::Replace}) {
        EXPECT_EQ(errorOf([&] { c.console->OpenFile("ADIR", 1, mode); }), 75);
        EXPECT_EQ(errorOf([&] { c.console->OpenFile("NODIR\\X.DEF", 1, mode); }), 76);
    }
    // Both faults are met by OpenFile itself: opening for Replace already asks the host whether
    // the existing file may be written, so a program learns of a refusal before it has produced
    // any text.
    c.faults().failOn(HostOperation::Access, 1, EACCES);
    EXPECT_EQ(errorOf([&] { c.console->OpenFile("Fresh.Def", 1, FileMode::Replace); }), 75);
    c.faults().failOn(HostOperation::Open, 1, EROFS);
    EXPECT_EQ(errorOf([&] { c.console->OpenFile("Fresh.Def", 1, FileMode::Replace); }), 70);
    EXPECT_EQ(c.read("Fresh.Def"), "made");
}

TEST(Channels, AFullDiskIsReportedAtTheWriteOrCloseThatMeetsItAndTheRetryFinishes) {
    DriveFixture c;
    const std::string piece(160'000, 'p');
    c.console->OpenFile("out.lst", 1, FileMode::Output);
    // The count runs over host writes, not over calls of WriteFileText: the first call stays in
    // memory, so the third host write falls in the fourth call.
    c.faults().failOn(HostOperation::Write, 3, ENOSPC);
    c.console->WriteFileText(1, piece, Ending::None);  // buffered
    c.console->WriteFileText(1, piece, Ending::None);  // first host write
    c.console->WriteFileText(1, piece, Ending::None);  // second
    EXPECT_EQ(errorOf([&] { c.console->WriteFileText(1, piece, Ending::Newline); }), 61);  // third
    // The same piece is passed again, yet the file must hold four pieces, not five. A write that
    // fails must therefore leave out its own text while it keeps what was buffered before.
    EXPECT_EQ(errorOf([&] { c.console->WriteFileText(1, piece, Ending::Newline); }), 0);   // the retry
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("out.lst"), piece + piece + piece + piece + "\r\n");

    c.console->OpenFile("out.lst", 1, FileMode::Output);
    c.console->WriteFileText(1, "short", Ending::Newline);
    // The short text is still in memory, so the close makes the first host write and is the call
    // that reports the full disk. The channel stays open with its text, and the second CloseFile
    // writes it.
    c.faults().failOn(HostOperation::Write, 1, ENOSPC);
    EXPECT_EQ(errorOf([&] { c.console->CloseFile(1); }), 61);
    EXPECT_TRUE(c.console->channels().isOpen(1));
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("out.lst"), "short\r\n");

    // A Replace that cannot be finished leaves the old file.
    c.console->OpenFile("out.lst", 1, FileMode::Replace);
    c.console->WriteFileText(1, "replacement", Ending::Newline);
    c.faults().failOn(HostOperation::Sync, 1, EIO);
    EXPECT_EQ(errorOf([&] { c.console->CloseFile(1); }), 57);
    EXPECT_EQ(c.read("out.lst"), "short\r\n");
    // The failed close left the channel open. CloseAllFiles now gives up the replacement instead
    // of trying again, so the old content stands.
    c.console->CloseAllFiles();
    EXPECT_EQ(c.read("out.lst"), "short\r\n");
}

TEST(Channels, ReplaceCreatesNothingBeforeItsClose) {
    // So no end of the program (a signal, a kill, a closed terminal) between
    // the open and the close can leave a file behind.
    DriveFixture c;
    c.write("TARSEN.DEF", "old\r\n");
    c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
    // Far more text than an Output channel would hold back: 20,000 lines of 30 characters plus CR
    // LF make 640,000 bytes, all of it kept in memory.
    for (int line = 0; line < 20'000; ++line) c.console->WriteFileText(1, std::string(30, 'x'), Ending::Newline);
    EXPECT_EQ(hostNames(c.drive.path()), std::vector<std::string>{"TARSEN.DEF"});
    // The position counts text not yet on disk: the next byte would be number 640,001.
    EXPECT_EQ(c.console->FilePosition(1), 20'000 * 32 + 1);
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("TARSEN.DEF").size(), 20'000u * 32);
    EXPECT_EQ(hostNames(c.drive.path()), std::vector<std::string>{"TARSEN.DEF"});
}

TEST(Channels, ReplaceKeepsTheModeOwnerAndGroupOfTheFileItReplaces) {
    DriveFixture c;
    c.write("TARSEN.DEF", "old\r\n");
    const bool root = geteuid() == 0;
    // Only root may give a file to another owner; anyone keeps their own.
    const uid_t owner = root ? 4321 : geteuid();
    const gid_t group = root ? 8765 : getegid();
    ASSERT_EQ(chown(c.host("TARSEN.DEF").c_str(), owner, group), 0);
    // Comes after chown, which may clear the set-group-ID bit, the leading 2 here. The check at
    // the end masks with 07777 instead of 0777 so that this bit is compared too.
    ASSERT_EQ(chmod(c.host("TARSEN.DEF").c_str(), 02604), 0);
    const ino_t before = statusOf(c.host("TARSEN.DEF")).st_ino;

    c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
    c.console->WriteFileText(1, "new", Ending::Newline);
    c.console->CloseFile(1);
    const struct stat after = statusOf(c.host("TARSEN.DEF"));
    EXPECT_EQ(c.read("TARSEN.DEF"), "new\r\n");
    EXPECT_NE(after.st_ino, before);  // a new file in the old one's place
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_mode & 07777, 02604u);
    // Placed last so that the checks above still run for an ordinary user; the skip only says that
    // a foreign owner was not tried.
    if (!root) GTEST_SKIP() << "another owner is kept only when run as root";
}

// With the directory refusing, CloseFile falls back to writing into the existing file. EACCES and
// EPERM lead there; a rename failing with EIO, as tested above, is reported as an error instead.
// The unchanged inode number proves the rewrite was in place, and the longer old content shows
// that its tail was cut off.
TEST(Channels, WhereTheDirectoryRefusesANewEntryReplaceRewritesTheFileInPlace) {
    struct Case {
        HostOperation refused;
        int errnoValue;
        const char* why;
    };
    const Case cases[] = {
        {HostOperation::Open, EACCES, "a directory this user may not write"},
        {HostOperation::Open, EPERM, "a directory that takes no new entry"},
        {HostOperation::Rename, EPERM, "a sticky directory, the file another user's"},
    };
    for (const Case& test : cases) {
        DriveFixture c;
        c.write("TARSEN.DEF", "a much longer old content\r\n");
        ASSERT_EQ(chmod(c.host("TARSEN.DEF").c_str(), 0640), 0);
        const ino_t before = statusOf(c.host("TARSEN.DEF")).st_ino;
        c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
        c.console->WriteFileText(1, "new", Ending::Newline);
        // Planned only after OpenFile, which makes host calls of its own and would use up the
        // fault. In the Rename case the temporary file already exists when the refusal comes, so
        // it has to be removed again.
        c.faults().failOn(test.refused, 1, test.errnoValue);
        c.console->CloseFile(1);
        EXPECT_FALSE(c.console->channels().isOpen(1)) << test.why;
        EXPECT_EQ(c.read("TARSEN.DEF"), "new\r\n") << test.why;
        EXPECT_EQ(statusOf(c.host("TARSEN.DEF")).st_ino, before) << test.why;
        EXPECT_EQ(statusOf(c.host("TARSEN.DEF")).st_mode & 07777, 0640u) << test.why;
        EXPECT_EQ(hostNames(c.drive.path()), std::vector<std::string>{"TARSEN.DEF"}) << test.why;
    }

    // A file that does not exist yet cannot be written in place.
    DriveFixture c;
    c.console->OpenFile("FRESH.DEF", 1, FileMode::Replace);
    c.console->WriteFileText(1, "new", Ending::Newline);
    // The first host open of the close is the creation of the new file. With no old file to fall
    // back on, the refusal is reported as 75 and the text stays with the channel for the retry.
    c.faults().failOn(HostOperation::Open, 1, EACCES);
    EXPECT_EQ(errorOf([&] { c.console->CloseFile(1); }), 75);
    EXPECT_TRUE(c.console->channels().isOpen(1));
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("FRESH.DEF"), "new\r\n");
}

// count CR LF pairs.
std::string blankLines(std::size_t count) {
    std::string lines;
    for (std::size_t line = 0; line < count; ++line) lines += "\r\n";
    return lines;
}

TEST(Channels, AnInPlaceRewriteWritesOverTheOldContentAndOnlyThenCutsIt) {
    // Whatever step fails (as a kill there would end it), the file holds the
    // old content, or the new one followed by nothing but blank lines.
    const std::string before = "the old first line, longer than the new\r\nold second\r\n";
    const std::string after = "new\r\n";
    struct Case {
        HostOperation failing;
        int errnoValue;
        int number;
        std::string left;
    };
    const Case cases[] = {
        {HostOperation::Write, ENOSPC, 61, before},
        {HostOperation::Truncate, EIO, 57, after + blankLines(24)},
        {HostOperation::Sync, EIO, 57, after},
    };
    for (const Case& test : cases) {
        DriveFixture c;
        c.write("TARSEN.DEF", before);
        c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
        c.console->WriteFileText(1, "new", Ending::Newline);
        c.faults().failOn(HostOperation::Open, 1, EACCES);  // no new entry beside it
        c.faults().failOn(test.failing, 1, test.errnoValue);
        EXPECT_EQ(errorOf([&] { c.console->CloseFile(1); }), test.number) << test.left;
        EXPECT_EQ(c.read("TARSEN.DEF"), test.left);
        c.faults().failOn(HostOperation::Open, 1, EACCES);
        c.console->CloseFile(1);
        EXPECT_EQ(c.read("TARSEN.DEF"), after) << test.left;
        EXPECT_EQ(hostNames(c.drive.path()), std::vector<std::string>{"TARSEN.DEF"}) << test.left;
    }
}

TEST(Channels, AnInPlaceRewriteCutShortPadsTheNewContentWithBlankLinesToTheOldLength) {
    const std::string after = "new\r\n";
    struct Case {
        std::string before;
        std::string left;
    };
    const Case cases[] = {
        {"old\r\n", after},                                         // as long as the new
        {"old", after},                                             // shorter
        {"old\r\nx", after + " "},                                  // one byte longer
        {"old\r\nxy", after + "\r\n"},
        {"old\r\nold\r\nold\r\n", after + blankLines(5)},
        {"old\r\nold\r\nold\r\nx", after + " " + blankLines(5)},  // odd: the blank, then the pairs
    };
    for (const Case& test : cases) {
        DriveFixture c;
        c.write("TARSEN.DEF", test.before);
        c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
        c.console->WriteFileText(1, "new", Ending::Newline);
        c.faults().failOn(HostOperation::Open, 1, EACCES);
        c.faults().failOn(HostOperation::Truncate, 1, EIO);
        EXPECT_EQ(errorOf([&] { c.console->CloseFile(1); }), 57);
        EXPECT_EQ(c.read("TARSEN.DEF"), test.left) << test.before;
    }
}

TEST(Channels, InADirectoryOfMode555ReplaceStillSavesAWritableFile) {
    // Root is not held back by directory permissions, so the save must run as another user, and
    // only root can change to one.
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the save as another user";
    const uid_t nobody = 65534;
    test_support::TemporaryDirectory parent;
    const std::filesystem::path directory = parent.path() / "locked";
    std::filesystem::create_directory(directory);
    test_support::writeHostFile(directory / "TARSEN.DEF", "old\r\n");
    ASSERT_EQ(chown((directory / "TARSEN.DEF").c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod((directory / "TARSEN.DEF").c_str(), 0644), 0);
    ASSERT_EQ(chmod(directory.c_str(), 0555), 0);
    // The child needs to pass through the parent directory as a user who does not own it.
    ASSERT_EQ(chmod(parent.path().c_str(), 0755), 0);
    const ino_t before = statusOf(directory / "TARSEN.DEF").st_ino;

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit status: 0 saved; 1 the save failed; 2 a new file was allowed.
        int status = 0;
        // The group goes first, because once the user is no longer root it cannot be changed. Exit
        // status 3 means the child could not become that user.
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(3);
        try {
            MemoryBackend backend;
            HostConfig config;
            config.drives = "C=" + directory.string();
            config.currentDirectory = directory.string();
            Console console(backend, config);
            console.OpenFile("TARSEN.DEF", 1, FileMode::Replace);
            console.WriteFileText(1, "new", Ending::Newline);
            console.CloseFile(1);
            // Proves that the directory really refuses new entries. If this open succeeded, the
            // save above could have gone through a new file and would say nothing about writing in
            // place.
            if (errorOf([&] { console.OpenFile("OTHER.DEF", 2, FileMode::Replace); }) != 75) status = 2;
        } catch (const DosError&) {
            status = 1;
        }
        // _exit ends the child without running destructors or returning to the test runner, both
        // of which belong to the parent process.
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test_support::readHostFile(directory / "TARSEN.DEF"), "new\r\n");
    EXPECT_EQ(statusOf(directory / "TARSEN.DEF").st_ino, before);
    EXPECT_EQ(statusOf(directory / "TARSEN.DEF").st_uid, nobody);
    EXPECT_EQ(hostNames(directory), std::vector<std::string>{"TARSEN.DEF"});
    chmod(directory.c_str(), 0755);
}

TEST(Channels, AFailedSyncOfTheDirectoryIsReportedAndTheRetriedCloseFinishes) {
    DriveFixture c;
    c.write("TARSEN.DEF", "old\r\n");
    c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
    c.console->WriteFileText(1, "new", Ending::Newline);
    c.faults().failOn(HostOperation::Sync, 2, EIO);  // the file's sync, then the directory's
    EXPECT_EQ(errorOf([&] { c.console->CloseFile(1); }), 57);
    EXPECT_TRUE(c.console->channels().isOpen(1));
    // The retry has to cope with whatever stage the first attempt reached, and leave exactly one
    // entry under the old name. What the file holds between the two closes is not checked.
    c.console->CloseFile(1);
    EXPECT_FALSE(c.console->channels().isOpen(1));
    EXPECT_EQ(c.read("TARSEN.DEF"), "new\r\n");
    EXPECT_EQ(hostNames(c.drive.path()), std::vector<std::string>{"TARSEN.DEF"});
}

TEST(Channels, ANewFileThatCannotBeRemovedAfterAFailedReplaceIsLeftAndTheRetryFinishes) {
    DriveFixture c;
    c.write("TARSEN.DEF", "old\r\n");
    c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
    c.console->WriteFileText(1, "new", Ending::Newline);
    c.faults().failOn(HostOperation::Sync, 1, EIO);
    // The failed sync makes CloseFile delete its temporary file, and that fails as well. The
    // caller must still see 57, the reason the save failed, and not 75 from the clean-up.
    c.faults().failOn(HostOperation::Delete, 1, EACCES);
    EXPECT_EQ(errorOf([&] { c.console->CloseFile(1); }), 57);  // the sync's failure, not the removal's
    EXPECT_EQ(c.read("TARSEN.DEF"), "old\r\n");
    const std::vector<std::string> left = hostNames(c.drive.path());
    ASSERT_EQ(left.size(), 2u);
    // A dot sorts before T, so the leftover comes first. Searching backwards from position 0 can
    // match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(left[0].rfind(".TARSEN.DEF.tarsen-", 0), 0u) << left[0];
    // The retry must not be stopped by the leftover file. Whether that one still exists afterwards
    // is not checked.
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("TARSEN.DEF"), "new\r\n");
}

TEST(Channels, AStartRemovesWhatAKilledSaveLeftOnlyOnceItIsStaleAndNobodyWritesIt) {
    DriveFixture c;
    test_support::TemporaryDirectory outside;
    test_support::writeHostFile(outside / "precious", "keep");
    // The pattern is a dot, the saved file's name, ".tarsen-" and eight lower-case letters or
    // digits. The kept names each break one condition: seven or nine characters, capitals, no
    // leading dot, no file name before the mark, or the right name on something that is too new,
    // locked, a link or a directory.
    const std::vector<std::string> removed = {".TARSEN.DEF.tarsen-abcd1234", ".OUT.LST.tarsen-zz99yy88"};
    const std::vector<std::string> kept = {
        ".TARSEN.DEF.tarsen-fresh123",  // maybe still being written
        ".TARSEN.DEF.tarsen-held1234",  // its lock is held
        ".TARSEN.DEF.tarsen-ABCD1234",  // not a name this program makes
        ".TARSEN.DEF.tarsen-abcd123",   ".TARSEN.DEF.tarsen-abcd12345", "TARSEN.DEF.tarsen-abcd1234",
        ".tarsen-abcd1234",
        ".LINK.tarsen-link1234",        // a link, however old
        ".DIR.tarsen-dir12345",         // a directory
        "TARSEN.DEF",
    };
    for (const std::string& name : removed) c.write(name, "");
    for (const std::string& name : kept) {
        if (name == ".LINK.tarsen-link1234")
            std::filesystem::create_symlink(outside / "precious", c.host(name));
        else if (name == ".DIR.tarsen-dir12345")
            std::filesystem::create_directory(c.host(name));
        else
            c.write(name, "");
    }
    std::filesystem::create_directory(c.host("SUB"));
    c.write("SUB/.TARSEN.DEF.tarsen-abcd1234", "");  // not the current directory
    // Everything is made two minutes old first, and the "fresh" one is then set to ten seconds;
    // the other order would age it again. The remaining kept entries are thus old enough, so their
    // age cannot be what saves them.
    for (const std::string& name : hostNames(c.drive.path())) age(c.host(name), 120);
    age(c.host("SUB/.TARSEN.DEF.tarsen-abcd1234"), 120);
    age(outside / "precious", 120);
    age(c.host(".TARSEN.DEF.tarsen-fresh123"), 10);
    // A flock belongs to this open file, so the Console's own attempt to lock it is refused even
    // within the same process. The descriptor has to stay open until the Console has been built.
    const UniqueFd writer(open(c.host(".TARSEN.DEF.tarsen-held1234").c_str(), O_WRONLY));
    ASSERT_EQ(flock(writer.get(), LOCK_EX | LOCK_NB), 0);

    // The clean-up happens in the constructor, and the fixture's first Console was built before
    // these files existed.
    c.console = std::make_unique<Console>(c.backend, c.config);  // a later start
    std::vector<std::string> expected = kept;
    expected.push_back("SUB");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hostNames(c.drive.path()), expected);
    EXPECT_TRUE(c.exists("SUB/.TARSEN.DEF.tarsen-abcd1234"));
    EXPECT_EQ(test_support::readHostFile(outside / "precious"), "keep");
}

}  // namespace
}  // namespace dos
