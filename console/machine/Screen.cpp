/*
 * Keeps the text screen in memory as cells, a cursor, a current attribute and marks for cells not
 * yet drawn. Printed text goes through layOut, which calls back into put and newline, and newline
 * scrolls at the bottom. Changes to cells or marks step changes_; moving the cursor or setting
 * colours alone does not.
 */
#include "console/machine/Screen.h"

#include <algorithm>

#include "console/machine/DosError.h"
#include "console/machine/PrintLayout.h"

namespace dos {

namespace {
// The cursor stays past column 80 until the next character.
constexpr PrintLine Line{ScreenColumns, PrintLine::Wrap::AtNextCharacter};
}  // namespace

Screen::Screen() { cells_.fill(Cell{' ', attribute_}); }

void Screen::clear() {
    cells_.fill(Cell{' ', attribute_});
    undrawn_.reset();
    ++changes_;
    row_ = 1;
    column_ = 1;
}

// locate comes first, so a bad position throws before any mark is set.
void Screen::startOverTerminal(int row, int column) {
    locate(row, column);
    undrawn_.set();
    ++changes_;
}

void Screen::locate(int row, int column) {
    if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns)
        throw DosError(ErrorNumber::IllegalFunctionCall);
    row_ = row;
    column_ = column;
}

void Screen::setColour(int foreground, int background, int border) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15 || border < 0 ||
        border > 15)
        throw DosError(ErrorNumber::IllegalFunctionCall);
    // Foregrounds 16 to 31 set the top bit, and backgrounds wrap at 8: foreground 30 on background
    // 1 gives 16 + 14 + 128 = 158.
    attribute_ = static_cast<std::uint8_t>((background % 8) * 16 + foreground % 16 +
                                           (foreground >= 16 ? 128 : 0));
    border_ = border;
}

void Screen::scrollUp() {
    std::copy(cells_.begin() + ScreenColumns, cells_.begin() + ScrollingRows * ScreenColumns,
              cells_.begin());
    std::fill(cells_.begin() + (ScrollingRows - 1) * ScreenColumns,
              cells_.begin() + ScrollingRows * ScreenColumns, Cell{' ', attribute_});
    // Ascending order matters, as each mark is read before its own place is overwritten.
    if (undrawn_.any()) {
        // The undrawn cells move up with the rows; the new row is drawn blank.
        for (int i = 0; i < (ScrollingRows - 1) * ScreenColumns; ++i)
            undrawn_[static_cast<std::size_t>(i)] = undrawn_[static_cast<std::size_t>(i + ScreenColumns)];
        for (int i = (ScrollingRows - 1) * ScreenColumns; i < ScrollingRows * ScreenColumns; ++i)
            undrawn_.reset(static_cast<std::size_t>(i));
    }
    ++scrollCount_;
    ++changes_;
}

void Screen::newline() {
    column_ = 1;
    if (row_ >= ScrollingRows) {
        // From row 24 the window scrolls; from row 25 the cursor goes up to
        // row 24 and the window scrolls, row 25 itself staying as it is.
        row_ = ScrollingRows;
        scrollUp();
    } else {
        ++row_;
    }
}

void Screen::put(std::uint8_t character) {
    // The wrap waits for a character: filling column 80 leaves column_ at 81 without scrolling.
    if (column_ > ScreenColumns) newline();
    const Cell cell{character, attribute_};
    const auto i = static_cast<std::size_t>(index(row_, column_));
    // A blank put on an undrawn cell may equal the stored one, yet it must still count as drawn.
    if (cells_[i] != cell || undrawn_.test(i)) {
        cells_[i] = cell;
        undrawn_.reset(i);
        ++changes_;
    }
    ++column_;
}

void Screen::print(const Text& text, Ending ending) {
    struct OntoScreen {
        Screen& screen;
        void characters(std::string_view piece) {
            for (const unsigned char c : piece) screen.put(c);
        }
        void newline() { screen.newline(); }
        void blanks(int count) {
            for (int i = 0; i < count; ++i) screen.put(' ');
        }
    } out{*this};
    // layOut counts the characters before the cursor: at column 75 that is 74, so a 10-character
    // text exceeds the 6 left and starts a new line. Its result is not needed, since put and
    // newline move column_ themselves.
    layOut(Line, column_ - 1, text, ending, out);
}

}  // namespace dos
