#include "console/terminal/TerminalBackend.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "console/machine/DosError.h"
#include "host/HostLocale.h"

namespace dos {

TerminalBackend::TerminalBackend(const std::string& device)
    : tty_(device),
      utf8_(userLocaleIsUtf8()),  // the user's locale decides whether the terminal speaks UTF-8
      description_(describeTerminal(tty_.fd(), utf8_)),
      decoder_(utf8_, description_.keys),
      renderer_(description_.features, terminalSize(tty_)) {
    // Refused before a single byte is written to it.
    if (!description_.cursorAddressing)
        throw NoTerminal("this terminal (TERM=" + description_.type +
                         ") cannot move its cursor, so the screen cannot be drawn");
    tty_.enterRawMode();
    guard_ = std::make_unique<SignalGuard>(tty_.fd(), tty_.normalModes(), tty_.rawModes());

    std::string typed;
    const std::optional<ScreenPosition> cursor = askCursorPosition(tty_, CursorReportWait, typed);
    pending_ = std::move(typed);
    cursorReportDue_ = !cursor;
    lastByte_ = std::chrono::steady_clock::now();
    const TerminalSize size = terminalSize(tty_);
    start_ = ScreenPosition{1, std::clamp(cursor ? cursor->column : 1, 1, ScreenColumns)};
    if (cursor) {
        // The program writes where the terminal's cursor is. Row 25 never
        // scrolls, so a cursor on row 24 or below is brought to row 24 by
        // scrolling the terminal up.
        if (cursor->row > ScrollingRows && size.rows >= ScreenRows) {
            // Done at the first showing: a program that ends before it shows
            // anything leaves the terminal as it was.
            startScroll_ = "\x1b[" + std::to_string(size.rows) + ";1H";
            startScroll_.append(static_cast<std::size_t>(std::min(cursor->row, size.rows) - ScrollingRows), '\n');
            start_.row = ScrollingRows;
        } else {
            start_.row = std::clamp(cursor->row, 1, ScrollingRows);
        }
    }
    renderer_.resize(size);
}

TerminalBackend::~TerminalBackend() {
    // A terminal that has gone is left as it is, and what this program
    // started goes with it, as a hang-up ends what runs on a terminal.
    if (gone_) hangUpDescendants();
    if (!suspended_ && !gone_) {
        // A program that ended before it showed anything leaves the terminal as it was.
        if (!handBack_.empty()) tty_.write(handBack_);
        tty_.restoreModes();
    }
    guard_->tellKept();
    guard_.reset();
}

void TerminalBackend::hungUp() {
    gone_ = true;
    throw ProgramEnd(HungUpStatus);
}

void TerminalBackend::write(std::string_view bytes) {
    if (!tty_.write(bytes)) hungUp();
}

void TerminalBackend::updateHandBack(ScreenPosition cursor) {
    std::string bytes = renderer_.leave(cursor);
    if (bytes == handBack_) return;
    handBack_ = std::move(bytes);
    guard_->setLeaveSequence(handBack_);
}

void TerminalBackend::takeSignals() {
    if (guard_->takeContinued()) renderer_.repaintAll();
    if (guard_->takeResized()) renderer_.resize(terminalSize(tty_));
}

void TerminalBackend::present(const Screen& screen) {
    takeSignals();
    std::string bytes = std::exchange(startScroll_, {});
    bytes += renderer_.render(screen);
    if (!bytes.empty()) write(bytes);
    updateHandBack(ScreenPosition{screen.row(), screen.column()});
}

void TerminalBackend::dropLateCursorReport() {
    if (const std::optional<CursorReport> report = findCursorReport(pending_)) {
        pending_.erase(report->at, report->length);
        cursorReportDue_ = false;
    }
}

void TerminalBackend::readKeys(std::deque<Key>& queue, std::chrono::milliseconds maxWait) {
    using std::chrono::steady_clock;
    takeSignals();
    const auto deadline = steady_clock::now() + maxWait;
    for (;;) {
        std::optional<std::string> bytes = tty_.readAvailable();
        if (!bytes) hungUp();
        const auto now = steady_clock::now();
        if (!bytes->empty()) {
            pending_ += *bytes;
            lastByte_ = now;
            if (cursorReportDue_) dropLateCursorReport();
        }
        if (!pending_.empty()) {
            InputDecoder::Result result = decoder_.decode(
                pending_, std::chrono::duration_cast<std::chrono::milliseconds>(now - lastByte_));
            pending_ = std::move(result.rest);
            // Keys typed while the notice stands must not act on the screen no
            // one sees; the break key still leaves, as the notice says.
            if (!renderer_.screenFits())
                std::erase_if(result.keys, [](const Key& key) { return key != BreakKey; });
            if (!result.keys.empty()) {
                queue.insert(queue.end(), result.keys.begin(), result.keys.end());
                return;
            }
        }
        if (now >= deadline) return;
        auto wait = deadline - now;
        // A sequence begun waits only until it would count as Esc.
        if (!pending_.empty())
            wait = std::min<steady_clock::duration>(wait, lastByte_ + InputDecoder::EscapeWait - now);
        const auto waitMs = std::max(std::chrono::ceil<std::chrono::milliseconds>(wait),
                                     std::chrono::milliseconds{1});
        switch (tty_.waitForInput(waitMs)) {
        case TerminalDevice::Wait::HungUp:
            hungUp();
        case TerminalDevice::Wait::Interrupted:
            // A signal: the terminal may have a new size or have been given
            // back after a stop, and the screen is to be shown again first.
            return;
        case TerminalDevice::Wait::Input:
        case TerminalDevice::Wait::Timeout:
            break;
        }
    }
}

void TerminalBackend::beep() { write(description_.beepSequence); }

void TerminalBackend::suspend() {
    if (suspended_) return;
    write(handBack_.empty() ? renderer_.leave(start_) : handBack_);
    tty_.restoreModes();
    guard_->setSuspended(true);
    suspended_ = true;
}

int TerminalBackend::awaitOnTerminal(ChildProcess& program) {
    if (const std::optional<int> status = program.waitUnlessHungUp(tty_.fd())) return *status;
    hungUp();
}

void TerminalBackend::resume(const Screen& screen) {
    // Nothing is written to a terminal that has gone meanwhile.
    if (tty_.waitForInput(std::chrono::milliseconds{0}) == TerminalDevice::Wait::HungUp) hungUp();
    if (suspended_) {
        guard_->setSuspended(false);
        tty_.enterRawMode();
        suspended_ = false;
    }
    renderer_.resize(terminalSize(tty_));
    present(screen);
}

}  // namespace dos
