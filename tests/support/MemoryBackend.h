#pragma once
// A back-end for tests: keys come from a script, the presented screen can be
// read back, the clock is set by the test. It never sleeps.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/machine/Backend.h"

namespace dos {

// Thrown when the program waits for a key and the script has none left, so a
// test that forgets a key fails instead of hanging.
class ScriptExhausted : public std::runtime_error {
public:
    ScriptExhausted() : std::runtime_error("the key script is exhausted") {}
};

class MemoryBackend : public Backend {
public:
    // Queues keys: every byte of an ordinary text is one key.
    void type(const Text& text);
    void press(const Key& key) { script_.push_back(ScriptedKey{key, 0}); }

    // A key is handed over only after this many empty polls, as if typed late.
    void pressAfterPolls(const Key& key, int polls);

    void setTime(Clock::time_point time) { now_ = time; }
    // Each empty read advances the clock by this much (zero: a frozen clock).
    void setTickPerPoll(std::chrono::milliseconds tick) { tick_ = tick; }

    const Screen& presented() const { return presented_; }
    // A row of the presented screen as text (80 characters).
    std::string row(int row) const;
    int beeps() const { return beeps_; }
    int presents() const { return presents_; }
    int suspensions() const { return suspensions_; }
    // Every line told for the end of the program, in order.
    const std::string& toldAtEnd() const { return toldAtEnd_; }

    void present(const Screen& screen) override;
    void readKeys(std::deque<Key>& queue, std::chrono::milliseconds maxWait) override;
    void beep() override { ++beeps_; }
    void suspend() override { ++suspensions_; }
    void resume(const Screen& screen) override { present(screen); }
    void tellAtEnd(std::string_view lines) override { toldAtEnd_ += lines; }
    Clock::time_point now() override { return now_; }

private:
    struct ScriptedKey {
        Key key;
        int pollsBefore = 0;
    };
    std::deque<ScriptedKey> script_;
    Screen presented_;
    Clock::time_point now_{};
    std::chrono::milliseconds tick_{0};
    int beeps_ = 0;
    int presents_ = 0;
    int suspensions_ = 0;
    int emptyPolls_ = 0;
    std::string toldAtEnd_;
};

}  // namespace dos
