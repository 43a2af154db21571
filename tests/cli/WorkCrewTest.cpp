// The crew of threads the walks share: every task a run is given or its
// tasks give runs once and the run returns when all have; a task's failure
// reaches the caller after the running ones and drops the rest; threads come
// only for tasks that wait, at most one a core besides the caller's; and a
// thread lent to a pool serves runs again once its loop has returned; one
// that finds no descriptor free gives way to fewer threads, down to the
// caller. Each asserts what holds whatever the scheduling.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/schedule/WorkCrew.h"
#include "host/HostThreads.h"
#include "tests/cli/RunTarsen.h"

namespace tarsen::cli {
namespace {

using fixtures::SanitizerThreads;

// The threads tasks ran on.
class Threads {
public:
    void note() {
        const std::lock_guard lock(mutex_);
        ids_.insert(std::this_thread::get_id());
    }
    std::set<std::thread::id> ids() const {
        const std::lock_guard lock(mutex_);
        return ids_;
    }

private:
    mutable std::mutex mutex_;
    std::set<std::thread::id> ids_;
};

// Tasks that each wait until all of them have begun: they run at once, each
// on a thread of its own.
class Meeting {
public:
    explicit Meeting(int count) : count_(count) {}
    // Counts the calling thread in, and waits for the rest; true for the
    // last one in.
    bool join(Threads& threads) {
        threads.note();
        std::unique_lock lock(mutex_);
        const bool last = ++joined_ == count_;
        all_.notify_all();
        all_.wait(lock, [&] { return joined_ == count_; });
        return last;
    }

private:
    const int count_;
    std::mutex mutex_;
    std::condition_variable all_;
    int joined_ = 0;
};

// Task n gives tasks 2n+1 and 2n+2 below the count: a tree of them.
void giveTree(WorkCrew& crew, int n, int count, std::vector<std::atomic<int>>& runs, Threads& threads) {
    ++runs[static_cast<std::size_t>(n)];
    threads.note();
    std::vector<WorkCrew::Task> given;
    for (const int child : {2 * n + 1, 2 * n + 2})
        if (child < count)
            given.emplace_back([&crew, &runs, &threads, child, count] { giveTree(crew, child, count, runs, threads); });
    crew.add(std::move(given));
}

TEST(WorkCrew, RunsEveryTaskAndEveryTaskTheyGiveOnceThenReturns) {
    for (const unsigned cores : {1u, 4u, 15u}) {
        SCOPED_TRACE("cores " + std::to_string(cores));
        WorkCrew crew(cores);
        constexpr int Count = 5'000;
        for (int round = 0; round < 3; ++round) {  // the same crew, run after run
            std::vector<std::atomic<int>> runs(Count);
            Threads threads;
            crew.run({[&] { giveTree(crew, 0, Count, runs, threads); }});
            for (int n = 0; n < Count; ++n) ASSERT_EQ(runs[static_cast<std::size_t>(n)], 1) << "task " << n;
            EXPECT_LE(threads.ids().size(), cores);
            if (cores == 1) {
                EXPECT_EQ(threads.ids(), std::set{std::this_thread::get_id()});
            }
        }
    }
}

TEST(WorkCrew, AFailureReachesTheCallerAndDropsTheTasksNotBegun) {
    // Every task throws: a thread that has met a failure takes no task
    // more, so at most one a thread begins, whichever they are.
    for (const unsigned cores : {1u, 4u}) {
        SCOPED_TRACE("cores " + std::to_string(cores));
        WorkCrew crew(cores);
        std::atomic<unsigned> begun = 0;
        std::vector<WorkCrew::Task> tasks;
        for (int n = 0; n < 2'000; ++n)
            tasks.emplace_back([&begun, n] {
                ++begun;
                throw std::runtime_error("task " + std::to_string(n));
            });
        try {
            crew.run(std::move(tasks));
            FAIL() << "the failure went unnoticed";
        } catch (const std::runtime_error& failure) {
            EXPECT_TRUE(std::string_view(failure.what()).starts_with("task ")) << failure.what();
        }
        EXPECT_GE(begun, 1u);
        EXPECT_LE(begun, cores);
        // The crew goes on serving.
        std::atomic<int> after = 0;
        crew.run({[&] { ++after; }, [&] { ++after; }});
        EXPECT_EQ(after, 2);
    }
}

TEST(WorkCrew, AFailureReachesTheCallerOnlyOnceTheTasksRunningHaveEnded) {
    WorkCrew crew(2);
    Meeting meeting(2);
    Threads threads;
    std::atomic<bool> ended = false;
    try {
        crew.run({[&] {
                      meeting.join(threads);
                      throw std::runtime_error("failed");
                  },
                  [&] {
                      meeting.join(threads);
                      // Long enough for a caller let go too early to see it still running.
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                      ended = true;
                  }});
        FAIL() << "the failure went unnoticed";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "failed");
        EXPECT_TRUE(ended);
    }
}

// The threads of this process, as the host counts them.
std::size_t processThreads() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

TEST(WorkCrew, NeverMoreThreadsThanTasksThatWait) {
    // Two tasks that each wait until both have begun: the caller and one
    // thread more, however many cores.
    const std::size_t before = processThreads();
    WorkCrew crew(15);
    Meeting meeting(2);
    std::atomic<std::size_t> during = 0;
    Threads threads;
    const auto meet = [&] {
        if (meeting.join(threads)) during = processThreads();
    };
    crew.run({meet, meet});
    EXPECT_EQ(threads.ids().size(), 2u);
    EXPECT_GE(during, before + 1);
    EXPECT_LE(during, before + 1 + SanitizerThreads);
}

TEST(WorkCrew, AThreadLentToAPoolServesRunsAgainOnceItsLoopHasReturned) {
    WorkCrew crew(2);
    Threads ran;
    Meeting first(2);
    const auto meet = [&] { first.join(ran); };
    crew.run({meet, meet});
    ASSERT_EQ(ran.ids().size(), 2u);

    std::promise<std::thread::id> lentTo;
    ASSERT_TRUE(crew.lend([&] { lentTo.set_value(std::this_thread::get_id()); }));
    const std::thread::id lent = lentTo.get_future().get();
    EXPECT_NE(lent, std::this_thread::get_id());
    EXPECT_TRUE(ran.ids().contains(lent)) << "a thread was started for the loan while one was idle";

    // Loans and runs, one after the other: whether or not the last loop has
    // returned when the next run begins, the threads serve again and again,
    // and no more of them come than the crew's two cores have besides the caller.
    for (int round = 0; round < 50; ++round) {
        std::promise<void> looped;
        ASSERT_TRUE(crew.lend([&] {
            ran.note();
            looped.set_value();
        })) << "round " << round;
        looped.get_future().wait();
        Meeting again(2);
        const auto meetAgain = [&] { again.join(ran); };
        crew.run({meetAgain, meetAgain});
    }
    EXPECT_LE(ran.ids().size(), 3u);
}

TEST(WorkCrew, ATaskThatFindsNoDescriptorFreeRunsAgainOnFewerThreadsDownToTheCaller) {
    // Every open fails on every thread that gives way: each task ends once,
    // on the calling thread, and the crew keeps a thread fewer for each
    // that gave way.
    WorkCrew crew(4);
    constexpr int Count = 2'000;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::atomic<int>> ended(Count);
    std::atomic<int> tried = 0, endedElsewhere = 0;
    std::vector<WorkCrew::Task> tasks;
    for (int n = 0; n < Count; ++n)
        tasks.emplace_back([&, n] {
            ++tried;
            dos::giveWayWhenNoDescriptor(EMFILE);  // an open of the host's that failed so
            if (std::this_thread::get_id() != caller) ++endedElsewhere;
            ++ended[static_cast<std::size_t>(n)];
        });
    crew.run(std::move(tasks));
    for (int n = 0; n < Count; ++n) ASSERT_EQ(ended[static_cast<std::size_t>(n)], 1) << "task " << n;
    EXPECT_EQ(endedElsewhere, 0);
    if (tried > Count) {
        EXPECT_LT(crew.threads(), 4u);
    }
    // It goes on serving, with the threads it has left.
    std::atomic<int> after = 0;
    crew.run({[&] { ++after; }, [&] { ++after; }});
    EXPECT_EQ(after, 2);
}

TEST(WorkCrew, ALoanThatFindsNoDescriptorFreeLetsItsThreadGo) {
    WorkCrew crew(3);
    ASSERT_TRUE(crew.lend([] { dos::giveWayWhenNoDescriptor(ENFILE); }));
    while (crew.threads() == 3) std::this_thread::yield();
    EXPECT_EQ(crew.threads(), 2u);
    // Two threads now: one for a loan, then none more.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    EXPECT_TRUE(crew.lend([released] { released.wait(); }));
    EXPECT_TRUE(crew.lend([released] { released.wait(); }));
    EXPECT_FALSE(crew.lend([] {}));
    release.set_value();
    // Down to the calling thread, it lends none.
    WorkCrew two(2);
    ASSERT_TRUE(two.lend([] { dos::giveWayWhenNoDescriptor(EMFILE); }));
    while (two.threads() == 2) std::this_thread::yield();
    EXPECT_FALSE(two.lend([] {}));
    std::atomic<int> ran = 0;
    two.run({[&] { ++ran; }, [&] { ++ran; }});
    EXPECT_EQ(ran, 2);
}

TEST(WorkCrew, ALoopLentThatThrowsIsTheFailureOfARunNotTheProgramsEnd) {
    WorkCrew crew(2);
    ASSERT_TRUE(crew.lend([] { throw std::runtime_error("lent"); }));
    // Each run until the loop has thrown goes well; the next throws it.
    for (;;) {
        try {
            crew.run({[] {}});
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "lent");
            break;
        }
        std::this_thread::yield();
    }
    std::atomic<int> after = 0;
    crew.run({[&] { ++after; }, [&] { ++after; }});
    EXPECT_EQ(after, 2);
}

TEST(WorkCrew, LendsNoMoreThreadsThanItsCores) {
    WorkCrew crew(2);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running = 0;
    const auto hold = [&] {
        ++running;
        released.wait();
        --running;
    };
    EXPECT_TRUE(crew.lend(hold));
    EXPECT_TRUE(crew.lend(hold));
    EXPECT_FALSE(crew.lend(hold));
    while (running < 2) std::this_thread::yield();
    release.set_value();
    while (running > 0) std::this_thread::yield();
    // Both are free again: a run has them.
    std::atomic<int> ran = 0;
    crew.run({[&] { ++ran; }, [&] { ++ran; }, [&] { ++ran; }});
    EXPECT_EQ(ran, 3);
}

}  // namespace
}  // namespace tarsen::cli
