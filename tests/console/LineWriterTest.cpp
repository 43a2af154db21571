// A channel's line writer puts down exactly what writing the same line with
// WriteFileText would, on every kind of channel, and fails the same way.
#include "console/files/Channels.h"

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include "tests/console/DriveFixture.h"

namespace dos {
namespace {

using test_support::DriveFixture;
using test_support::errorOf;

struct Line {
    std::string indent;
    std::string text;
};

// Lines of every length a copy treats on its own, and a few long ones.
std::vector<Line> linesOfEveryLength() {
    std::vector<Line> lines;
    for (std::size_t length = 0; length <= 70; ++length)
        lines.push_back({"  ", std::string(length, static_cast<char>('a' + length % 26))});
    lines.push_back({"", "no indent"});
    lines.push_back({"   ", std::string(300, 'L')});
    lines.push_back({"\x80\xFF", std::string("\x00\x1a\r\n", 4)});
    return lines;
}

// The same lines through writeText and through a line writer, on channel 1
// of two fixtures, after what before() writes; then everything closed.
void writeBoth(DriveFixture& plain, DriveFixture& lines, const std::string& name, FileMode mode,
               const std::vector<Line>& content, const std::function<void(Console&)>& before = {}) {
    for (DriveFixture* fixture : {&plain, &lines}) {
        fixture->console->OpenFile(name, 1, mode);
        if (before) before(*fixture->console);
    }
    Channels::LineWriter writer = lines.console->channels().lineWriter(1);
    for (const Line& line : content) {
        plain.console->WriteFileText(1, line.indent + line.text, Ending::Newline);
        writer.write(line.indent, line.text);
    }
    plain.console->CloseAllFiles();
    lines.console->CloseAllFiles();
}

TEST(LineWriter, WritesADiskFileAsWriteFileTextDoes) {
    DriveFixture plain, lines;
    writeBoth(plain, lines, "OUT.LST", FileMode::Output, linesOfEveryLength());
    EXPECT_EQ(lines.read("OUT.LST"), plain.read("OUT.LST"));
    EXPECT_EQ(lines.read("OUT.LST").substr(0, 10), "  \r\n  b\r\n ");
}

TEST(LineWriter, KeepsTheFitRuleOfAChannelWithAWidth) {
    // Text already on the line: a line that does not fit the rest starts a new one.
    DriveFixture plain, lines;
    writeBoth(plain, lines, "OUT.LST", FileMode::Output, {{"  ", "NAME"}, {"  ", "LONGER_NAME"}, {"", "x"}},
              [](Console& console) {
                  console.SetFileWidth(1, 8);
                  console.WriteFileText(1, "ABCDEF", Ending::None);
              });
    EXPECT_EQ(lines.read("OUT.LST"), plain.read("OUT.LST"));
    EXPECT_EQ(lines.read("OUT.LST"), "ABCDEF\r\n  NAME\r\n  LONGER_NAME\r\nx\r\n");
}

TEST(LineWriter, WritesTheScreenThePrinterAndNul) {
    const std::vector<Line> content = {{"  ", "DRAWBOX"}, {"", ""}, {"  ", "ReadKeys"}};
    {
        DriveFixture plain, lines;
        writeBoth(plain, lines, "CON", FileMode::Output, content);
        EXPECT_TRUE(lines.console->screen().cells() == plain.console->screen().cells());
        EXPECT_EQ(lines.console->screen().at(3, 3).character, 'R');
    }
    {
        DriveFixture plain, lines;
        writeBoth(plain, lines, "PRN", FileMode::Output, content);
        EXPECT_EQ(lines.printed(), plain.printed());
        EXPECT_EQ(lines.printed(), "  DRAWBOX\r\n\r\n  ReadKeys\r\n");
    }
    {
        DriveFixture nul;
        nul.console->OpenFile("NUL", 1, FileMode::Output);
        nul.console->channels().lineWriter(1).write("  ", "GONE");
    }
}

TEST(LineWriter, AChannelNotOpenOrNotForOutputIsRefused) {
    DriveFixture c;
    c.write("LIB.QLB", "bytes");
    c.console->OpenFile("LIB.QLB", 1, FileMode::Binary);
    EXPECT_EQ(errorOf([&] { c.console->channels().lineWriter(1); }), 54);
    EXPECT_EQ(errorOf([&] { c.console->channels().lineWriter(2); }), 52);
}

TEST(LineWriter, AFailedWriteLeavesTheLineUnwrittenAndTheRetryWritesItOnce) {
    DriveFixture c;
    c.console->OpenFile("OUT.LST", 1, FileMode::Output);
    Channels::LineWriter writer = c.console->channels().lineWriter(1);
    std::string expected;
    // Past the write buffer several times over: the host is handed the
    // buffer at some line, which fails once and is written again.
    c.faults().failOn(HostOperation::Write, 1, ENOSPC);
    int failures = 0;
    for (int i = 0; i < 60'000; ++i) {
        const std::string name = "SYMBOL_" + std::to_string(i);
        for (;;) {
            try {
                writer.write("  ", name);
                break;
            } catch (const DosError& error) {
                EXPECT_EQ(error.number(), 61);
                ++failures;
            }
        }
        expected += "  " + name + "\r\n";
    }
    c.console->CloseAllFiles();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(c.read("OUT.LST"), expected);
}

}  // namespace
}  // namespace dos
