#pragma once
// What the program asks of the terminal device (host/TerminalDevice.h) in
// the terminal's own terms: its size as the renderer takes it, and the
// cursor position report.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "console/machine/Screen.h"
#include "console/terminal/TerminalRenderer.h"
#include "host/TerminalDevice.h"

namespace dos {

// The terminal's size; 80x25 when its driver does not know it.
TerminalSize terminalSize(const TerminalDevice& tty);

// Asks the terminal where its cursor is (ESC [ 6 n). Other bytes that
// arrive meanwhile were typed: they are added to typed.
std::optional<ScreenPosition> askCursorPosition(TerminalDevice& tty, std::chrono::milliseconds timeout,
                                                std::string& typed);

// The cursor position report "ESC [ row ; column R" in bytes: where it stands
// and how long it is.
struct CursorReport {
    ScreenPosition position;
    std::size_t at = 0;
    std::size_t length = 0;
};
std::optional<CursorReport> findCursorReport(std::string_view bytes);

}  // namespace dos
