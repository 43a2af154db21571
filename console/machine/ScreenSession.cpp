#include "console/machine/ScreenSession.h"

#include <algorithm>
#include <utility>

#include "console/machine/DosError.h"
#include "console/machine/LineEditor.h"
#include "console/machine/LineItem.h"

namespace dos {

namespace {
// Output in bulk is shown at this rate.
constexpr std::chrono::milliseconds OutputPresentInterval{30};
}  // namespace

ScreenSession::ScreenSession(Backend& backend, BeforeBreakEnd beforeBreakEnd)
    : backend_(backend), beforeBreakEnd_(std::move(beforeBreakEnd)) {
    if (const std::optional<ScreenPosition> start = backend_.startPosition())
        screen_.startOverTerminal(start->row, start->column);
}

void ScreenSession::print(const Text& text, Ending ending) {
    screen_.print(text, ending);
    afterOutput();
}

void ScreenSession::present() {
    backend_.present(screen_);
    lastPresent_ = backend_.now();
}

void ScreenSession::afterOutput() {
    if (backend_.now() - lastPresent_ < OutputPresentInterval) return;
    present();
    fetchKeys(std::chrono::milliseconds{0});
}

void ScreenSession::listenWhileWaiting() {
    present();
    fetchKeys(std::chrono::milliseconds{0});
}

void ScreenSession::listenFor(std::chrono::milliseconds wait) {
    present();
    const std::size_t queued = keys_.size();
    backend_.readKeys(keys_, wait);
    if (!breaking_ &&
        std::find(keys_.begin() + static_cast<std::ptrdiff_t>(queued), keys_.end(), BreakKey) != keys_.end())
        breakProgram();
}

void ScreenSession::fetchKeys(std::chrono::milliseconds maxWait) {
    backend_.readKeys(keys_, keys_.empty() ? maxWait : std::chrono::milliseconds{0});
    if (breaking_) return;
    for (const Key& key : keys_)
        if (key == BreakKey) breakProgram();
}

ScreenSession::ScreenState ScreenSession::screenState() const {
    return ScreenState{screen_.changes(), ScreenPosition{screen_.row(), screen_.column()},
                       screen_.cursorVisible(), screen_.border()};
}

std::chrono::milliseconds ScreenSession::pollWait() const {
    using std::chrono::milliseconds;
    // A pass that changed the screen gets its answer at once: whatever it
    // shows is to be seen, and it may poll again with more to show.
    if (idleState_ != screenState()) return milliseconds{0};
    // The pass came round with nothing changed: the loop is idle, and nothing
    // it shows can change before a key, a signal, or the next second of the
    // clock. The time shown is rounded to the second, so it changes at each
    // half second; the wait ends just after that.
    const auto now = std::chrono::duration_cast<milliseconds>(backend_.now().time_since_epoch());
    const milliseconds sinceChange = (now + milliseconds{500}) % milliseconds{1000};
    return milliseconds{1000} - sinceChange + milliseconds{1};
}

Key ScreenSession::pollKey() {
    if (keys_.empty()) {
        present();
        fetchKeys(pollWait());
    }
    if (keys_.empty()) {
        idleState_ = screenState();
        return Key{};
    }
    idleState_.reset();
    Key key = keys_.front();
    keys_.pop_front();
    return key;
}

Key ScreenSession::nextKey() {
    for (;;) {
        Key key = pollKey();
        if (!key.empty()) return key;
    }
}

Text ScreenSession::readLine(const Text& prompt, bool stay) {
    screen_.print(prompt, Ending::None);
    LineEditor editor(screen_);
    screen_.setCursorVisible(true);
    for (;;) {
        const LineEditor::Outcome outcome = editor.apply(nextKey());
        if (outcome == LineEditor::Outcome::Done) break;
        if (outcome == LineEditor::Outcome::Refused) backend_.beep();
    }
    screen_.setCursorVisible(false);
    editor.moveCursorToEnd();
    if (!stay) screen_.newline();
    return editor.text();
}

Text ScreenSession::readItem(const Text& prompt) {
    for (;;) {
        if (std::optional<Text> item = parseItem(readLine(prompt, false))) return *item;
        print("", Ending::Newline);
        print("Redo from start", Ending::Newline);
    }
}

void ScreenSession::breakProgram() {
    breaking_ = true;
    keys_.clear();
    screen_.setCursorVisible(false);
    screen_.print("*Break*", Ending::Newline);
    screen_.print("Hit any key to return to system", Ending::Newline);
    present();
    // While the terminal shows its notice instead of the screen no one can
    // read this: the break key that asked to leave ends the program at once.
    if (backend_.screenVisible()) nextKey();
    beforeBreakEnd_();
    throw ProgramEnd(130);
}

}  // namespace dos
