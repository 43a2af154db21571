#include "console/TerminalRenderer.h"

#include <gtest/gtest.h>

#include <random>

#include "console/Cp437.h"
#include "tests/console/FakeTerminal.h"

namespace dos {
namespace {

using testing::FakeTerminal;
using testing::TerminalCell;

// ANSI colour number of each DOS colour 0-7: DOS counts blue, green, cyan,
// red, magenta, brown; ANSI red, green, yellow, blue, magenta, cyan.
constexpr int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

TerminalFeatures sixteenColours() {
    TerminalFeatures features;
    features.colours = 256;
    return features;
}

// The cell a terminal with 16 colours should show for a DOS cell.
::testing::AssertionResult showsCell(const FakeTerminal& terminal, const Screen& screen, int row, int column) {
    const TerminalCell& shown = terminal.at(row, column);
    const Cell& cell = screen.at(row, column);
    const int foreground = Ansi[cell.attribute & 7] + (cell.attribute & 8 ? 8 : 0);
    const int background = Ansi[(cell.attribute >> 4) & 7];
    const bool blink = (cell.attribute & 0x80) != 0;
    if (shown.character == cp437::toUnicode(cell.character) && shown.foreground == foreground &&
        shown.background == background && shown.blink == blink && !shown.bold)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "cell " << row << "," << column << ": shows U+" << std::hex << unsigned(shown.character)
           << " fg " << std::dec << shown.foreground << " bg " << shown.background << " blink " << shown.blink
           << "; screen has " << unsigned(cell.character) << " attribute " << unsigned(cell.attribute);
}

::testing::AssertionResult showsScreen(const FakeTerminal& terminal, const Screen& screen) {
    if (!terminal.unknown.empty()) return ::testing::AssertionFailure() << "unknown: " << terminal.unknown;
    for (int row = 1; row <= ScreenRows; ++row)
        for (int column = 1; column <= ScreenColumns; ++column) {
            if (!screen.isDrawn(row, column)) continue;
            if (auto result = showsCell(terminal, screen, row, column); !result) return result;
        }
    const ScreenPosition cursor{screen.row(), std::min(screen.column(), ScreenColumns)};
    if (!(terminal.cursor() == cursor))
        return ::testing::AssertionFailure() << "cursor at " << terminal.cursor().row << ","
                                             << terminal.cursor().column;
    if (terminal.cursorVisible != screen.cursorVisible())
        return ::testing::AssertionFailure() << "cursor visibility";
    return ::testing::AssertionSuccess();
}

TEST(TerminalRenderer, TheTerminalShowsTheScreenAfterEveryRender) {
    // Random changes of every kind, each followed by a render: what the
    // terminal shows is always the screen.
    std::mt19937 random(437);
    Screen screen;
    screen.clear();
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    FakeTerminal terminal(25, 80);
    for (int round = 0; round < 300; ++round) {
        const int changes = static_cast<int>(random() % 40);
        for (int i = 0; i < changes; ++i) {
            switch (random() % 8) {
            case 0:
                screen.newline();
                break;
            case 1:
                screen.setColour(static_cast<int>(random() % 32), static_cast<int>(random() % 8), 0);
                break;
            case 2:
                screen.locate(static_cast<int>(random() % 25) + 1, static_cast<int>(random() % 80) + 1);
                break;
            case 3:
                if (random() % 20 == 0) screen.clear();
                break;
            case 4:
                screen.setCursorVisible(random() % 2 == 0);
                break;
            default:
                screen.put(static_cast<std::uint8_t>(random() % 256));
            }
        }
        terminal.feed(renderer.render(screen));
        ASSERT_TRUE(showsScreen(terminal, screen)) << "round " << round;
    }
}

TEST(TerminalRenderer, OneChangedCellSendsOnlyThatCell) {
    Screen screen;
    screen.clear();
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    const std::string first = renderer.render(screen);
    EXPECT_GT(first.size(), 2000u);
    EXPECT_EQ(renderer.render(screen), "");  // nothing changed: nothing sent

    screen.locate(12, 40);
    screen.print("X", Ending::None);
    const std::string one = renderer.render(screen);
    EXPECT_LT(one.size(), 24u) << one;
    EXPECT_NE(one.find("\x1b[12;40HX"), std::string::npos) << one;
    EXPECT_EQ(one.find("\x1b[2J"), std::string::npos);
}

TEST(TerminalRenderer, DosColoursBecomeAnsiColours) {
    TerminalRenderer sixteen(sixteenColours(), TerminalSize{});
    TerminalRenderer eight(TerminalFeatures{}, TerminalSize{});
    struct Case {
        std::uint8_t attribute;
        const char* withSixteen;
        const char* withEight;
    };
    for (const Case& c : {Case{0x07, "\x1b[0;37;40m", "\x1b[0;37;40m"},
                          Case{0x01, "\x1b[0;34;40m", "\x1b[0;34;40m"},  // blue
                          Case{0x04, "\x1b[0;31;40m", "\x1b[0;31;40m"},  // red
                          Case{0x06, "\x1b[0;33;40m", "\x1b[0;33;40m"},  // brown
                          Case{0x03, "\x1b[0;36;40m", "\x1b[0;36;40m"},  // cyan
                          Case{0x17, "\x1b[0;37;44m", "\x1b[0;37;44m"},  // grey on blue
                          Case{0x1E, "\x1b[0;93;44m", "\x1b[0;1;33;44m"},  // yellow on blue
                          Case{0x0F, "\x1b[0;97;40m", "\x1b[0;1;37;40m"},  // white
                          Case{0x08, "\x1b[0;90;40m", "\x1b[0;1;30;40m"},  // dark grey
                          Case{0x4C, "\x1b[0;91;41m", "\x1b[0;1;31;41m"},
                          Case{0x9A, "\x1b[0;92;44;5m", "\x1b[0;1;32;44;5m"},  // blink
                          Case{0xF0, "\x1b[0;30;47;5m", "\x1b[0;30;47;5m"}}) {
        EXPECT_EQ(sixteen.colours(c.attribute), c.withSixteen) << int(c.attribute);
        EXPECT_EQ(eight.colours(c.attribute), c.withEight) << int(c.attribute);
    }
}

TEST(TerminalRenderer, GlyphsInUtf8OrPlainAscii) {
    Screen screen;
    screen.clear();
    screen.print("\xC9\xCD\xBB\x01\x1B\x07\x82", Ending::None);
    TerminalFeatures ascii;
    ascii.utf8 = false;
    TerminalRenderer plain(ascii, TerminalSize{});
    const std::string bytes = plain.render(screen);
    for (unsigned char c : bytes) ASSERT_TRUE(c == 0x1b || (c >= 0x20 && c < 0x7F)) << int(c);
    EXPECT_NE(bytes.find("+=+o<.e"), std::string::npos);

    TerminalRenderer utf8(sixteenColours(), TerminalSize{});
    EXPECT_NE(utf8.render(screen).find("\u2554\u2550\u2557\u263A\u2190\u2022\u00E9"), std::string::npos);
}

TEST(TerminalRenderer, CursorShownOnlyWhileTheScreenShowsIt) {
    Screen screen;
    screen.clear();
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    FakeTerminal terminal(25, 80);
    terminal.feed(renderer.render(screen));
    EXPECT_FALSE(terminal.cursorVisible);
    screen.locate(10, 5);
    screen.setCursorVisible(true);
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(terminal.cursorVisible);
    EXPECT_EQ(terminal.cursor(), (ScreenPosition{10, 5}));
    screen.setCursorVisible(false);
    terminal.feed(renderer.render(screen));
    EXPECT_FALSE(terminal.cursorVisible);
}

TEST(TerminalRenderer, BeforeTheFirstClearTheTerminalKeepsItsOwnText) {
    FakeTerminal terminal(25, 80);
    terminal.write(1, U"$ ls");
    terminal.write(2, U"file.txt");
    terminal.write(3, U"$ tarsen");
    Screen screen;
    screen.startOverTerminal(4, 1);
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    screen.print("TARSEN.DEF not found", Ending::Newline);
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.rowText(3).substr(0, 8), U"$ tarsen");
    EXPECT_EQ(terminal.rowText(4).substr(0, 20), U"TARSEN.DEF not found");
    EXPECT_EQ(terminal.at(5, 1).background, -1);  // not drawn: untouched
    EXPECT_TRUE(showsScreen(terminal, screen));

    // Scrolling before the first clear scrolls the terminal's text along.
    for (int i = 0; i < 21; ++i) screen.print("line " + std::to_string(i), Ending::Newline);
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(showsScreen(terminal, screen));
    EXPECT_EQ(terminal.rowText(1).substr(0, 8), U"$ tarsen");
    EXPECT_EQ(terminal.rowText(2).substr(0, 20), U"TARSEN.DEF not found");

    screen.print("one more", Ending::Newline);
    const std::string bytes = renderer.render(screen);
    EXPECT_NE(bytes.find("\x1b[1;24r"), std::string::npos);
    terminal.feed(bytes);
    EXPECT_EQ(terminal.rowText(1).substr(0, 20), U"TARSEN.DEF not found");
    EXPECT_TRUE(showsScreen(terminal, screen));
}

TEST(TerminalRenderer, LargerTerminalShowsTheRestInTheBorderColour) {
    FakeTerminal terminal(30, 100);
    terminal.write(1, std::u32string(100, U'x'));
    Screen screen;
    screen.startOverTerminal(2, 1);
    TerminalRenderer renderer(sixteenColours(), TerminalSize{30, 100});
    screen.print("before the clear", Ending::Newline);
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.at(1, 90).character, U'x');  // the border waits for the screen

    screen.setColour(7, 1, 4);  // border red
    screen.clear();
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(showsScreen(terminal, screen));
    for (auto [row, column] : {std::pair{1, 81}, {25, 100}, {26, 1}, {30, 100}, {28, 50}}) {
        EXPECT_EQ(terminal.at(row, column).background, 1) << row << "," << column;  // ANSI red
        EXPECT_EQ(terminal.at(row, column).character, U' ');
    }
    EXPECT_EQ(terminal.at(1, 80).background, 4);  // the screen's own blue

    screen.setColour(7, 0, 2);  // border green
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.at(27, 3).background, 2);
}

TEST(TerminalRenderer, SmallerTerminalShowsANoticeUntilResized) {
    Screen screen;
    screen.clear();
    screen.print("hello", Ending::None);
    TerminalRenderer renderer(sixteenColours(), TerminalSize{20, 70});
    FakeTerminal small(20, 70);
    small.feed(renderer.render(screen));
    const std::u32string notice = small.rowText(1);
    EXPECT_NE(notice.find(U"80x25"), std::u32string::npos);
    EXPECT_EQ(renderer.render(screen), "");  // shown once

    screen.print(" world", Ending::None);
    EXPECT_EQ(renderer.render(screen), "");  // the program carries on underneath
    renderer.resize(TerminalSize{25, 80});
    FakeTerminal terminal(25, 80);
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(showsScreen(terminal, screen));
    EXPECT_EQ(terminal.rowText(1).substr(0, 11), U"hello world");
}

TEST(TerminalRenderer, RepaintAllSendsEveryCellAgain) {
    Screen screen;
    screen.clear();
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    renderer.render(screen);
    renderer.repaintAll();
    FakeTerminal terminal(25, 80);
    terminal.write(7, U"garbage from another program");
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(showsScreen(terminal, screen));
    EXPECT_EQ(terminal.rowText(7), std::u32string(80, U' '));
}

TEST(TerminalRenderer, WithoutNewlineGlitchTheBottomRightCellIsNotWritten) {
    // On such a terminal writing the last cell scrolls it.
    TerminalFeatures features = sixteenColours();
    features.eatsNewline = false;
    Screen screen;
    screen.clear();
    TerminalRenderer renderer(features, TerminalSize{});
    renderer.render(screen);
    screen.locate(25, 79);
    screen.print("ab", Ending::None);
    const std::string bytes = renderer.render(screen);
    EXPECT_NE(bytes.find("\x1b[25;79Ha"), std::string::npos);
    EXPECT_EQ(bytes.find("ab"), std::string::npos);
}

TEST(TerminalRenderer, LeaveRestoresColoursAndCursor) {
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    EXPECT_EQ(renderer.leave(ScreenPosition{24, 1}), "\x1b[0m\x1b[?25h\x1b[24;1H");
    EXPECT_EQ(renderer.leave(ScreenPosition{3, 81}), "\x1b[0m\x1b[?25h\x1b[3;80H");
}

}  // namespace
}  // namespace dos
