/*
 * Each render compares the screen with a record of what the terminal already shows and returns
 * only the bytes for the difference. It settles size, repaint and scrolling first, then sends
 * changed cells, the border and finally the cursor. The record (known_, shown_, attribute_,
 * cursor_, borderShown_, cursorShown_) must match the terminal, so a step that leaves some part
 * uncertain resets it, which forces that part to be sent again. The returned bytes must therefore
 * reach the terminal in full and in order, since the record is updated as they are built.
 */
#include "console/TerminalRenderer.h"

#include <algorithm>
#include <string_view>

#include "console/Cp437.h"

namespace dos {

namespace {

// DOS numbers its colours blue, green, cyan, red, magenta, brown; ANSI red,
// green, yellow, blue, magenta, cyan.
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view NormalColours = "\x1b[0m";
constexpr std::string_view ClearTerminal = "\x1b[H\x1b[2J";
constexpr int ScrollingRows = 24;  // row 25 never scrolls

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

std::string cursorTo(int row, int column) {
    std::string out = "\x1b[";
    appendNumber(out, row);
    out += ';';
    appendNumber(out, column);
    out += 'H';
    return out;
}

}  // namespace

TerminalRenderer::TerminalRenderer(TerminalFeatures features, TerminalSize size)
    : features_(std::move(features)), size_(size) {}

void TerminalRenderer::resize(TerminalSize size) {
    size_ = size;
    repaintPending_ = true;
}

void TerminalRenderer::repaintAll() { repaintPending_ = true; }

// The leading 0 clears earlier bold and blink, so the result does not depend on the previous
// attribute. For 0x1E, foreground 14 and background 1, a 16-colour terminal gets 0;93;44, while an
// 8-colour one gets bold instead, 0;1;33;44. Bit 7 adds blink and is masked out of the background.
std::string TerminalRenderer::colours(std::uint8_t attribute) const {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    std::string out = "\x1b[0;";
    if (foreground < 8) {
        appendNumber(out, 30 + AnsiColour[foreground]);
    } else if (features_.colours >= 16) {
        appendNumber(out, 90 + AnsiColour[foreground - 8]);
    } else {
        out += "1;";
        appendNumber(out, 30 + AnsiColour[foreground - 8]);
    }
    out += ';';
    appendNumber(out, 40 + AnsiColour[background]);
    if (attribute & 0x80) out += ";5";
    out += 'm';
    return out;
}

// An empty cursor_ never equals the target, so an unknown position costs a full move; adjacent
// cells cost none.
void TerminalRenderer::moveTo(std::string& out, int row, int column) {
    const ScreenPosition target{row, column};
    if (cursor_ == target) return;
    out += cursorTo(row, column);
    cursor_ = target;
}

void TerminalRenderer::setAttribute(std::string& out, std::uint8_t attribute) {
    if (attribute_ == attribute) return;
    out += colours(attribute);
    attribute_ = attribute;
}

void TerminalRenderer::appendGlyph(std::string& out, std::uint8_t character) const {
    if (features_.utf8)
        out += cp437::utf8Glyph(character);
    else
        out += cp437::asciiGlyph(character);
}

// Shifts the record just as the terminal shifts its rows. With 2 scrolls, moved is 160: cells 0 to
// 1759 take the content of cells 160 to 1919, and the last 160 become unknown, to be drawn by
// render.
void TerminalRenderer::scrollShown(std::string& out, unsigned scrolls) {
    constexpr std::size_t ScrollingCells = ScrollingRows * ScreenColumns;
    if (scrolls >= ScrollingRows || !features_.scrollRegion) {
        // Rows 1-24 are drawn anew.
        for (std::size_t i = 0; i < ScrollingCells; ++i) known_.reset(i);
        return;
    }
    // The terminal scrolls rows 1-24 itself, carrying along what it showed
    // there before the program drew anything.
    out += NormalColours;
    // Normal colours come first because terminals may fill the rows scrolled in with the current
    // background.
    attribute_.reset();
    out += "\x1b[1;24r";
    out += cursorTo(ScrollingRows, 1);
    out.append(scrolls, '\n');
    out += "\x1b[r";
    // Setting and resetting the scroll region moves the cursor, so its position is no longer
    // relied on.
    cursor_.reset();
    const std::size_t moved = scrolls * ScreenColumns;
    for (std::size_t i = 0; i + moved < ScrollingCells; ++i) {
        shown_[i] = shown_[i + moved];
        known_[i] = known_[i + moved];
    }
    for (std::size_t i = ScrollingCells - moved; i < ScrollingCells; ++i) known_.reset(i);
}

// On a 100-column terminal each of the 25 screen rows gets 20 blanks from column 81, then every
// row below is blanked in full. The colour is sent directly, past setAttribute, so attribute_ is
// forgotten.
void TerminalRenderer::paintBorder(std::string& out, int border) {
    out += "\x1b[0;";
    if (border < 8)
        appendNumber(out, 40 + AnsiColour[border]);
    else
        appendNumber(out, (features_.colours >= 16 ? 100 : 40) + AnsiColour[border - 8]);
    out += 'm';
    attribute_.reset();
    auto blanks = [&](int row, int fromColumn) {
        int count = size_.columns - fromColumn + 1;
        if (row == size_.rows && !features_.eatsNewline) --count;  // the last cell would scroll
        if (count <= 0) return;
        moveTo(out, row, fromColumn);
        out.append(static_cast<std::size_t>(count), ' ');
        cursor_.reset();
    };
    if (size_.columns > ScreenColumns)
        for (int row = 1; row <= ScreenRows; ++row) blanks(row, ScreenColumns + 1);
    for (int row = ScreenRows + 1; row <= size_.rows; ++row) blanks(row, 1);
    borderShown_ = border;
}

std::string TerminalRenderer::render(const Screen& screen) {
    std::string out;
    if (!fits()) {
        if (!noticeShown_) {
            out += NormalColours;
            out += ClearTerminal;
            std::string notice = "Please make this terminal 80x25 or larger (it is " +
                                 std::to_string(size_.columns) + "x" + std::to_string(size_.rows) + ")";
            // Kept one column short of the width so that the notice cannot wrap.
            notice.resize(std::min<std::size_t>(notice.size(), static_cast<std::size_t>(std::max(size_.columns - 1, 0))));
            out += notice;
            out += features_.hideCursor;
            noticeShown_ = true;
            cursorShown_ = false;
            // The clear wiped the screen, so once the terminal fits again every drawn cell and the
            // border are sent anew.
            known_.reset();
            attribute_.reset();
            cursor_.reset();
            borderShown_.reset();
        }
        // Scrolls made while the notice stands are counted as done; otherwise they would be
        // replayed on a terminal that no longer shows those rows.
        scrollsShown_ = screen.scrollCount();
        return out;
    }
    if (noticeShown_) {
        out += NormalColours;
        out += ClearTerminal;
        noticeShown_ = false;
        attribute_.reset();
        cursor_.reset();
    }
    if (repaintPending_) {
        repaintPending_ = false;
        // A screen that still shows the terminal's own text is drawn over it;
        // any other starts from a clear terminal.
        if (screen.wholeScreenDrawn()) {
            out += NormalColours;
            out += ClearTerminal;
            scrollsShown_ = screen.scrollCount();  // nothing left on the terminal to scroll
        }
        known_.reset();
        attribute_.reset();
        cursor_.reset();
        cursorShown_.reset();
        borderShown_.reset();
    }
    // This has to come before the cell comparison, which relies on shown_ already being shifted; a
    // scrolled screen then costs little more than its new rows.
    if (const unsigned scrolls = screen.scrollCount() - scrollsShown_; scrolls != 0)
        scrollShown(out, scrolls);
    scrollsShown_ = screen.scrollCount();

    for (int row = 1; row <= ScreenRows; ++row) {
        for (int column = 1; column <= ScreenColumns; ++column) {
            if (!screen.isDrawn(row, column)) continue;
            const std::size_t i = static_cast<std::size_t>((row - 1) * ScreenColumns + column - 1);
            const Cell& cell = screen.at(row, column);
            if (known_[i] && shown_[i] == cell) continue;
            // On a terminal of exactly 80x25 that would scroll here, the bottom right cell is left
            // out and stays unknown, so the record does not claim it was drawn.
            if (!features_.eatsNewline && row == size_.rows && column == size_.columns) continue;
            moveTo(out, row, column);
            setAttribute(out, cell.attribute);
            appendGlyph(out, cell.character);
            shown_[i] = cell;
            known_.set(i);
            // After the last column terminals differ in where the cursor is.
            if (column < size_.columns)
                cursor_ = ScreenPosition{row, column + 1};
            else
                cursor_.reset();
        }
    }

    const bool larger = size_.rows > ScreenRows || size_.columns > ScreenColumns;
    // An empty borderShown_ differs from every colour, so a repaint after a resize also paints the
    // border for the new size.
    if (larger && screen.wholeScreenDrawn() && borderShown_ != screen.border())
        paintBorder(out, screen.border());

    // The terminal's cursor always stands at the program's, shown only while
    // a line is typed.
    moveTo(out, screen.row(), std::min(screen.column(), ScreenColumns));
    if (cursorShown_ != screen.cursorVisible()) {
        out += screen.cursorVisible() ? features_.showCursor : features_.hideCursor;
        cursorShown_ = screen.cursorVisible();
    }
    return out;
}

// The record is left unchanged although the terminal's state is not, so rendering again afterwards
// needs repaintAll first.
std::string TerminalRenderer::leave(ScreenPosition cursor) const {
    std::string out(NormalColours);
    out += features_.showCursor;
    if (fits())
        out += cursorTo(cursor.row, std::min(cursor.column, ScreenColumns));
    else
        out += "\r\n";
    return out;
}

}  // namespace dos
