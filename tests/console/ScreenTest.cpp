/*
 * Checks how text, cursor, colours and scrolling behave on a screen of 25 rows and 80 columns. The
 * tests each build a fresh Screen, place the cursor, print or set colours, then read back cells
 * and cursor. Printing first settles where the text lands, then the Ending moves the cursor from
 * the text's end. Rows 1 to 24 scroll as a block while row 25 stays put, which several tests
 * approach from either side.
 */
#include "console/machine/Screen.h"

#include <gtest/gtest.h>

#include "console/machine/DosError.h"

namespace dos {
namespace {

// Keeps trailing blanks, so a whole row compares as 80 characters. Screen columns count from 1 but
// string offsets from 0: column 75 is offset 74.
std::string rowText(const Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= ScreenColumns; ++column)
        text += static_cast<char>(screen.at(row, column).character);
    return text;
}

TEST(Screen, TextThatWouldPassColumn80StartsOnTheNextRow) {
    Screen screen;
    screen.locate(1, 75);
    screen.print("abcdefghij", Ending::None);
    // Ten characters from column 75 would end at 84, so the text moves down whole and columns 75
    // to 80 stay blank.
    EXPECT_EQ(rowText(screen, 1).substr(74), "      ");
    EXPECT_EQ(rowText(screen, 2).substr(0, 10), "abcdefghij");
}

TEST(Screen, LongTextFromColumnOneWrapsAfterColumn80) {
    Screen screen;
    // Longer than a row, so it has to be split: 80 characters, then 5, leaving the cursor at
    // column 6.
    screen.print(std::string(85, 'x'), Ending::None);
    EXPECT_EQ(rowText(screen, 1), std::string(80, 'x'));
    EXPECT_EQ(rowText(screen, 2).substr(0, 6), "xxxxx ");
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.column(), 6);
}

TEST(Screen, ExactlyEightyCharactersThenNewlineLeavesNoEmptyRow) {
    Screen screen;
    // A full row leaves the cursor at column 81 of the same row, so the newline leads to row 2 and
    // not row 3.
    screen.print(std::string(80, '-'), Ending::Newline);
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.column(), 1);
}

TEST(Screen, NewlineFromRow24ScrollsRowsOneTo24AndKeepsRow25) {
    Screen screen;
    screen.locate(1, 1);
    screen.print("top", Ending::None);
    screen.locate(25, 1);
    screen.print("status", Ending::None);
    screen.locate(24, 1);
    screen.print("last", Ending::Newline);
    EXPECT_EQ(rowText(screen, 23).substr(0, 4), "last");
    EXPECT_EQ(rowText(screen, 24), std::string(80, ' '));
    EXPECT_EQ(rowText(screen, 25).substr(0, 6), "status");
    EXPECT_EQ(screen.row(), 24);
}

TEST(Screen, NewlineFromRow25GoesToRow24AndScrolls) {
    Screen screen;
    screen.locate(24, 1);
    screen.print("above", Ending::None);
    screen.locate(25, 1);
    // Leaving row 25 goes up to row 24, whose old text has scrolled to row 23.
    screen.print("bottom", Ending::Newline);
    EXPECT_EQ(rowText(screen, 23).substr(0, 5), "above");
    EXPECT_EQ(rowText(screen, 25).substr(0, 6), "bottom");
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(screen.column(), 1);
}

// The zones used here start at 1, 15, 29 and 57. Text ending right before a zone start still skips
// ahead: 1 + 14 puts the cursor on 15, and the ending takes it to 29. From 57 on no zone is left
// in the row, so 57 + 3 goes to the next row.
TEST(Screen, NextZoneEnding) {
    struct Case {
        int column;
        int textLength;
        int expectedRow;
        int expectedColumn;
    };
    for (const Case& c : {Case{1, 0, 1, 15}, Case{1, 3, 1, 15}, Case{1, 14, 1, 29},
                          Case{50, 5, 1, 57}, Case{57, 3, 2, 1}, Case{60, 10, 2, 1}}) {
        Screen screen;
        screen.locate(1, c.column);
        screen.print(std::string(c.textLength, 'n'), Ending::NextZone);
        EXPECT_EQ(screen.row(), c.expectedRow) << c.column << "+" << c.textLength;
        EXPECT_EQ(screen.column(), c.expectedColumn) << c.column << "+" << c.textLength;
    }
}

TEST(Screen, ColourAttributeFormulaAndRange) {
    Screen screen;
    screen.setColour(7, 9, 1);
    // Only the low three bits of the background count: 9 becomes 1, giving 0x10 + 7. Below,
    // foreground 30 is 16 + 14, and the 16 becomes the 128 bit.
    EXPECT_EQ(screen.attribute(), 0x17);
    EXPECT_EQ(screen.border(), 1);
    screen.setColour(30, 4, 0);
    EXPECT_EQ(screen.attribute(), 128 + 0x40 + 14);
    EXPECT_THROW(screen.setColour(32, 0, 0), DosError);
    EXPECT_THROW(screen.setColour(7, 16, 0), DosError);
    EXPECT_THROW(screen.setColour(7, 0, -1), DosError);
}

TEST(Screen, LocateOutsideTheScreenIsError5) {
    Screen screen;
    for (auto [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
        try {
            screen.locate(row, column);
            // Reached only when locate accepts the position; without this a missing error would
            // pass unnoticed.
            ADD_FAILURE() << row << "," << column;
        } catch (const DosError& e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
}

TEST(Screen, WhereTextGoes) {
    struct Case {
        const char* what;
        int row, column, length;
        Ending ending;
        int textRow, textColumn;  // where the text's first character lands
        int endRow, endColumn;    // the cursor afterwards
    };
    for (const Case& c : {
             Case{"fits exactly to column 80", 3, 71, 10, Ending::None, 3, 71, 3, 81},
             Case{"one too long starts the next row", 3, 72, 10, Ending::None, 4, 1, 4, 11},
             Case{"newline after it", 3, 1, 5, Ending::Newline, 3, 1, 4, 1},
             Case{"from column 81 the next character goes on the next row", 3, 81, 1, Ending::None, 4, 1, 4, 2},
             Case{"empty text in the middle of a row", 3, 40, 0, Ending::None, 3, 40, 3, 40},
             Case{"longer than a row from column 1 wraps", 3, 1, 100, Ending::None, 3, 1, 4, 21},
             Case{"from column 2 a long text starts on the next row", 3, 2, 100, Ending::None, 4, 1, 5, 21},
             Case{"zone after exactly 80", 3, 1, 80, Ending::NextZone, 3, 1, 4, 1},
             Case{"zone from the last zone", 3, 57, 2, Ending::NextZone, 3, 57, 4, 1},
             Case{"zone from 56", 3, 50, 6, Ending::NextZone, 3, 50, 3, 57},
         }) {
        Screen screen;
        // locate refuses column 81, so that case starts at column 80 and prints one character to
        // get there.
        screen.locate(c.row, std::min(c.column, 80));
        if (c.column == 81) screen.put('x');  // the row's text reached column 80
        screen.print(std::string(static_cast<std::size_t>(c.length), 'T'), c.ending);
        if (c.length > 0) {
            EXPECT_EQ(screen.at(c.textRow, c.textColumn).character, 'T') << c.what;
        }
        EXPECT_EQ(screen.row(), c.endRow) << c.what;
        EXPECT_EQ(screen.column(), c.endColumn) << c.what;
    }
}

TEST(Screen, WrappingOnRow25ScrollsRowsOneTo24) {
    Screen screen;
    screen.locate(24, 1);
    screen.print("above", Ending::None);
    screen.locate(25, 1);
    // The first 80 characters fill row 25; the other five need a new row, so rows 1 to 24 scroll
    // and they land on row 24.
    screen.print(std::string(85, 'w'), Ending::None);
    EXPECT_EQ(rowText(screen, 25), std::string(80, 'w'));
    EXPECT_EQ(rowText(screen, 23).substr(0, 5), "above");
    EXPECT_EQ(rowText(screen, 24).substr(0, 6), "wwwww ");
    EXPECT_EQ(screen.row(), 24);
}

TEST(Screen, ScrolledInRowTakesTheCurrentColours) {
    Screen screen;
    screen.setColour(7, 1, 0);
    screen.locate(24, 1);
    screen.newline();
    EXPECT_EQ(screen.at(24, 1), (Cell{' ', 0x17}));
    // Row 25 is not part of the scroll and keeps the starting colours.
    EXPECT_EQ(screen.at(25, 1), (Cell{' ', 0x07}));
    EXPECT_EQ(screen.scrollCount(), 1u);
}

TEST(Screen, OverATerminalOnlyDrawnCellsCountUntilTheFirstClear) {
    Screen screen;
    EXPECT_TRUE(screen.wholeScreenDrawn());
    screen.startOverTerminal(5, 1);
    EXPECT_EQ(screen.row(), 5);
    EXPECT_FALSE(screen.isDrawn(1, 1));
    screen.print("hi", Ending::Newline);
    EXPECT_TRUE(screen.isDrawn(5, 1));
    EXPECT_TRUE(screen.isDrawn(5, 2));
    // The newline moves the cursor without drawing the rest of the row.
    EXPECT_FALSE(screen.isDrawn(5, 3));
    // A scroll moves what is drawn up with the rows; the new row is drawn.
    screen.locate(24, 1);
    screen.newline();
    // "hi" went from row 5 to row 4, and row 5 took over the undrawn row below it. Row 24 counts
    // as drawn although it is blank.
    EXPECT_TRUE(screen.isDrawn(4, 1));
    EXPECT_FALSE(screen.isDrawn(5, 1));
    EXPECT_TRUE(screen.isDrawn(24, 40));
    EXPECT_FALSE(screen.isDrawn(25, 1));
    screen.clear();
    EXPECT_TRUE(screen.wholeScreenDrawn());
}

}  // namespace
}  // namespace dos
