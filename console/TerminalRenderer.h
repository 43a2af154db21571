#pragma once
// Turns the screen into the bytes a terminal needs to show it. Pure: it keeps
// what it last sent and, on each call, returns only what changed since, for
// one write. The 80x25 screen stands at the terminal's top left; a larger
// terminal shows the rest in the border colour, a smaller one a notice asking
// for 80x25.

#include <bitset>
#include <optional>
#include <string>

#include "console/Screen.h"

namespace dos {

struct TerminalSize {
    int rows = ScreenRows;
    int columns = ScreenColumns;
    bool operator==(const TerminalSize&) const = default;
};

// What the renderer may rely on in the terminal.
struct TerminalFeatures {
    bool utf8 = true;
    int colours = 8;           // 16 or more: bright colours of their own, else bold
    bool scrollRegion = true;  // ESC [ top ; bottom r
    // Writing the last column leaves the cursor there (no scroll at the bottom right).
    bool eatsNewline = true;
    std::string hideCursor = "\x1b[?25l";
    std::string showCursor = "\x1b[?25h";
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

    // The bytes that hand the terminal back: normal colours, the cursor shown
    // where the program's was, so that what follows comes after the screen.
    std::string leave(ScreenPosition cursor) const;

    // The SGR sequence of a DOS attribute.
    std::string colours(std::uint8_t attribute) const;

private:
    static constexpr int CellCount = ScreenRows * ScreenColumns;
    bool fits() const { return size_.rows >= ScreenRows && size_.columns >= ScreenColumns; }
    void moveTo(std::string& out, int row, int column);
    void setAttribute(std::string& out, std::uint8_t attribute);
    void scrollShown(std::string& out, unsigned scrolls);
    void paintBorder(std::string& out, int border);
    void appendGlyph(std::string& out, std::uint8_t character) const;

    TerminalFeatures features_;
    TerminalSize size_;
    CellGrid shown_{};
    std::bitset<CellCount> known_;  // cells whose shown_ is what the terminal has
    unsigned scrollsShown_ = 0;
    bool repaintPending_ = false;
    bool noticeShown_ = false;
    std::optional<int> borderShown_;
    // What the terminal's state is, where known.
    std::optional<std::uint8_t> attribute_;
    std::optional<ScreenPosition> cursor_;
    std::optional<bool> cursorShown_;
};

}  // namespace dos
