#pragma once
// The editing of one typed line on the screen: echo, cursor keys, insert and
// overwrite, Esc to clear. Typed text that passes column 80 goes on on the
// next row, scrolling the screen where needed.

#include "console/machine/Backend.h"
#include "console/machine/Screen.h"

namespace dos {

class LineEditor {
public:
    static constexpr std::size_t MaxLength = 255;

    // Edits from the screen's cursor position.
    explicit LineEditor(Screen& screen);

    enum class Outcome { Editing, Done, Refused };
    // Applies one key. Refused: the key could not be taken (the line is full);
    // the caller beeps.
    Outcome apply(const Key& key);

    const Text& text() const { return text_; }
    // Leaves the cursor just after the text.
    void moveCursorToEnd();

private:
    void redraw();
    void placeCursor(std::size_t position);

    Screen& screen_;
    int startRow_;
    int startColumn_;
    unsigned scrollsSeen_;
    Text text_;
    std::size_t capacity_ = MaxLength;
    std::size_t caret_ = 0;
    std::size_t drawnLength_ = 0;
    bool inserting_ = true;
};

}  // namespace dos
