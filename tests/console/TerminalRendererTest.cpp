/*
 * Checks the bytes TerminalRenderer returns for a Screen, either literally or by feeding them to a
 * FakeTerminal and comparing its cells with the screen's. A renderer remembers what it sent
 * before, so a render yields the difference from the last one, and its output makes sense only to
 * a terminal that has received the earlier output too. Tests that leave out a feed compare bytes
 * alone or start with a fresh terminal after a full repaint. The leave tests cover the other end,
 * when the terminal goes back to the shell.
 */
#include "console/terminal/TerminalRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "console/machine/Keys.h"
#include "console/machine/LineEditor.h"
#include "tests/console/FakeTerminal.h"
#include "text/Cp437.h"

namespace dos {
namespace {

using test_support::FakeTerminal;
using test_support::TerminalCell;

// ANSI colour number of each DOS colour 0-7: DOS counts blue, green, cyan,
// red, magenta, brown; ANSI red, green, yellow, blue, magenta, cyan.
constexpr int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// With 256 colours the eight bright ones have codes of their own, 90 to 97. A default
// TerminalFeatures gets the sequences for 8 colours, where bright is made with bold. Everything
// else stays at its default.
TerminalFeatures sixteenColours() {
    TerminalFeatures features;
    features.colours = 256;
    return features;
}

// The cell a terminal with 16 colours should show for a DOS cell.
testing::AssertionResult showsCell(const FakeTerminal& terminal, const Screen& screen, int row, int column) {
    // The attribute byte holds the foreground in bits 0-2, bright in bit 3, the background in bits
    // 4-6 and blink in bit 7. For 0x1E the foreground is Ansi[6] + 8 = 11 and the background
    // Ansi[1] = 4. Bold must be off, since brightness has to arrive as a colour here.
    const TerminalCell& shown = terminal.at(row, column);
    const Cell& cell = screen.at(row, column);
    const int foreground = Ansi[cell.attribute & 7] + (cell.attribute & 8 ? 8 : 0);
    const int background = Ansi[(cell.attribute >> 4) & 7];
    const bool blink = (cell.attribute & 0x80) != 0;
    if (shown.character == cp437::toUnicode(cell.character) && shown.foreground == foreground &&
        shown.background == background && shown.blink == blink && !shown.bold)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "cell " << row << "," << column << ": shows U+" << std::hex << unsigned(shown.character)
           << " fg " << std::dec << shown.foreground << " bg " << shown.background << " blink " << shown.blink
           << "; screen has " << unsigned(cell.character) << " attribute " << unsigned(cell.attribute);
}

// Gives the first difference found. A sequence the fake terminal did not understand fails before
// any cell is compared, because the cells would then mean little.
testing::AssertionResult showsScreen(const FakeTerminal& terminal, const Screen& screen) {
    if (!terminal.unknown.empty()) return testing::AssertionFailure() << "unknown: " << terminal.unknown;
    for (int row = 1; row <= ScreenRows; ++row)
        for (int column = 1; column <= ScreenColumns; ++column) {
            // Cells the program has not drawn still belong to the terminal's earlier text, so
            // nothing is expected of them.
            if (!screen.isDrawn(row, column)) continue;
            if (auto result = showsCell(terminal, screen, row, column); !result) return result;
        }
    // A hidden cursor may stand wherever the last write left it.
    const ScreenPosition cursor{screen.row(), std::min(screen.column(), ScreenColumns)};
    // The screen's column can be 81 after its last column was written, while a terminal's cursor
    // stays on column 80; hence the clamp above.
    if (screen.cursorVisible() && !(terminal.cursor() == cursor))
        return testing::AssertionFailure() << "cursor at " << terminal.cursor().row << ","
                                             << terminal.cursor().column;
    if (terminal.cursorVisible != screen.cursorVisible())
        return testing::AssertionFailure() << "cursor visibility";
    return testing::AssertionSuccess();
}

// The seed is fixed, so a failing round comes back on the next run. One renderer and one terminal
// serve all rounds, so a wrong idea of what the terminal shows is carried on and comes to light
// later.
TEST(TerminalRenderer, TheTerminalShowsTheScreenAfterEveryRender) {
    // Random changes of every kind, each followed by a render: what the
    // terminal shows is always the screen.
    std::mt19937 random(437);
    Screen screen;
    screen.clear();
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    FakeTerminal terminal(25, 80);
    for (int round = 0; round < 300; ++round) {
        // Between 0 and 39 changes, so a render with nothing changed occurs as well.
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
                // Kept rare, about one change in 160, because a clear wipes out the differences
                // that earlier changes have built up.
                if (random() % 20 == 0) screen.clear();
                break;
            case 4:
                screen.setCursorVisible(random() % 2 == 0);
                break;
            // Four of the eight values end here, so about half of the changes write a character.
            default:
                // The whole byte range is used, control codes included; put draws them as glyphs.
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
    // The first frame covers 25 x 80 = 2000 cells, one byte or more for each.
    EXPECT_GT(first.size(), 2000u);
    EXPECT_EQ(renderer.render(screen), "");  // nothing changed: nothing sent

    screen.locate(12, 40);
    screen.print("X", Ending::None);
    const std::string one = renderer.render(screen);
    // The move and the letter take 9 bytes; the limit leaves room for an attribute or cursor
    // sequence, but not for a row.
    EXPECT_LT(one.size(), 24u) << one;
    EXPECT_NE(one.find("\x1b[12;40HX"), std::string::npos) << one;
    EXPECT_EQ(one.find("\x1b[2J"), std::string::npos);
}

// Each sequence starts with 0, which resets the attributes, so it holds whatever was set before.
// Bright colours are where the two renderers differ: 0x1E is 93 with sixteen colours, but bold and
// 33 with eight. The background is the same in both, and bit 7 adds 5 for blink.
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
        // The attribute is cast to int so that a failure prints a number and not a character.
        EXPECT_EQ(sixteen.colours(c.attribute), c.withSixteen) << int(c.attribute);
        EXPECT_EQ(eight.colours(c.attribute), c.withEight) << int(c.attribute);
    }
}

TEST(TerminalRenderer, GlyphsInUtf8OrPlainAscii) {
    Screen screen;
    screen.clear();
    // Code page 437 bytes: three box characters, then 0x01, 0x1B and 0x07, which are glyphs here
    // and not control codes, and an accented letter.
    screen.print("\xC9\xCD\xBB\x01\x1B\x07\x82", Ending::None);
    TerminalFeatures ascii;
    ascii.utf8 = false;
    TerminalRenderer plain(ascii, TerminalSize{});
    const std::string bytes = plain.render(screen);
    // Escape may appear as the start of a sequence, but other control bytes and anything beyond
    // ASCII may not. The screen's own 0x1B has to come out as "<", or the terminal would take it
    // for a sequence.
    for (unsigned char c : bytes) ASSERT_TRUE(c == 0x1b || (c >= 0x20 && c < 0x7F)) << int(c);
    EXPECT_NE(bytes.find("+=+o<.e"), std::string::npos);

    TerminalRenderer utf8(sixteenColours(), TerminalSize{});
    // The same seven cells, now as the Unicode characters of their glyphs.
    EXPECT_NE(utf8.render(screen).find("\u2554\u2550\u2557\u263A\u2190\u2022\u00E9"), std::string::npos);
}

TEST(TerminalRenderer, CursorShownOnlyWhileTheScreenShowsIt) {
    Screen screen;
    screen.clear();
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    FakeTerminal terminal(25, 80);
    terminal.feed(renderer.render(screen));
    // A new screen starts with its cursor hidden, and the first render has to tell the terminal
    // so.
    EXPECT_FALSE(terminal.cursorVisible);
    screen.locate(10, 5);
    screen.setCursorVisible(true);
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(terminal.cursorVisible);
    // Showing the cursor also means moving it to the screen's position, since while hidden it may
    // have been left elsewhere.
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
    // Rows 1-3 hold the terminal's own text, so the program starts on row 4 and the cells above
    // count as not drawn.
    screen.startOverTerminal(4, 1);
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    screen.print("TARSEN.DEF not found", Ending::Newline);
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.rowText(3).substr(0, 8), U"$ tarsen");
    EXPECT_EQ(terminal.rowText(4).substr(0, 20), U"TARSEN.DEF not found");
    // A background of -1 is the terminal's default, which a cell keeps until a colour is sent for
    // it.
    EXPECT_EQ(terminal.at(5, 1).background, -1);  // not drawn: untouched
    EXPECT_TRUE(showsScreen(terminal, screen));

    // Scrolling before the first clear scrolls the terminal's text along.
    for (int i = 0; i < 21; ++i) screen.print("line " + std::to_string(i), Ending::Newline);
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(showsScreen(terminal, screen));
    EXPECT_EQ(terminal.rowText(1).substr(0, 8), U"$ tarsen");
    EXPECT_EQ(terminal.rowText(2).substr(0, 20), U"TARSEN.DEF not found");

    // One more scroll. It has to be done by the terminal itself inside rows 1-24, because the
    // renderer does not know the text above the program's and could not write it again.
    screen.print("one more", Ending::Newline);
    const std::string bytes = renderer.render(screen);
    EXPECT_NE(bytes.find("\x1b[1;24r"), std::string::npos);
    terminal.feed(bytes);
    EXPECT_EQ(terminal.rowText(1).substr(0, 20), U"TARSEN.DEF not found");
    EXPECT_TRUE(showsScreen(terminal, screen));
}

// The region is set with rows 0 and 23 counted from 0; %i in the description adds one to both,
// giving 1 and 24. After scrolling, the region is widened to the terminal's full height, 25 or 30
// rows, or later output would stay confined to the first 24.
TEST(TerminalRenderer, TheTerminalScrollsRows1To24InTheRegionItsDescriptionSets) {
    struct Case {
        const char* what;
        std::string scrollRegion;
        TerminalSize size;
        std::string setRegion;    // rows 1-24
        std::string resetRegion;  // every row of the terminal
    };
    const Case cases[] = {
        {"ANSI", "\x1b[%i%p1%d;%p2%dr", TerminalSize{}, "\x1b[1;24r", "\x1b[1;25r"},
        {"ANSI, a taller terminal", "\x1b[%i%p1%d;%p2%dr", TerminalSize{30, 80}, "\x1b[1;24r", "\x1b[1;30r"},
        {"rows counted from 0", "\x1b[%p1%d;%p2%dr", TerminalSize{}, "\x1b[0;23r", "\x1b[0;24r"},
        {"no region", "", TerminalSize{}, "", ""},
    };
    for (const Case& c : cases) {
        TerminalFeatures features = sixteenColours();
        features.scrollRegion = c.scrollRegion;
        TerminalRenderer renderer(features, c.size);
        FakeTerminal terminal(c.size.rows, c.size.columns);
        Screen screen;
        screen.clear();
        for (int i = 1; i <= 24; ++i) screen.print("line " + std::to_string(i), Ending::Newline);
        terminal.feed(renderer.render(screen));
        // Two more lines mean two more scrolls, which the next render has to send together.
        screen.print("line 25", Ending::Newline);
        screen.print("line 26", Ending::Newline);
        const std::string bytes = renderer.render(screen);
        // The text has no letter r, so finding one would mean that a region was set after all.
        if (c.setRegion.empty()) {
            EXPECT_EQ(bytes.find('r'), std::string::npos) << c.what << ": " << bytes;
        } else {
            // The cursor goes to the bottom row of the region first, since a newline scrolls only
            // there; two newlines scroll by two rows.
            const std::size_t set = bytes.find(c.setRegion + "\x1b[24;1H\n\n");
            ASSERT_NE(set, std::string::npos) << c.what << ": " << bytes;
            EXPECT_NE(bytes.find(c.resetRegion, set), std::string::npos) << c.what << ": " << bytes;
        }
        // The fake terminal reads ANSI sequences, which count rows from 1, so for rows counted
        // from 0 the bytes are checked but not fed.
        if (c.scrollRegion.find("%i") == std::string::npos && !c.scrollRegion.empty()) continue;
        terminal.feed(bytes);
        EXPECT_TRUE(showsScreen(terminal, screen)) << c.what;
        EXPECT_EQ(terminal.rowText(1).substr(0, 7), U"line 4 ") << c.what;
    }
}

TEST(TerminalRenderer, LargerTerminalShowsTheRestInTheBorderColour) {
    FakeTerminal terminal(30, 100);
    // Text across the full 100 columns, so that some of it lies outside the 80 of the screen.
    terminal.write(1, std::u32string(100, U'x'));
    Screen screen;
    screen.startOverTerminal(2, 1);
    TerminalRenderer renderer(sixteenColours(), TerminalSize{30, 100});
    screen.print("before the clear", Ending::Newline);
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.at(1, 90).character, U'x');  // the border waits for the screen

    // The third argument is the border. DOS red is 4 and ANSI red is 1, hence the 1 expected
    // below.
    screen.setColour(7, 1, 4);  // border red
    screen.clear();
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(showsScreen(terminal, screen));
    // Samples from the area right of the screen, the area below it and the terminal's last corner.
    for (auto [row, column] : {std::pair{1, 81}, {25, 100}, {26, 1}, {30, 100}, {28, 50}}) {
        EXPECT_EQ(terminal.at(row, column).background, 1) << row << "," << column;  // ANSI red
        EXPECT_EQ(terminal.at(row, column).character, U' ');
    }
    EXPECT_EQ(terminal.at(1, 80).background, 4);  // the screen's own blue

    // A new border colour alone, with no clear, must repaint the area around the screen.
    screen.setColour(7, 0, 2);  // border green
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.at(27, 3).background, 2);
}

// The renderer holds the screen back while the terminal is too small. Changes made in the meantime
// are not lost: after the resize the next render paints the screen as it stands by then.
TEST(TerminalRenderer, SmallerTerminalShowsANoticeUntilResized) {
    Screen screen;
    screen.clear();
    screen.print("hello", Ending::None);
    TerminalRenderer renderer(sixteenColours(), TerminalSize{20, 70});
    FakeTerminal small(20, 70);
    small.feed(renderer.render(screen));
    const std::u32string notice = small.rowText(1);
    EXPECT_NE(notice.find(U"80x25"), std::u32string::npos);
    // The notice is sent once, not again with each frame.
    EXPECT_EQ(renderer.render(screen), "");  // shown once

    screen.print(" world", Ending::None);
    EXPECT_EQ(renderer.render(screen), "");  // the program carries on underneath
    renderer.resize(TerminalSize{25, 80});
    // A blank terminal, so whatever the renderer wrongly took for already shown would be missing
    // here.
    FakeTerminal terminal(25, 80);
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(showsScreen(terminal, screen));
    EXPECT_EQ(terminal.rowText(1).substr(0, 11), U"hello world");
}

TEST(TerminalRenderer, RepaintAllSendsEveryCellAgain) {
    Screen screen;
    screen.clear();
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    // The output is dropped on purpose; it only brings the renderer to the point where it takes
    // the screen as shown.
    renderer.render(screen);
    renderer.repaintAll();
    FakeTerminal terminal(25, 80);
    // Stands for output the renderer knows nothing of. Without repaintAll the next render would be
    // empty and this text would stay.
    terminal.write(7, U"garbage from another program");
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(showsScreen(terminal, screen));
    EXPECT_EQ(terminal.rowText(7), std::u32string(80, U' '));
}

TEST(TerminalRenderer, WithoutNewlineGlitchTheBottomRightCellIsNotWritten) {
    // On such a terminal writing the last cell scrolls it.
    TerminalFeatures features = sixteenColours();
    // Says that the terminal moves on at once after its last column, instead of waiting for the
    // next character.
    features.eatsNewline = false;
    Screen screen;
    screen.clear();
    TerminalRenderer renderer(features, TerminalSize{});
    FakeTerminal terminal(25, 80);
    terminal.feed(renderer.render(screen));
    screen.locate(25, 79);
    // The second letter falls on column 80 of row 25. The screen holds it, but the terminal keeps
    // a blank there, which is why showsScreen is not used.
    screen.print("ab", Ending::None);
    const std::string bytes = renderer.render(screen);
    terminal.feed(bytes);
    EXPECT_EQ(terminal.at(25, 79).character, U'a');
    EXPECT_EQ(terminal.at(25, 80).character, U' ');
    EXPECT_EQ(bytes.find("ab"), std::string::npos);
    EXPECT_EQ(bytes.find('b'), std::string::npos);
}

// Three cases by column. In column 1 the rows from the cursor on are cleared. At column 81 the row
// is full: the line is ended first, since clearing from column 80 would erase its last character.
// In between, the rest of the row is cleared first and then the line ended, so that nothing of the
// old frame stays to the right of the message.
TEST(TerminalRenderer, LeaveRestoresColoursAndCursorAndClearsFromTheCursorOn) {
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    EXPECT_EQ(renderer.leave(ScreenPosition{24, 1}), "\x1b[0m\x1b[24;1H\x1b[J\x1b[?25h");
    EXPECT_EQ(renderer.leave(ScreenPosition{3, 81}), "\x1b[0m\x1b[3;80H\r\n\x1b[J\x1b[?25h");
    EXPECT_EQ(renderer.leave(ScreenPosition{3, 31}), "\x1b[0m\x1b[3;31H\x1b[J\r\n\x1b[?25h");
}

// The terminal as the program's last frame left it: a box line on every row,
// in colour, the cursor hidden somewhere else.
FakeTerminal lastFrame(int rows, int columns) {
    FakeTerminal terminal(rows, columns);
    std::string line;
    // One box character is three bytes in UTF-8, so the string is built up and not filled by
    // count.
    for (int column = 1; column <= columns; ++column) line += "\u2550";
    // The colours and the hidden cursor are left set, so leave has to undo both.
    terminal.feed("\x1b[0;36;44m\x1b[?25l");
    for (int row = 1; row <= rows; ++row) terminal.feed("\x1b[" + std::to_string(row) + ";1H" + line);
    terminal.feed("\x1b[1;1H");
    return terminal;
}

// The terminal is filled with box characters, so each cell shows whether it was kept or cleared.
// The renderer has drawn nothing itself: leave works from the position it is given and the
// terminal's size.
TEST(TerminalRenderer, HandedBackTheTerminalKeepsWhatStandsUpToTheCursorAndClearsTheRest) {
    struct Case {
        TerminalSize size;
        ScreenPosition cursor;    // the program's, at the end
        ScreenPosition prompt;    // where the shell's prompt begins
        int wholeRows;            // rows of the last frame kept whole
        int columnsOnTheNextRow;  // and of the row after them, columns kept
    };
    const Case cases[] = {
        {TerminalSize{}, {5, 1}, {5, 1}, 4, 0},    // after a message that ended its line
        {TerminalSize{}, {5, 31}, {6, 1}, 4, 30},  // a message without its line end
        {TerminalSize{}, {3, 81}, {4, 1}, 3, 0},   // a message that filled its row
        {TerminalSize{}, {1, 1}, {1, 1}, 0, 0},    // after a clear screen
        {TerminalSize{30, 100}, {5, 31}, {6, 1}, 4, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cursor.row) + "," + std::to_string(c.cursor.column) + " on " +
                     std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
        FakeTerminal terminal = lastFrame(c.size.rows, c.size.columns);
        TerminalRenderer renderer(sixteenColours(), c.size);
        terminal.feed(renderer.leave(c.cursor));
        EXPECT_EQ(terminal.unknown, "");
        EXPECT_EQ(terminal.cursor(), c.prompt);
        EXPECT_TRUE(terminal.cursorVisible);
        for (int row = 1; row <= c.size.rows; ++row) {
            // For a cursor at 5,31 this gives the full width for rows 1 to 4, 30 columns for row 5
            // and none below.
            const int kept = row <= c.wholeRows ? c.size.columns : row == c.wholeRows + 1 ? c.columnsOnTheNextRow : 0;
            for (int column = 1; column <= c.size.columns; ++column) {
                const TerminalCell& cell = terminal.at(row, column);
                if (column <= kept) {
                    ASSERT_EQ(cell.character, U'\u2550') << row << "," << column;
                } else {
                    ASSERT_EQ(cell.character, U' ') << row << "," << column;
                    // Cleared cells take the background in force, so the colours have to be reset
                    // before the clearing, or blue would stay behind.
                    ASSERT_EQ(cell.background, -1) << row << "," << column;
                }
            }
        }
    }
}

// The message is 29 characters long, so the cursor is at column 30 of row 25. Ending that line
// scrolls the whole terminal by one: the message moves to row 24 and row 25 is free for the
// prompt.
TEST(TerminalRenderer, AMessageOnTheBottomRowIsFollowedByANewRow) {
    const std::u32string message = U"File C:\\LIBS\\X.QLB not found.";
    FakeTerminal terminal = lastFrame(25, 80);
    terminal.write(25, message);
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    terminal.feed(renderer.leave(ScreenPosition{25, static_cast<int>(message.size()) + 1}));
    EXPECT_EQ(terminal.cursor(), (ScreenPosition{25, 1}));
    EXPECT_EQ(terminal.rowText(23), std::u32string(80, U'\u2550'));
    EXPECT_EQ(terminal.rowText(24).substr(0, message.size()), message);
    // The remains of the box line right of the message must be gone, which needs the clearing to
    // come before the line end.
    EXPECT_EQ(terminal.rowText(24).substr(message.size()), std::u32string(80 - message.size(), U' '));
    EXPECT_EQ(terminal.rowText(25), std::u32string(80, U' '));
}

// The position given, row 10, belongs to a screen the user never saw. While the notice stands it
// is ignored: the notice is wiped and the prompt starts at the top.
TEST(TerminalRenderer, HandedBackWhileTheNoticeStandsTheTerminalIsLeftClear) {
    FakeTerminal terminal(24, 80);
    TerminalRenderer renderer(sixteenColours(), TerminalSize{24, 80});
    Screen screen;
    screen.clear();
    terminal.feed(renderer.render(screen));
    terminal.feed(renderer.leave(ScreenPosition{10, 1}));
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(terminal.rowText(row), std::u32string(80, U' ')) << row;
    EXPECT_EQ(terminal.cursor(), (ScreenPosition{1, 1}));
    EXPECT_TRUE(terminal.cursorVisible);
}

// The main menu's clock: the time at row 2, column 6, written with its line
// end, the cursor hidden.
void showTime(Screen& screen, const char* time) {
    screen.locate(2, 6);
    // The line end puts the screen's cursor on row 3. As it is hidden, the renderer need not
    // follow it and can leave the terminal's cursor behind the last digit.
    screen.print(time, Ending::Newline);
}

// The last digit is at column 6 + 7 = 13, and writing it leaves the cursor at 14, one backspace
// away from the next change. From 12:34:59 to 12:35:00 the columns 10, 12 and 13 change: four
// backspaces lead to column 10, and writing the unchanged colon costs less than a move past it.
TEST(TerminalRenderer, AClockTickSendsTheChangedDigitsAndNoCursorMove) {
    Screen screen;
    screen.clear();
    showTime(screen, "12:34:56");
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    FakeTerminal terminal(25, 80);
    terminal.feed(renderer.render(screen));
    struct Tick {
        const char* time;
        const char* bytes;
    };
    for (const Tick& tick : {Tick{"12:34:57", "\x1b[2;13H7"},  // the first: the cursor is elsewhere
                             Tick{"12:34:58", "\b8"},           // then it stands just after the digit
                             Tick{"12:34:59", "\b9"},
                             Tick{"12:35:00", "\b\b\b\b5:00"},     // the colon between is written again
                             Tick{"12:35:01", "\b1"}}) {
        showTime(screen, tick.time);
        const std::string bytes = renderer.render(screen);
        EXPECT_EQ(bytes, tick.bytes) << tick.time;
        EXPECT_LE(bytes.size(), 8u) << tick.time;
        terminal.feed(bytes);
        // Short bytes are no use if they land in the wrong place, so the picture is compared after
        // each tick as well.
        ASSERT_TRUE(showsScreen(terminal, screen)) << tick.time;
    }
    // A pass that wrote the same time again changed no cell: nothing is sent.
    showTime(screen, "12:35:01");
    EXPECT_EQ(renderer.render(screen), "");

    // Without a one-column-left capability the digit is addressed each time.
    TerminalFeatures features = sixteenColours();
    features.cursorLeft.clear();
    TerminalRenderer plain(features, TerminalSize{});
    plain.render(screen);
    showTime(screen, "12:35:02");
    // Leaves the cursor just after the digit, where the renderer above would have used a
    // backspace.
    plain.render(screen);
    showTime(screen, "12:35:03");
    EXPECT_EQ(plain.render(screen), "\x1b[2;13H3");
}

// The prompt takes 40 columns, so the typed letters stand from column 41 on. The screen is
// rendered after each key, which leaves the terminal's cursor behind the last letter.
TEST(TerminalRenderer, BackspaceAtAPromptSendsBackspaceBlankBackspace) {
    Screen screen;
    screen.clear();
    screen.print("Enter name of Quick Library to display: ", Ending::None);
    LineEditor editor(screen);
    screen.setCursorVisible(true);
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    FakeTerminal terminal(25, 80);
    for (const char* typed : {"m", "y", "l"}) {
        editor.apply(Key(typed));
        terminal.feed(renderer.render(screen));
    }
    editor.apply(keys::Backspace);
    const std::string bytes = renderer.render(screen);
    // The first backspace moves onto the l, the blank overwrites it, and the second returns to
    // where the next key goes.
    EXPECT_EQ(bytes, "\b \b");
    terminal.feed(bytes);
    EXPECT_TRUE(showsScreen(terminal, screen));
    EXPECT_EQ(terminal.rowText(1).substr(40, 3), U"my ");

    // Each key typed sends the key alone.
    editor.apply(Key("x"));
    // The cursor is already in place and the colours are unchanged, so no sequence is needed.
    EXPECT_EQ(renderer.render(screen), "x");
}

TEST(TerminalRenderer, AFrameWithNoChangedCellIsNotComparedCellByCell) {
    // The screen's change count alone says whether a cell may differ: a
    // screen put in place with the same count is not looked at.
    Screen shown;
    shown.clear();
    shown.print("first", Ending::None);
    Screen other;
    other.clear();
    other.print("other", Ending::None);
    // What follows depends on this: both screens went through the same steps with words of equal
    // length, so their counts agree although their cells differ.
    ASSERT_EQ(shown.changes(), other.changes());
    TerminalRenderer renderer(sixteenColours(), TerminalSize{});
    renderer.render(shown);
    shown = other;
    // Empty although five cells differ, which shows that the cells were not compared.
    EXPECT_EQ(renderer.render(shown), "");

    // Any change of a cell moves the count on, writing a cell as it is does not.
    const std::uint64_t before = shown.changes();
    shown.locate(1, 1);
    // The same word over itself moves the cursor but changes no cell, so the count stays.
    shown.print("other", Ending::None);
    EXPECT_EQ(shown.changes(), before);
    shown.print("!", Ending::None);
    EXPECT_GT(shown.changes(), before);
    EXPECT_NE(renderer.render(shown).find('!'), std::string::npos);
    // The other ways to change cells. They include the writable reference from at, which has to
    // move the count on by itself, or a change made through it would not be sent.
    for (const auto& change : std::vector<std::function<void(Screen&)>>{
             [](Screen& s) { s.clear(); }, [](Screen& s) { s.scrollUp(); },
             [](Screen& s) { s.at(3, 3).character = 'x'; }, [](Screen& s) { s.startOverTerminal(5, 5); }}) {
        const std::uint64_t count = shown.changes();
        change(shown);
        EXPECT_GT(shown.changes(), count);
    }
}

// With no colours the foreground and background numbers drop out: 0x17 looks like 0x07. What
// remains is bit 3 as bold and bit 7 as blink, so 0x8B becomes 1 and 5. A terminal that lacks
// these two gets a plain reset.
TEST(TerminalRenderer, WithoutColoursBrightIsBoldAndBlinkIsBlink) {
    TerminalFeatures mono;
    mono.colours = 0;
    TerminalRenderer renderer(mono, TerminalSize{});
    struct Case {
        std::uint8_t attribute;
        const char* sgr;
    };
    for (const Case& c : {Case{0x07, "\x1b[0m"}, Case{0x17, "\x1b[0m"}, Case{0x0F, "\x1b[0;1m"},
                          Case{0x1E, "\x1b[0;1m"}, Case{0x8B, "\x1b[0;1;5m"}, Case{0x84, "\x1b[0;5m"}})
        EXPECT_EQ(renderer.colours(c.attribute), c.sgr) << int(c.attribute);
    mono.bold = false;
    mono.blink = false;
    EXPECT_EQ(TerminalRenderer(mono, TerminalSize{}).colours(0x8F), "\x1b[0m");

    // A coloured screen on such a terminal: no colour is sent, and attributes
    // that look alike there cost no change of attribute between them.
    Screen screen;
    screen.setColour(7, 1, 3);
    screen.clear();
    screen.print("grey on blue ", Ending::None);
    screen.setColour(3, 0, 3);
    screen.print("cyan ", Ending::None);
    screen.setColour(14, 1, 3);
    screen.print("yellow", Ending::None);
    TerminalFeatures noColours;
    noColours.colours = 0;
    // The terminal is larger than the screen, so the border is painted too and must be free of
    // colour like the rest.
    TerminalRenderer shows(noColours, TerminalSize{30, 100});
    const std::string bytes = shows.render(screen);
    FakeTerminal terminal(30, 100);
    terminal.feed(bytes);
    EXPECT_EQ(terminal.unknown, "");
    for (int row = 1; row <= 30; ++row)
        for (int column = 1; column <= 100; ++column) {
            // A value of -1 is the terminal's default colour, which no sequence may have changed.
            ASSERT_EQ(terminal.at(row, column).foreground, -1) << row << "," << column;
            ASSERT_EQ(terminal.at(row, column).background, -1) << row << "," << column;
        }
    // The first text fills columns 1-13, the second 14-18, and the third starts at 19. Colour 14
    // has the bright bit and so is bold.
    EXPECT_FALSE(terminal.at(1, 1).bold);
    EXPECT_FALSE(terminal.at(1, 15).bold);
    EXPECT_TRUE(terminal.at(1, 19).bold);
    // From grey to cyan nothing is sent, since both look the same here; the one change of
    // attribute comes before the bright text.
    EXPECT_NE(bytes.find("grey on blue cyan \x1b[0;1myellow"), std::string::npos) << bytes.substr(0, 200);
}

// The notice is wrapped to the width of the terminal, so its rows are joined with blanks and
// compared as one sentence. That makes the check independent of where the lines break.
TEST(TerminalRenderer, TheNoticeSaysHowToGoOnAtEverySize) {
    for (const TerminalSize size : {TerminalSize{24, 80}, TerminalSize{20, 70}, TerminalSize{12, 30}}) {
        Screen screen;
        screen.clear();
        TerminalRenderer renderer(sixteenColours(), size);
        FakeTerminal terminal(size.rows, size.columns);
        terminal.feed(renderer.render(screen));
        EXPECT_EQ(terminal.unknown, "");
        std::u32string text;
        for (int row = 1; row <= size.rows; ++row) {
            std::u32string line = terminal.rowText(row);
            EXPECT_EQ(line.back(), U' ') << "the last column stays free";
            // Cuts the trailing blanks. On a blank row nothing is found, and npos + 1 is 0, so the
            // row becomes empty and is skipped below.
            line.erase(line.find_last_not_of(U' ') + 1);
            if (!line.empty()) text += (text.empty() ? U"" : U" ") + line;
        }
        // Digits and the x are ASCII, so widening them one by one gives the right characters.
        // Columns come before rows, as in 80x25.
        const std::u32string size32 = [&] {
            std::string ascii = std::to_string(size.columns) + "x" + std::to_string(size.rows);
            return std::u32string(ascii.begin(), ascii.end());
        }();
        EXPECT_EQ(text, U"TARSEN needs a terminal of at least 80x25; this one is " + size32 +
                            U". Make it larger, or press Ctrl+C to leave.");
    }
}

}  // namespace
}  // namespace dos
