/*
 * Compares each cell of a screen with a record of what was last sent and builds the escape
 * sequences and glyphs for the differences. A render first deals with a terminal that is too small
 * or must be repainted, then replays scrolls, draws changed cells, paints the border and last
 * places the cursor. shown_ and known_ record the cells; attribute_, cursor_, cursorShown_ and
 * borderShown_ record the rest, and an empty one counts as unknown. Code that sends bytes outside
 * moveTo and setAttribute must reset the fields those bytes make stale.
 */
#include "console/terminal/TerminalRenderer.h"

#include <algorithm>
#include <string_view>

#include "console/terminal/Terminfo.h"
#include "text/Cp437.h"

namespace dos {

namespace {

// DOS numbers its colours blue, green, cyan, red, magenta, brown; ANSI red,
// green, yellow, blue, magenta, cyan.
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view NormalColours = "\x1b[0m";
constexpr std::string_view ClearTerminal = "\x1b[H\x1b[2J";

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

// Reduces an attribute to the bits that change the picture, so that setAttribute can skip
// sequences with no visible effect. Without colours but with bold, 0x1F and 0x0F both become 0x08;
// without blink, bit 7 is dropped first.
std::uint8_t TerminalRenderer::shownAttribute(std::uint8_t attribute) const {
    std::uint8_t shown = features_.blink ? attribute : static_cast<std::uint8_t>(attribute & 0x7F);
    if (features_.colours == 0) shown &= features_.bold ? 0x88 : 0x80;
    return shown;
}

// Each sequence starts with SGR 0, so it does not depend on the attribute before it. Attribute
// 0x1E splits into foreground 14 and background 1: with 16 colours this gives 0;93;44, with 8
// colours and bold 0;1;33;44.
std::string TerminalRenderer::colours(std::uint8_t attribute) const {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    const bool blink = (attribute & 0x80) != 0 && features_.blink;
    if (features_.colours == 0) {
        std::string out = "\x1b[0";
        if (foreground >= 8 && features_.bold) out += ";1";
        if (blink) out += ";5";
        return out + 'm';
    }
    std::string out = "\x1b[0;";
    if (foreground < 8) {
        appendNumber(out, 30 + AnsiColour[foreground]);
    } else if (features_.colours >= 16) {
        appendNumber(out, 90 + AnsiColour[foreground - 8]);
    } else {
        if (features_.bold) out += "1;";
        appendNumber(out, 30 + AnsiColour[foreground - 8]);
    }
    out += ';';
    appendNumber(out, 40 + AnsiColour[background]);
    if (blink) out += ";5";
    out += 'm';
    return out;
}

// Needs cursor_ set and on the target row, which moveTo checks first. On false nothing has been
// added to out, so the caller can append an address instead.
bool TerminalRenderer::moveAlongRow(std::string& out, int column) {
    const int row = cursor_->row;
    const int from = cursor_->column;
    const std::size_t address = cursorTo(row, column).size();
    // From column 10 to 7 on row 5, three one-byte steps beat the six bytes of ESC[5;7H; a tie
    // goes to the address.
    if (column < from) {
        const auto steps = static_cast<std::size_t>(from - column);
        if (features_.cursorLeft.empty() || steps * features_.cursorLeft.size() >= address) return false;
        for (std::size_t i = 0; i < steps; ++i) out += features_.cursorLeft;
        return true;
    }
    // Forward over cells the terminal shows in the colours in force: writing
    // them again may be shorter than an address.
    std::string again;
    for (int between = from; between < column; ++between) {
        const auto i = static_cast<std::size_t>((row - 1) * ScreenColumns + between - 1);
        if (!known_[i] || attribute_ != shownAttribute(shown_[i].attribute)) return false;
        appendGlyph(again, shown_[i].character);
        if (again.size() >= address) return false;
    }
    out += again;
    return true;
}

void TerminalRenderer::moveTo(std::string& out, int row, int column) {
    const ScreenPosition target{row, column};
    if (cursor_ == target) return;
    if (!cursor_ || cursor_->row != row || !moveAlongRow(out, column)) out += cursorTo(row, column);
    cursor_ = target;
}

void TerminalRenderer::setAttribute(std::string& out, std::uint8_t attribute) {
    const std::uint8_t shown = shownAttribute(attribute);
    if (attribute_ == shown) return;
    out += colours(attribute);
    attribute_ = shown;
}

void TerminalRenderer::appendGlyph(std::string& out, std::uint8_t character) const {
    if (features_.utf8)
        out += cp437::utf8Glyph(character);
    else
        out += cp437::asciiGlyph(character);
}

void TerminalRenderer::scrollShown(std::string& out, unsigned scrolls) {
    constexpr std::size_t ScrollingCells = ScrollingRows * ScreenColumns;
    // Forgetting the cells is enough here, because renderCells then sends each drawn one again.
    // Row 25 lies outside the scrolled rows and stays known.
    if (scrolls >= ScrollingRows || features_.scrollRegion.empty()) {
        // Rows 1-24 are drawn anew.
        for (std::size_t i = 0; i < ScrollingCells; ++i) known_.reset(i);
        return;
    }
    // The terminal scrolls rows 1-24 itself, carrying along what it showed
    // there before the program drew anything.
    out += NormalColours;
    attribute_.reset();
    // The region counts rows from 0, cursorTo from 1. Line feeds scroll the region only from its
    // last row, hence the move there before them; afterwards the region must cover the whole
    // terminal again. Setting it can move the cursor, whose place then counts as unknown.
    out += withParameters(features_.scrollRegion, 0, ScrollingRows - 1);
    out += cursorTo(ScrollingRows, 1);
    out.append(scrolls, '\n');
    out += withParameters(features_.scrollRegion, 0, size_.rows - 1);
    cursor_.reset();
    // The record moves as the terminal's rows did. For two scrolls moved is 160: cell 160, the
    // start of row 3, becomes cell 0, and cells 1760 to 1919 become unknown. Going upwards through
    // the cells reads each one before it is overwritten.
    const std::size_t moved = scrolls * ScreenColumns;
    for (std::size_t i = 0; i + moved < ScrollingCells; ++i) {
        shown_[i] = shown_[i + moved];
        known_[i] = known_[i + moved];
    }
    for (std::size_t i = ScrollingCells - moved; i < ScrollingCells; ++i) known_.reset(i);
}

void TerminalRenderer::paintBorder(std::string& out, int border) {
    if (features_.colours == 0) {
        out += NormalColours;
    } else {
        out += "\x1b[0;";
        if (border < 8)
            appendNumber(out, 40 + AnsiColour[border]);
        else
            appendNumber(out, (features_.colours >= 16 ? 100 : 40) + AnsiColour[border - 8]);
        out += 'm';
    }
    // Must be empty before the blanks are written: moveAlongRow would otherwise take the old
    // colours to be in force and rewrite cells in the border colour.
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

std::string TerminalRenderer::notice() const {
    const std::string text = "TARSEN needs a terminal of at least 80x25; this one is " +
                             std::to_string(size_.columns) + "x" + std::to_string(size_.rows) +
                             ". Make it larger, or press Ctrl+C to leave.";
    // Word by word over as many rows as it takes, short of the last column.
    const auto width = static_cast<std::size_t>(std::max(size_.columns - 1, 1));
    std::string out;
    std::string line;
    int row = 1;
    auto putLine = [&] {
        // Rows below the terminal's last are counted but not written, and a word wider than the
        // row is cut.
        if (row <= size_.rows) out += cursorTo(row, 1) + line.substr(0, width);
        ++row;
        line.clear();
    };
    // In an 80x20 terminal the width is 79: the first row ends after "larger," at 77 characters,
    // since " or" would make 80. The last word finds no blank after it, so end becomes the text's
    // size and the loop stops.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.size() + 1 + word.size() > width) putLine();
        line += (line.empty() ? "" : " ") + word;
    }
    putLine();
    return out;
}

std::string TerminalRenderer::render(const Screen& screen) {
    std::string out;
    if (!screenFits()) {
        if (!noticeShown_) showNotice(out);
        // Keeps pace while the notice stands; otherwise the scrolls made meanwhile would be
        // replayed once the screen fits.
        scrollsShown_ = screen.scrollCount();
        return out;
    }
    if (noticeShown_) clearNotice(out);
    if (repaintPending_) startRepaint(out, screen);
    // The pointer is null after forgetTerminal, so a repaint reaches the cells even when the
    // change count is the same.
    if (&screen != screenShown_ || screen.changes() != changesShown_) {
        // Scrolls come first, since they shift the record that renderCells compares against.
        followScrolls(out, screen);
        renderCells(out, screen);
        screenShown_ = &screen;
        changesShown_ = screen.changes();
    }
    if (borderWanted(screen)) paintBorder(out, screen.border());
    placeCursor(out, screen);
    return out;
}

// shown_ may keep old values, as it counts only where known_ is set. scrollsShown_ stays too, so
// scrolls not yet sent still reach a terminal that was not cleared.
void TerminalRenderer::forgetTerminal() {
    known_.reset();
    screenShown_ = nullptr;
    attribute_.reset();
    cursor_.reset();
    cursorShown_.reset();
    borderShown_.reset();
}

void TerminalRenderer::showNotice(std::string& out) {
    out += NormalColours;
    out += ClearTerminal;
    out += notice();
    out += features_.hideCursor;
    forgetTerminal();
    noticeShown_ = true;
    // Set after forgetTerminal, which empties it; the cursor has just been hidden.
    cursorShown_ = false;
}

void TerminalRenderer::clearNotice(std::string& out) {
    out += NormalColours;
    out += ClearTerminal;
    noticeShown_ = false;
    attribute_.reset();
    cursor_.reset();
}

void TerminalRenderer::startRepaint(std::string& out, const Screen& screen) {
    repaintPending_ = false;
    // A screen that still shows the terminal's own text is drawn over it;
    // any other starts from a clear terminal.
    if (screen.wholeScreenDrawn()) {
        out += NormalColours;
        out += ClearTerminal;
        scrollsShown_ = screen.scrollCount();  // nothing left on the terminal to scroll
    }
    forgetTerminal();
}

bool TerminalRenderer::borderWanted(const Screen& screen) const {
    const bool larger = size_.rows > ScreenRows || size_.columns > ScreenColumns;
    return larger && screen.wholeScreenDrawn() && borderShown_ != screen.border();
}

void TerminalRenderer::placeCursor(std::string& out, const Screen& screen) {
    // The cursor is brought to the program's only to be shown there: a hidden
    // one stays where the last write left it.
    if (screen.cursorVisible()) {
        moveTo(out, screen.row(), std::min(screen.column(), ScreenColumns));
        // An empty cursorShown_ differs from both true and false, so an unknown state sends the
        // sequence in either branch.
        if (cursorShown_ != true) out += features_.showCursor;
        cursorShown_ = true;
    } else {
        if (cursorShown_ != false) out += features_.hideCursor;
        cursorShown_ = false;
    }
}

void TerminalRenderer::followScrolls(std::string& out, const Screen& screen) {
    if (const unsigned scrolls = screen.scrollCount() - scrollsShown_; scrolls != 0) scrollShown(out, scrolls);
    scrollsShown_ = screen.scrollCount();
}

void TerminalRenderer::renderCells(std::string& out, const Screen& screen) {
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int column = 1; column <= ScreenColumns; ++column) {
            // Cells the program has not drawn keep the terminal's own text.
            if (!screen.isDrawn(row, column)) continue;
            const std::size_t i = static_cast<std::size_t>((row - 1) * ScreenColumns + column - 1);
            const Cell& cell = screen.at(row, column);
            if (known_[i] && shown_[i] == cell) continue;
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
}

std::string TerminalRenderer::leave(ScreenPosition cursor) const {
    std::string out(NormalColours);
    if (!screenFits()) {
        // The terminal shows only the notice, which has no more to say.
        out += cursorTo(1, 1);
        out += features_.clearToEnd;
    } else if (cursor.column > ScreenColumns) {
        // The last message filled its row.
        out += cursorTo(cursor.row, ScreenColumns);
        out += "\r\n";
        out += features_.clearToEnd;
    } else {
        out += cursorTo(cursor.row, cursor.column);
        out += features_.clearToEnd;
        // At column 1 the cursor already stands at the start of a cleared row, and a line break
        // would leave a blank row above the prompt.
        if (cursor.column > 1) out += "\r\n";
    }
    out += features_.showCursor;
    return out;
}

}  // namespace dos
