#pragma once
// Turns the screen into the bytes a terminal needs to show it. It writes
// nothing itself: it keeps what it last sent and, on each call, returns only
// what changed since, for one write, and a frame in which no cell changed costs
// no look at the cells. Its one call outside this program is terminfo's tiparm
// (through withParameters), which puts the rows into the scroll-region string.
// The 80x25 screen stands at the terminal's top left; a larger terminal shows
// the rest in the border colour, a smaller one a notice that says how to go on.

#include <bitset>
#include <optional>
#include <string>

#include "console/machine/Screen.h"

namespace dos {

struct TerminalSize {
    int rows = ScreenRows;
    int columns = ScreenColumns;
    bool operator==(const TerminalSize&) const = default;
};

// What the renderer may rely on in the terminal.
struct TerminalFeatures {
    bool utf8 = true;
    // 16 or more: bright colours of their own; 8: bright foregrounds by bold;
    // 0: no colours at all, bright foregrounds by bold.
    int colours = 8;
    bool bold = true;
    bool blink = true;
    // Sets the rows that scroll, the first and the last counted from 0
    // (terminfo's csr); empty: the terminal has no such region.
    std::string scrollRegion = "\x1b[%i%p1%d;%p2%dr";
    // Writing the last column leaves the cursor there (no scroll at the bottom right).
    bool eatsNewline = true;
    std::string hideCursor = "\x1b[?25l";
    std::string showCursor = "\x1b[?25h";
    std::string cursorLeft = "\b";         // one column left; empty: none
    std::string clearToEnd = "\x1b[J";     // from the cursor to the end of the screen
};

class TerminalRenderer {
public:
    TerminalRenderer(TerminalFeatures features, TerminalSize size);

    // The bytes that bring the terminal from what was last sent to this screen.
    std::string render(const Screen& screen);

    // The terminal has a new size: the next render repaints everything.
    void resize(TerminalSize size);
    // The terminal shows something else now (another program ran): the next
    // render repaints everything.
    void repaintAll();

    // The bytes that hand the terminal back, at every end: normal colours;
    // what the screen shows above the program's cursor and on its row up to
    // it stays, the rest is cleared; the cursor shown at the start of the row
    // after the last message, where the shell's prompt is to begin.
    std::string leave(ScreenPosition cursor) const;

    // The SGR sequence of a DOS attribute.
    std::string colours(std::uint8_t attribute) const;

    // The terminal can show the 80x25 screen; else it shows the notice.
    bool screenFits() const { return size_.rows >= ScreenRows && size_.columns >= ScreenColumns; }

private:
    static constexpr int CellCount = ScreenRows * ScreenColumns;
    std::string notice() const;
    // What of an attribute the terminal can show: attributes alike there are one.
    std::uint8_t shownAttribute(std::uint8_t attribute) const;
    // Cheaper ways than an address to reach a column of the cursor's row.
    bool moveAlongRow(std::string& out, int column);
    void moveTo(std::string& out, int row, int column);
    void setAttribute(std::string& out, std::uint8_t attribute);
    // The steps of a render.
    void showNotice(std::string& out);
    void clearNotice(std::string& out);
    void startRepaint(std::string& out, const Screen& screen);
    void followScrolls(std::string& out, const Screen& screen);
    void renderCells(std::string& out, const Screen& screen);
    bool borderWanted(const Screen& screen) const;
    void placeCursor(std::string& out, const Screen& screen);
    // Nothing is known any more of what the terminal shows.
    void forgetTerminal();
    void scrollShown(std::string& out, unsigned scrolls);
    void paintBorder(std::string& out, int border);
    void appendGlyph(std::string& out, std::uint8_t character) const;

    TerminalFeatures features_;
    TerminalSize size_;
    CellGrid shown_{};
    std::bitset<CellCount> known_;  // cells whose shown_ is what the terminal has
    unsigned scrollsShown_ = 0;
    // The screen and its change count as last rendered.
    const Screen* screenShown_ = nullptr;
    std::uint64_t changesShown_ = 0;
    bool repaintPending_ = false;
    bool noticeShown_ = false;
    std::optional<int> borderShown_;
    // What the terminal's state is, where known.
    std::optional<std::uint8_t> attribute_;
    std::optional<ScreenPosition> cursor_;
    std::optional<bool> cursorShown_;
};

}  // namespace dos
