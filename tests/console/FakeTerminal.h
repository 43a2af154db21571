/*
 * Interprets the renderer's output byte by byte and keeps the resulting grid, cursor and colours
 * for comparison. feed sends each escape sequence to escape and each character to text, and both
 * return the index at which to go on. Position, colours, scroll region and the pending wrap last
 * from one call to the next. Whatever is not understood is collected in unknown instead of being
 * dropped.
 */
#pragma once
// A small terminal for tests: applies the bytes the renderer sends (cursor
// moves, backspace, colours, clearing, scroll regions, line feeds, UTF-8 text) to a grid
// of cells, so a test can compare what a terminal would show with the screen.

#include <string>
#include <string_view>
#include <vector>

#include "console/machine/Screen.h"

namespace dos::test_support {

struct TerminalCell {
    char32_t character = U' ';
    int foreground = -1;  // -1: the terminal's default; 0-15 ANSI colours
    int background = -1;
    bool bold = false;
    bool blink = false;
};

class FakeTerminal {
public:
    FakeTerminal(int rows, int columns) : rows_(rows), columns_(columns), bottom_(rows) {
        cells_.assign(static_cast<std::size_t>(rows * columns), TerminalCell{});
    }

    // An escape sequence or a UTF-8 character has to arrive whole within one call, because no
    // partial one is kept for the next.
    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1b) {
                i = escape(bytes, i);
            } else if (c == '\n') {
                // A line feed moves down and leaves the column alone; the renderer has to send a
                // carriage return to reach column 1.
                lineFeed();
                ++i;
            } else if (c == '\r') {
                column_ = 1;
                pendingWrap_ = false;
                ++i;
            } else if (c == '\b') {
                if (column_ > 1) --column_;
                pendingWrap_ = false;
                ++i;
            } else if (c == '\a') {
                ++bells;
                ++i;
            } else if (c < 0x20 || c == 0x7F) {
                unknown += "control " + std::to_string(c) + ";";
                ++i;
            } else {
                i = text(bytes, i);
            }
        }
    }

    const TerminalCell& at(int row, int column) const {
        // Rows and columns count from 1 and are not checked. With 80 columns, row 2 and column 3
        // give index 82.
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
    }
    TerminalCell& at(int row, int column) {
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
    }

    // Fills a row with text, as a shell would have left it.
    void write(int row, std::u32string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) at(row, static_cast<int>(i) + 1).character = text[i];
    }

    std::u32string rowText(int row) const {
        std::u32string text;
        for (int column = 1; column <= columns_; ++column) text += at(row, column).character;
        return text;
    }

    ScreenPosition cursor() const { return ScreenPosition{row_, column_}; }

    bool cursorVisible = true;
    int bells = 0;
    std::string unknown;  // sequences this terminal does not know: a test fails on them

private:
    std::size_t escape(std::string_view bytes, std::size_t i) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            unknown += "ESC without [;";
            return i + 1;
        }
        std::size_t j = i + 2;
        const std::size_t start = j;
        while (j < bytes.size() && bytes[j] >= 0x30 && bytes[j] <= 0x3F) ++j;
        const std::string parameters(bytes.substr(start, j - start));
        const char final = j < bytes.size() ? bytes[j] : '\0';
        std::vector<int> numbers;
        // Private parameters, which begin with a question mark, stay as text and are compared
        // whole further down.
        if (!parameters.empty() && parameters[0] != '?') {
            // "1;31" becomes 1 and 31. An empty place counts as 0, so ";5" becomes 0 and 5.
            int value = 0;
            for (char c : parameters) {
                if (c == ';') {
                    numbers.push_back(value);
                    value = 0;
                } else {
                    value = value * 10 + (c - '0');
                }
            }
            numbers.push_back(value);
        }
        // A number that is absent or 0 takes the default, so a bare ESC[H goes to row 1, column 1.
        auto number = [&](std::size_t index, int otherwise) {
            return index < numbers.size() && numbers[index] != 0 ? numbers[index] : otherwise;
        };
        pendingWrap_ = false;
        switch (final) {
        case 'H':
            row_ = number(0, 1);
            column_ = number(1, 1);
            break;
        case 'J': {
            // 0: from the cursor to the end; 2: everything.
            const int from = number(0, 0) == 2 ? 0 : (row_ - 1) * columns_ + column_ - 1;
            if (number(0, 0) != 0 && number(0, 0) != 2) unknown += "J" + parameters + ";";
            // Erased cells take the current background but the default foreground. From row 2,
            // column 3 of 80 columns, clearing starts at index 82.
            for (std::size_t k = static_cast<std::size_t>(from); k < cells_.size(); ++k)
                cells_[k] = TerminalCell{' ', -1, background_, false, false};
            break;
        }
        case 'r':
            top_ = number(0, 1);
            bottom_ = number(1, rows_);
            // Setting the scroll region also moves the cursor home, so a renderer has to position
            // it again afterwards.
            row_ = 1;
            column_ = 1;
            break;
        case 'm':
            // A bare ESC[m means a reset, the same as ESC[0m.
            if (numbers.empty()) numbers.push_back(0);
            for (int n : numbers) {
                if (n == 0) {
                    foreground_ = background_ = -1;
                    bold_ = blink_ = false;
                } else if (n == 1) {
                    bold_ = true;
                } else if (n == 5) {
                    blink_ = true;
                } else if (n >= 30 && n <= 37) {
                    foreground_ = n - 30;
                } else if (n >= 90 && n <= 97) {
                    // The bright colours follow the eight normal ones: 94 gives 12, and 104 gives
                    // 12 as a background.
                    foreground_ = n - 90 + 8;
                } else if (n >= 40 && n <= 47) {
                    background_ = n - 40;
                } else if (n >= 100 && n <= 107) {
                    background_ = n - 100 + 8;
                } else {
                    unknown += "SGR " + std::to_string(n) + ";";
                }
            }
            break;
        case 'l':
        case 'h':
            if (parameters == "?25")
                cursorVisible = final == 'h';
            else
                unknown += parameters + final + ";";
            break;
        default:
            unknown += parameters + final + ";";
        }
        // Goes on after the final byte. If the bytes ended early, final is 0, the sequence is
        // noted as unknown, and the index returned lies past the end, which stops feed.
        return j + 1;
    }

    std::size_t text(std::string_view bytes, std::size_t i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the data bits of the first byte: 1F hex for two bytes, 0F for three and
        // 07 for four. E2 94 80 gives 2, then 14 and 0 in hex from the bytes that follow, together
        // 2500.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        // The wrap waits for the next character. Without the delay, filling the last cell of the
        // bottom row would scroll the screen at once, and a full screen could not be drawn.
        if (pendingWrap_) {
            column_ = 1;
            lineFeed();
            pendingWrap_ = false;
        }
        at(row_, column_) = TerminalCell{c, foreground_, background_, bold_, blink_};
        if (column_ == columns_)
            pendingWrap_ = true;
        else
            ++column_;
        return i + length;
    }

    void lineFeed() {
        if (row_ == bottom_) {
            // Rows are copied from the top down, each from the one below it, so no row is
            // overwritten before it has been moved. Rows outside the scroll region stay as they
            // are.
            for (int row = top_; row < bottom_; ++row)
                for (int column = 1; column <= columns_; ++column) at(row, column) = at(row + 1, column);
            for (int column = 1; column <= columns_; ++column)
                at(bottom_, column) = TerminalCell{' ', -1, background_, false, false};
        } else if (row_ < rows_) {
            ++row_;
        }
    }

    int rows_;
    int columns_;
    std::vector<TerminalCell> cells_;
    int row_ = 1;
    int column_ = 1;
    bool pendingWrap_ = false;
    int top_ = 1;
    int bottom_;
    int foreground_ = -1;
    int background_ = -1;
    bool bold_ = false;
    bool blink_ = false;
};

}  // namespace dos::test_support
