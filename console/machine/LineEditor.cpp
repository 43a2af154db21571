#include "console/machine/LineEditor.h"

#include "console/machine/Keys.h"

namespace dos {

LineEditor::LineEditor(Screen& screen)
    : screen_(screen),
      startRow_(screen.row()),
      startColumn_(screen.column()),
      scrollsSeen_(screen.scrollCount()) {
    if (startColumn_ > ScreenColumns) {
        // The prompt filled its row: typing starts on the next one.
        screen_.newline();
        startRow_ = screen_.row();
        startColumn_ = 1;
        scrollsSeen_ = screen_.scrollCount();
    }
    // Row 25 never scrolls, so a line typed there ends at column 80.
    if (startRow_ == ScreenRows) capacity_ = static_cast<std::size_t>(ScreenColumns - startColumn_ + 1);
}

LineEditor::Outcome LineEditor::apply(const Key& key) {
    if (key == keys::Enter) return Outcome::Done;
    if (key == keys::Escape) {
        text_.clear();
        caret_ = 0;
    } else if (key == keys::Backspace) {
        if (caret_ > 0) text_.erase(--caret_, 1);
    } else if (key == keys::Delete) {
        if (caret_ < text_.size()) text_.erase(caret_, 1);
    } else if (key == keys::Left) {
        if (caret_ > 0) --caret_;
    } else if (key == keys::Right) {
        if (caret_ < text_.size()) ++caret_;
    } else if (key == keys::Home) {
        caret_ = 0;
    } else if (key == keys::End) {
        caret_ = text_.size();
    } else if (key == keys::Insert) {
        inserting_ = !inserting_;
    } else if (key.size() == 1 && (static_cast<unsigned char>(key[0]) >= 32 || key[0] == '\t')) {
        if (inserting_ || caret_ == text_.size()) {
            if (text_.size() >= capacity_) return Outcome::Refused;
            text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(caret_), key[0]);
        } else {
            text_[caret_] = key[0];
        }
        ++caret_;
    } else {
        return Outcome::Editing;  // other control and extended keys do nothing here
    }
    redraw();
    return Outcome::Editing;
}

void LineEditor::redraw() {
    screen_.locate(startRow_, startColumn_);
    for (unsigned char c : text_) screen_.put(c);
    for (std::size_t i = text_.size(); i < drawnLength_; ++i) screen_.put(' ');
    drawnLength_ = text_.size();
    // Text that reached the bottom scrolled the screen: the line now starts higher.
    startRow_ -= static_cast<int>(screen_.scrollCount() - scrollsSeen_);
    scrollsSeen_ = screen_.scrollCount();
    if (startRow_ < 1) startRow_ = 1;
    placeCursor(caret_);
}

void LineEditor::placeCursor(std::size_t position) {
    const std::size_t cell =
        static_cast<std::size_t>(startRow_ - 1) * ScreenColumns + (startColumn_ - 1) + position;
    const std::size_t last = ScreenRows * ScreenColumns - 1;
    const std::size_t clamped = cell > last ? last : cell;
    screen_.locate(static_cast<int>(clamped / ScreenColumns) + 1,
                   static_cast<int>(clamped % ScreenColumns) + 1);
}

void LineEditor::moveCursorToEnd() {
    // Rewriting the text leaves the cursor just after it, as typing did.
    screen_.locate(startRow_, startColumn_);
    for (unsigned char c : text_) screen_.put(c);
}

}  // namespace dos
