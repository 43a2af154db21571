// How the console waits while nobody types: a poll loop that changed nothing
// on the screen sleeps until a key comes or the time it shows is due to
// change; every other poll answers at once, and a key shows in the next frame.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "console/Console.h"
#include "tests/support/DriveConfig.h"
#include "tests/support/HostFiles.h"
#include "tests/support/LocalTime.h"
#include "tests/support/MemoryBackend.h"

namespace dos {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using test_support::TemporaryDirectory;

// A back-end whose waits take time on the test clock: a wait lasts until the
// next key typed is due or until it is over.
class SleepingBackend : public MemoryBackend {
public:
    struct Poll {
        Clock::time_point at;
        milliseconds wait;
        std::string row2;  // what the terminal shows there while it waits
        std::string row5;
    };

    void typeAt(Clock::time_point at, const Key& key) { typed_.push_back(Typed{at, key}); }

    void readKeys(std::deque<Key>& queue, milliseconds maxWait) override {
        polls.push_back(Poll{now(), maxWait, row(2), row(5)});
        if (polls.size() > 100'000) throw ScriptExhausted();
        const Clock::time_point until = now() + maxWait;
        if (!typed_.empty() && typed_.front().at <= until) {
            setTime(std::max(now(), typed_.front().at));
            queue.push_back(typed_.front().key);
            typed_.erase(typed_.begin());
            return;
        }
        setTime(until);
    }

    std::vector<Poll> polls;

private:
    struct Typed {
        Clock::time_point at;
        Key key;
    };
    std::vector<Typed> typed_;
};

struct Fixture {
    TemporaryDirectory drive;
    SleepingBackend backend;
    HostConfig config = test_support::driveConfigAt(drive.path());
    Console console{backend, config};
};

// The time shown to the second changes at each half second.
Clock::time_point nextChange(Clock::time_point at) {
    const auto sinceEpoch = std::chrono::duration_cast<milliseconds>(at.time_since_epoch());
    return Clock::time_point(sinceEpoch - (sinceEpoch + 500ms) % 1000ms + 1000ms);
}

TEST(IdleWait, AMenuWithItsClockWakesOnceASecondAndAlwaysShowsTheTime) {
    Fixture f;
    const Clock::time_point start = test_support::localTime(2024, 1, 1, 12, 0, 0, 200);
    f.backend.setTime(start);
    f.backend.typeAt(start + 3300ms, "x");
    f.backend.typeAt(start + 10s, "q");
    f.console.ClearScreen();
    // A menu as the main screen runs it: each pass rewrites the time, then polls.
    for (;;) {
        f.console.Locate(2, 6);
        f.console.PrintText(f.console.CurrentTime(), Ending::Newline);
        const Key key = f.console.PollKey();
        if (key == "q") break;
        if (!key.empty()) {
            f.console.Locate(5, 1);
            f.console.PrintText("key " + key, Ending::None);
        }
    }

    int sleeps = 0;
    bool keySeen = false;
    for (const SleepingBackend::Poll& poll : f.backend.polls) {
        // The key typed in the middle of a sleep is shown the moment it came.
        if (poll.at >= start + 3300ms && !keySeen) {
            EXPECT_EQ(poll.at, start + 3300ms);
            EXPECT_EQ(poll.row5.substr(0, 5), "key x");
            keySeen = true;
        }
        if (poll.wait == 0ms) continue;
        ++sleeps;
        // Never asleep over a stale time.
        f.backend.setTime(poll.at);
        EXPECT_EQ(poll.row2.substr(5, 8), f.console.CurrentTime());
        // A sleep ends just after the time shown changes, not later.
        EXPECT_LE(poll.at + poll.wait, nextChange(poll.at) + 1ms);
        EXPECT_GE(poll.at + poll.wait, nextChange(poll.at));
    }
    EXPECT_TRUE(keySeen);
    // Ten seconds: one sleep for each change of the time, one more for the key.
    EXPECT_LE(sleeps, 12);
    EXPECT_GE(sleeps, 10);
}

TEST(IdleWait, APromptSleepsBetweenKeysAndEchoesEachAtOnce) {
    Fixture f;
    const Clock::time_point start = test_support::localTime(2024, 1, 1, 12, 0, 0, 0);
    f.backend.setTime(start);
    f.backend.typeAt(start + 2700ms, "a");
    f.backend.typeAt(start + 5200ms, "\r");
    f.console.ClearScreen();
    f.console.Locate(5, 1);
    EXPECT_EQ(f.console.ReadLine("Name: ", false), "a");

    int sleeps = 0;
    for (std::size_t i = 0; i < f.backend.polls.size(); ++i) {
        const SleepingBackend::Poll& poll = f.backend.polls[i];
        if (poll.wait > 0ms) ++sleeps;
        EXPECT_LE(poll.wait, 1001ms);
        if (poll.at >= start + 2700ms) {
            EXPECT_EQ(poll.row5.substr(0, 7), "Name: a");
        }
    }
    EXPECT_LE(sleeps, 7);
}

TEST(IdleWait, EveryPollAfterAChangeOrAKeyAnswersAtOnce) {
    Fixture f;
    f.backend.setTime(test_support::localTime(2024, 1, 1, 12, 0, 0, 0));
    f.backend.typeAt(f.backend.now(), "a");
    f.console.ClearScreen();
    EXPECT_EQ(f.console.PollKey(), "a");
    EXPECT_EQ(f.console.PollKey(), "");  // after a key
    f.console.PrintText("x", Ending::None);
    EXPECT_EQ(f.console.PollKey(), "");  // after a change
    f.console.Locate(10, 10);
    EXPECT_EQ(f.console.PollKey(), "");  // the cursor moved
    ASSERT_EQ(f.backend.polls.size(), 4u);
    for (const SleepingBackend::Poll& poll : f.backend.polls) EXPECT_EQ(poll.wait, 0ms);
    EXPECT_EQ(f.console.PollKey(), "");  // nothing changed: this one waits
    EXPECT_GT(f.backend.polls.back().wait, 0ms);
}

// While the terminal shows its notice instead of the screen, the break key
// ends the program without a key wait no one could see.
class HiddenScreenBackend : public MemoryBackend {
public:
    bool screenVisible() const override { return visible; }
    bool visible = false;
};

TEST(IdleWait, TheBreakKeyEndsAtOnceWhileTheScreenCannotBeSeen) {
    TemporaryDirectory drive;
    HostConfig config;
    config.drives = "C=" + drive.path().string();
    config.currentDirectory = drive.path().string();
    for (const bool visible : {false, true}) {
        HiddenScreenBackend backend;
        backend.visible = visible;
        Console console(backend, config);
        backend.press(BreakKey);
        if (visible) backend.type("z");
        try {
            console.WaitForKey();
            ADD_FAILURE() << "no break";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status(), 130);
        }
        EXPECT_EQ(backend.row(1).substr(0, 7), "*Break*");
    }
}

}  // namespace
}  // namespace dos
