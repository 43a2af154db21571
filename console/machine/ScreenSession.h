#pragma once
// The screen and the keyboard of one run of the program, on a back-end: what
// is printed, typed lines, keys polled and waited for, the screen shown while
// output goes on and while a device keeps the program waiting, and the break
// key, which ends the program (ProgramEnd 130) after its "*Break*" screen.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "console/machine/Backend.h"
#include "console/machine/Screen.h"
#include "console/machine/Text.h"

namespace dos {

class ScreenSession {
public:
    // Called once the break screen has been seen, before the program ends:
    // what must go with it (the print job, the open files) goes there.
    using BeforeBreakEnd = std::function<void()>;

    ScreenSession(Backend& backend, BeforeBreakEnd beforeBreakEnd);
    ScreenSession(const ScreenSession&) = delete;
    ScreenSession& operator=(const ScreenSession&) = delete;

    Screen& screen() { return screen_; }
    Backend& backend() { return backend_; }

    // PrintText: onto the screen at the cursor.
    void print(const Text& text, Ending ending);
    // A key waiting, or none; only a pass of a poll loop that changed nothing
    // on the screen waits here, for the next thing to show.
    Key pollKey();
    // Waits for a key (WaitForKey).
    Key nextKey();
    Text readLine(const Text& prompt, bool stay);
    Text readItem(const Text& prompt);

    // Shows the screen now if anything changed since it was last shown.
    void present();
    // While a device keeps the program waiting: the screen stays shown and
    // the break key is looked for.
    void listenWhileWaiting();
    // Shows the screen and reads the keyboard for up to wait, even with keys
    // queued (they stay for the next read); the break key ends the program.
    void listenFor(std::chrono::milliseconds wait);

private:
    // What a poll loop's pass may have changed on the screen.
    struct ScreenState {
        std::uint64_t changes = 0;
        ScreenPosition cursor;
        bool cursorVisible = false;
        int border = 0;
        bool operator==(const ScreenState&) const = default;
    };
    ScreenState screenState() const;
    // How long a poll may wait for a key: not at all after a pass that changed
    // the screen, else until the time shown to the second is due to change.
    std::chrono::milliseconds pollWait() const;
    // Takes what the keyboard has sent into the queue, waiting up to maxWait
    // when nothing is there; a break key among it ends the program.
    void fetchKeys(std::chrono::milliseconds maxWait);
    // Output in bulk is shown every few milliseconds, and the break key is
    // looked for meanwhile.
    void afterOutput();
    [[noreturn]] void breakProgram();

    Backend& backend_;
    BeforeBreakEnd beforeBreakEnd_;
    Screen screen_;
    std::deque<Key> keys_;
    Clock::time_point lastPresent_{};
    bool breaking_ = false;  // during the break screen Ctrl+C is just a key
    // The screen at the last poll that found no key, until a key comes.
    std::optional<ScreenState> idleState_;
};

}  // namespace dos
