#include "console/Channels.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "tests/console/DriveFixture.h"

namespace dos {
namespace {

using testing::DriveFixture;
using testing::errorOf;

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
        if (test.content.size() > 32767) {
            EXPECT_EQ(errorOf([&] { c.console->ReadFileLine(1); }), 14);
            continue;
        }
        EXPECT_EQ(allLines(*c.console, 1), test.lines) << test.content;
    }
}

TEST(Channels, WrittenLinesFollowTheFitRuleAndEndInCarriageReturnLineFeed) {
    DriveFixture c;
    const std::string heading = "               Quick Library files in directory ";
    const std::string rule = " " + std::string(79, '-');
    c.console->OpenFile("LIBS.LST", 1, FileMode::Output);
    c.console->SetFileWidth(1, 80);
    c.console->WriteFileText(1, " ", Ending::Newline);
    c.console->WriteFileText(1, heading, Ending::None);
    c.console->WriteFileText(1, "C:\\LIBS", Ending::Newline);
    c.console->WriteFileText(1, rule, Ending::Newline);
    c.console->WriteFileText(1, heading, Ending::None);
    c.console->WriteFileText(1, "C:\\" + std::string(30, 'P'), Ending::Newline);  // 33 > 80 - 48
    c.console->WriteFileText(1, std::string(100, 'L'), Ending::Newline);           // column 1: whole
    c.console->WriteFileText(1, "A", Ending::NextZone);
    c.console->WriteFileText(1, "B", Ending::NextZone);
    c.console->WriteFileText(1, "", Ending::Newline);
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("LIBS.LST"), " \r\n" + heading + "C:\\LIBS\r\n" + rule + "\r\n" + heading + "\r\nC:\\" +
                                      std::string(30, 'P') + "\r\n" + std::string(100, 'L') + "\r\n" + "A" +
                                      std::string(13, ' ') + "B" + std::string(13, ' ') + "\r\n");

    // Without a width nothing moves to a new line.
    c.console->OpenFile("WIDE.LST", 1, FileMode::Output);
    c.console->WriteFileText(1, std::string(70, 'a'), Ending::None);
    c.console->WriteFileText(1, std::string(20, 'b'), Ending::NextZone);
    c.console->WriteFileText(1, "c", Ending::None);
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("WIDE.LST"), std::string(70, 'a') + std::string(20, 'b') + std::string(8, ' ') + "c");
    EXPECT_EQ(errorOf([&] { c.console->SetFileWidth(1, 80); }), 52);
    c.console->OpenFile("W.LST", 1, FileMode::Output);
    EXPECT_EQ(errorOf([&] { c.console->SetFileWidth(1, 0); }), 5);
}

TEST(Channels, RecordsAndBytesReadAtOneBasedPositions) {
    DriveFixture c;
    c.write("lib.qlb", std::string("MZ\x01\x02" "abcdef", 10));
    c.console->OpenFile("LIB.QLB", 1, FileMode::Binary);
    EXPECT_EQ(c.console->FilePosition(1), 1);
    EXPECT_EQ(c.console->ReadRecordAt(1, 1, 2), "MZ");
    EXPECT_EQ(c.console->FilePosition(1), 3);
    EXPECT_EQ(c.console->ReadRecordAt(1, std::nullopt, 2), std::string("\x01\x02", 2));
    EXPECT_EQ(c.console->ReadRecordAt(1, 9, 4), std::string("ef\0\0", 4));
    EXPECT_EQ(c.console->FilePosition(1), 13);
    EXPECT_EQ(c.console->ReadRecordAt(1, 100, 3), std::string(3, '\0'));
    EXPECT_TRUE(c.console->AtEndOfFile(1));
    c.console->SeekFile(1, 5);
    EXPECT_FALSE(c.console->AtEndOfFile(1));
    EXPECT_EQ(c.console->ReadBytes(1, 4), "abcd");
    EXPECT_EQ(c.console->ReadBytes(1, 10), "ef");
    EXPECT_EQ(c.console->ReadBytes(1, 10), "");
    EXPECT_EQ(c.console->FilePosition(1), 11);
    EXPECT_EQ(errorOf([&] { c.console->SeekFile(1, 0); }), 63);
    EXPECT_EQ(errorOf([&] { c.console->ReadRecordAt(1, 0, 2); }), 63);
    EXPECT_EQ(errorOf([&] { c.console->ReadRecordAt(1, -5, 2); }), 63);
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
    const Case cases[] = {
        {FileMode::Input, FileMode::Input, 0},     {FileMode::Input, FileMode::Binary, 0},
        {FileMode::Binary, FileMode::Binary, 0},   {FileMode::Input, FileMode::Output, 55},
        {FileMode::Binary, FileMode::Replace, 55}, {FileMode::Output, FileMode::Input, 55},
        {FileMode::Replace, FileMode::Binary, 55}, {FileMode::Output, FileMode::Output, 55},
    };
    for (const Case& test : cases) {
        c.console->OpenFile("MY-GRA~1.QLB", 1, test.first);
        EXPECT_EQ(errorOf([&] { c.console->OpenFile("My-Graphics-Toolkit.qlb", 2, test.second); }), test.error);
        c.console->CloseAllFiles();
        if (test.first != FileMode::Output) {
            EXPECT_EQ(c.read("my-graphics-toolkit.qlb"), "keep me");
        }
        c.write("my-graphics-toolkit.qlb", "keep me");
    }
    c.console->OpenFile("a.txt", 1, FileMode::Output);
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

    c.console->OpenFile("C:\\ANY\\PRN.LST", 2, FileMode::Output);
    c.console->WriteFileText(2, "printed", Ending::Newline);
    c.console->OpenFile("lpt1", 3, FileMode::Output);
    c.console->WriteFileText(3, "also", Ending::None);
    EXPECT_EQ(errorOf([&] { c.console->OpenFile("PRN", 4, FileMode::Input); }), 54);

    c.console->OpenFile("NUL", 4, FileMode::Output);
    c.console->WriteFileText(4, "gone", Ending::Newline);
    c.console->OpenFile("nul.txt", 5, FileMode::Input);
    EXPECT_TRUE(c.console->AtEndOfFile(5));
    EXPECT_EQ(errorOf([&] { c.console->ReadFileLine(5); }), 62);
    c.console->CloseAllFiles();
    EXPECT_EQ(c.printed(), "printed\r\nalso");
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
    c.console = std::make_unique<Console>(c.backend, c.config);
    c.console->OpenFile("PRN", 1, FileMode::Output);
    c.console->WriteFileText(1, "b second", Ending::Newline);
    c.console->WriteFileText(1, "a first", Ending::Newline);
    c.console->CloseFile(1);
    EXPECT_TRUE(!std::filesystem::exists(spooled) || std::filesystem::file_size(spooled) == 0);
    c.console->CloseAllFiles();
    EXPECT_EQ(testing::readHostFile(spooled), "a first\r\nb second\r\n");
}

TEST(Channels, CloseOfAChannelThatIsNotOpenDoesNothingAndCloseAllFreesEvery) {
    DriveFixture c;
    c.console->CloseFile(1);
    c.console->OpenFile("one.txt", 1, FileMode::Output);
    c.console->WriteFileText(1, "first", Ending::Newline);
    c.console->OpenFile("two.txt", 2, FileMode::Output);
    c.console->WriteFileText(2, "second", Ending::None);
    EXPECT_EQ(c.read("one.txt"), "");  // still buffered
    c.console->CloseAllFiles();
    EXPECT_EQ(c.read("one.txt"), "first\r\n");
    EXPECT_EQ(c.read("two.txt"), "second");
    c.console->OpenFile("one.txt", 1, FileMode::Input);
    c.console->OpenFile("two.txt", 2, FileMode::Input);
    EXPECT_EQ(c.console->ReadFileLine(2), "second");
}

TEST(Channels, ReplaceKeepsTheOldFileUntilAnExplicitClose) {
    DriveFixture c;
    c.write("TARSEN.DEF", "old\r\n");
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
    c.console.reset();
    EXPECT_EQ(c.read("TARSEN.DEF"), "new\r\n");
    EXPECT_EQ(hostNames(), std::vector<std::string>{"TARSEN.DEF"});
}

TEST(Channels, AFailedRenameKeepsTheOldFileAndTheRetriedCloseFinishesTheReplace) {
    DriveFixture c;
    c.write("TARSEN.DEF", "old\r\n");
    c.console->OpenFile("TARSEN.DEF", 1, FileMode::Replace);
    c.console->WriteFileText(1, "new", Ending::Newline);
    c.faults().failOn(HostOperation::Rename, 1, EIO);
    EXPECT_EQ(errorOf([&] { c.console->CloseFile(1); }), 57);
    EXPECT_TRUE(c.console->channels().isOpen(1));
    EXPECT_EQ(c.read("TARSEN.DEF"), "old\r\n");
    c.console->CloseFile(1);
    EXPECT_FALSE(c.console->channels().isOpen(1));
    EXPECT_EQ(c.read("TARSEN.DEF"), "new\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.drive.path()), {}), 1);
}

TEST(Channels, ReplaceThroughALinkReplacesTheFileAndKeepsTheLink) {
    DriveFixture c;
    std::filesystem::create_directory(c.host("real"));
    c.write("real/defaults.txt", "old");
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
    EXPECT_FALSE(c.exists("Fresh.Def"));
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("Fresh.Def"), "made");

    std::filesystem::create_directory(c.host("adir"));
    for (const FileMode mode : {FileMode::Output, FileMode::Replace}) {
        EXPECT_EQ(errorOf([&] { c.console->OpenFile("ADIR", 1, mode); }), 75);
        EXPECT_EQ(errorOf([&] { c.console->OpenFile("NODIR\\X.DEF", 1, mode); }), 76);
    }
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
    c.faults().failOn(HostOperation::Write, 3, ENOSPC);
    c.console->WriteFileText(1, piece, Ending::None);  // buffered
    c.console->WriteFileText(1, piece, Ending::None);  // first host write
    c.console->WriteFileText(1, piece, Ending::None);  // second
    EXPECT_EQ(errorOf([&] { c.console->WriteFileText(1, piece, Ending::Newline); }), 61);  // third
    EXPECT_EQ(errorOf([&] { c.console->WriteFileText(1, piece, Ending::Newline); }), 0);   // the retry
    c.console->CloseFile(1);
    EXPECT_EQ(c.read("out.lst"), piece + piece + piece + piece + "\r\n");

    c.console->OpenFile("out.lst", 1, FileMode::Output);
    c.console->WriteFileText(1, "short", Ending::Newline);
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
    c.console->CloseAllFiles();
    EXPECT_EQ(c.read("out.lst"), "short\r\n");
}

}  // namespace
}  // namespace dos
