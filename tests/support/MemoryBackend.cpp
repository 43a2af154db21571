#include "tests/support/MemoryBackend.h"

namespace dos {

void MemoryBackend::type(const Text& text) {
    for (char c : text) press(Key(1, c));
}

void MemoryBackend::pressAfterPolls(const Key& key, int polls) {
    script_.push_back(ScriptedKey{key, polls});
}

std::string MemoryBackend::row(int row) const {
    std::string text;
    for (int column = 1; column <= ScreenColumns; ++column)
        text += static_cast<char>(presented_.at(row, column).character);
    return text;
}

void MemoryBackend::present(const Screen& screen) {
    presented_ = screen;
    ++presents_;
}

void MemoryBackend::readKeys(std::deque<Key>& queue, std::chrono::milliseconds) {
    // Polling with no key due: the clock runs on a little, and a poll loop that
    // has clearly stalled with nothing left to type ends the test.
    if (script_.empty()) {
        now_ += tick_;
        if (++emptyPolls_ > 100000) throw ScriptExhausted();
        return;
    }
    if (emptyPolls_ < script_.front().pollsBefore) {
        ++emptyPolls_;
        now_ += tick_;
        return;
    }
    emptyPolls_ = 0;
    queue.push_back(script_.front().key);
    script_.pop_front();
}

}  // namespace dos
