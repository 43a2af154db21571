#pragma once
// The 80x25 text screen: a CP437 byte and an attribute per cell, a cursor, the
// current attribute and the border colour. Pure: it knows nothing of terminals.

#include <array>
#include <bitset>
#include <cstdint>

#include "console/machine/Text.h"

namespace dos {

// A 1-based (row, column) on the screen.
struct ScreenPosition {
    int row = 1;
    int column = 1;
    bool operator==(const ScreenPosition&) const = default;
};

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
    bool operator==(const Cell&) const = default;
};

using CellGrid = std::array<Cell, ScreenRows * ScreenColumns>;

class Screen {
public:
    Screen();

    // Cells are addressed 1-based, as DOS does. Writable access draws the cell
    // and counts as a change.
    const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
    Cell& at(int row, int column) {
        undrawn_.reset(static_cast<std::size_t>(index(row, column)));
        ++changes_;
        return cells_[index(row, column)];
    }
    const CellGrid& cells() const { return cells_; }
    // Writable access to the whole grid draws every cell.
    CellGrid& cells() {
        undrawn_.reset();
        ++changes_;
        return cells_;
    }

    // Moves on whenever a cell may have changed (what it holds, or whether it
    // is drawn); writing a cell as it already is does not count. While it
    // stands still no cell needs to be looked at again.
    std::uint64_t changes() const { return changes_; }

    // The screen is shown over what the terminal already holds, with the
    // cursor where the terminal's was: until the first clear, cells not drawn
    // yet keep what the terminal shows (they scroll with the screen).
    void startOverTerminal(int row, int column);
    bool isDrawn(int row, int column) const {
        return !undrawn_.test(static_cast<std::size_t>(index(row, column)));
    }
    bool wholeScreenDrawn() const { return undrawn_.none(); }

    int row() const { return row_; }
    // 81 means the text of the row reached column 80 and the next character
    // goes to the next row.
    int column() const { return column_; }
    std::uint8_t attribute() const { return attribute_; }
    int border() const { return border_; }
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool visible) { cursorVisible_ = visible; }

    void clear();
    // Throws IllegalFunctionCall outside rows 1-25, columns 1-80.
    void locate(int row, int column);
    // Throws IllegalFunctionCall outside foreground 0-31, background 0-15, border 0-15.
    void setColour(int foreground, int background, int border);
    void print(const Text& text, Ending ending);
    // Writes one character at the cursor and advances, wrapping and scrolling.
    void put(std::uint8_t character);
    void newline();
    // Rows 1-24 up by one; row 24 becomes blank in the current colours.
    void scrollUp();

    // Incremented by every scroll: lets a line editor follow text that moved.
    unsigned scrollCount() const { return scrollCount_; }

private:
    static int index(int row, int column) { return (row - 1) * ScreenColumns + (column - 1); }

    CellGrid cells_;
    std::bitset<ScreenRows * ScreenColumns> undrawn_;
    int row_ = 1;
    int column_ = 1;
    std::uint8_t attribute_ = 0x07;
    int border_ = 0;
    bool cursorVisible_ = false;
    unsigned scrollCount_ = 0;
    std::uint64_t changes_ = 0;
};

}  // namespace dos
