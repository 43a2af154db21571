#include "console/terminal/Terminal.h"

namespace dos {

TerminalSize terminalSize(const TerminalDevice& tty) {
    const std::optional<WindowSize> size = tty.size();
    return size ? TerminalSize{size->rows, size->columns} : TerminalSize{};
}

std::optional<CursorReport> findCursorReport(std::string_view bytes) {
    // A failed match resumes one byte on, so keys before the report are passed over: ESC [ A ESC [
    // 12;40R gives at 3 and length 8.
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        std::size_t i = at + 2;
        int numbers[2] = {0, 0};
        bool valid = true;
        for (int n = 0; n < 2 && valid; ++n) {
            const std::size_t digits = i;
            // Five digits at most keep the number within int; a sixth fails the check for the
            // separator.
            while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - digits < 5)
                numbers[n] = numbers[n] * 10 + (bytes[i++] - '0');
            const char expected = n == 0 ? ';' : 'R';
            valid = i > digits && i < bytes.size() && bytes[i] == expected;
            ++i;
        }
        if (valid && numbers[0] > 0 && numbers[1] > 0)
            return CursorReport{ScreenPosition{numbers[0], numbers[1]}, at, i - at};
    }
    return std::nullopt;
}

std::optional<ScreenPosition> askCursorPosition(TerminalDevice& tty, std::chrono::milliseconds timeout,
                                                std::string& typed) {
    if (!tty.write("\x1b[6n")) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string received;
    for (;;) {
        if (std::optional<std::string> bytes = tty.readAvailable()) received += *bytes;
        if (std::optional<CursorReport> report = findCursorReport(received)) {
            typed += received.substr(0, report->at);
            typed += received.substr(report->at + report->length);
            return report->position;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || tty.waitForInput(left) == TerminalDevice::Wait::HungUp) break;
    }
    typed += received;
    return std::nullopt;
}

}  // namespace dos
