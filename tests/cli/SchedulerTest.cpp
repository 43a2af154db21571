// The scheduler the walks share: every task a run is given or its tasks
// give runs once and the run returns when all have; a task's failure
// reaches the caller after the running ones and drops the rest, and what is
// added after it is refused; threads come only for tasks that wait, at most
// one a core besides the caller's; a run's tasks are taken before the jobs
// that wait; one that finds no descriptor free gives way to fewer threads,
// down to the caller. Each asserts what holds whatever the scheduling.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/schedule/OrderedJobs.h"
#include "cli/schedule/Scheduler.h"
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
void giveTree(Scheduler& scheduler, int n, int count, std::vector<std::atomic<int>>& runs, Threads& threads) {
    ++runs[static_cast<std::size_t>(n)];
    threads.note();
    std::vector<Scheduler::Task> given;
    for (const int child : {2 * n + 1, 2 * n + 2})
        if (child < count)
            given.emplace_back([&scheduler, &runs, &threads, child, count] { giveTree(scheduler, child, count, runs, threads); });
    scheduler.add(std::move(given));
}

TEST(Scheduler, RunsEveryTaskAndEveryTaskTheyGiveOnceThenReturns) {
    for (const unsigned cores : {1u, 4u, 15u}) {
        SCOPED_TRACE("cores " + std::to_string(cores));
        Scheduler scheduler(cores);
        constexpr int Count = 5'000;
        for (int round = 0; round < 3; ++round) {  // the same scheduler, run after run
            std::vector<std::atomic<int>> runs(Count);
            Threads threads;
            scheduler.run({[&] { giveTree(scheduler, 0, Count, runs, threads); }});
            for (int n = 0; n < Count; ++n) ASSERT_EQ(runs[static_cast<std::size_t>(n)], 1) << "task " << n;
            EXPECT_LE(threads.ids().size(), cores);
            if (cores == 1) {
                EXPECT_EQ(threads.ids(), std::set{std::this_thread::get_id()});
            }
        }
    }
}

TEST(Scheduler, AFailureReachesTheCallerAndDropsTheTasksNotBegun) {
    // Every task throws: a thread that has met a failure takes no task
    // more, so at most one a thread begins, whichever they are.
    for (const unsigned cores : {1u, 4u}) {
        SCOPED_TRACE("cores " + std::to_string(cores));
        Scheduler scheduler(cores);
        std::atomic<unsigned> begun = 0;
        std::vector<Scheduler::Task> tasks;
        for (int n = 0; n < 2'000; ++n)
            tasks.emplace_back([&begun, n] {
                ++begun;
                throw std::runtime_error("task " + std::to_string(n));
            });
        try {
            scheduler.run(std::move(tasks));
            FAIL() << "the failure went unnoticed";
        } catch (const std::runtime_error& failure) {
            EXPECT_TRUE(std::string_view(failure.what()).starts_with("task ")) << failure.what();
        }
        EXPECT_GE(begun, 1u);
        EXPECT_LE(begun, cores);
        // The scheduler goes on serving.
        std::atomic<int> after = 0;
        scheduler.run({[&] { ++after; }, [&] { ++after; }});
        EXPECT_EQ(after, 2);
    }
}

TEST(Scheduler, AFailureReachesTheCallerOnlyOnceTheTasksRunningHaveEnded) {
    Scheduler scheduler(2);
    Meeting meeting(2);
    Threads threads;
    std::atomic<bool> ended = false;
    try {
        scheduler.run({[&] {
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

TEST(Scheduler, NeverMoreThreadsThanTasksThatWait) {
    // Two tasks that each wait until both have begun: the caller and one
    // thread more, however many cores.
    const std::size_t before = processThreads();
    Scheduler scheduler(15);
    Meeting meeting(2);
    std::atomic<std::size_t> during = 0;
    Threads threads;
    const auto meet = [&] {
        if (meeting.join(threads)) during = processThreads();
    };
    scheduler.run({meet, meet});
    EXPECT_EQ(threads.ids().size(), 2u);
    EXPECT_GE(during, before + 1);
    EXPECT_LE(during, before + 1 + SanitizerThreads);
}

TEST(Scheduler, ATaskThatFindsNoDescriptorFreeRunsAgainOnFewerThreadsDownToTheCaller) {
    // Every open fails on every thread that gives way: each task ends once,
    // on the calling thread, and the scheduler keeps a thread fewer for each
    // that gave way.
    Scheduler scheduler(4);
    constexpr int Count = 2'000;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::atomic<int>> ended(Count);
    std::atomic<int> tried = 0, endedElsewhere = 0;
    std::vector<Scheduler::Task> tasks;
    for (int n = 0; n < Count; ++n)
        tasks.emplace_back([&, n] {
            ++tried;
            dos::giveWayWhenNoDescriptor(EMFILE);  // an open of the host's that failed so
            if (std::this_thread::get_id() != caller) ++endedElsewhere;
            ++ended[static_cast<std::size_t>(n)];
        });
    scheduler.run(std::move(tasks));
    for (int n = 0; n < Count; ++n) ASSERT_EQ(ended[static_cast<std::size_t>(n)], 1) << "task " << n;
    EXPECT_EQ(endedElsewhere, 0);
    if (tried > Count) {
        EXPECT_LT(scheduler.threads(), 4u);
    }
    // It goes on serving, with the threads it has left.
    std::atomic<int> after = 0;
    scheduler.run({[&] { ++after; }, [&] { ++after; }});
    EXPECT_EQ(after, 2);
}

TEST(Scheduler, AddAfterAFailureIsRefused) {
    // Task a gives b, which fails, and c; a waits until c is dropped for b's
    // failure (c's destruction, not having run, opens the gate), then adds d.
    Scheduler scheduler(2);  // the calling thread and one thread more
    std::promise<void> dropped;
    std::atomic<bool> cRan = false, dRan = false, refused = false;
    struct OnDrop {
        OnDrop(std::promise<void>& dropped, std::atomic<bool>& ran) : dropped_(dropped), ran_(ran) {}
        OnDrop(const OnDrop&) = delete;
        ~OnDrop() {
            if (!ran_) dropped_.set_value();
        }
        std::promise<void>& dropped_;
        std::atomic<bool>& ran_;
    };
    try {
        scheduler.run({[&] {
            auto onDrop = std::make_shared<OnDrop>(dropped, cRan);
            ASSERT_TRUE(scheduler.add({[] { throw std::runtime_error("b"); }, [onDrop, &cRan] { cRan = true; }}));
            onDrop.reset();
            dropped.get_future().wait();
            refused = !scheduler.add({[&] { dRan = true; }});
        }});
        FAIL() << "the failure went unnoticed";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "b");
    }
    EXPECT_FALSE(cRan);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(dRan);
}

TEST(Scheduler, NoMemoryInATaskOnAThreadOfTheSchedulerReachesTheCaller) {
    // Two tasks that meet: one of them runs elsewhere, and throws there.
    Scheduler scheduler(4);
    const std::thread::id caller = std::this_thread::get_id();
    Meeting meeting(2);
    Threads threads;
    const auto task = [&] {
        meeting.join(threads);
        if (std::this_thread::get_id() != caller) throw std::bad_alloc();
    };
    EXPECT_THROW(scheduler.run({task, task}), std::bad_alloc);
}

TEST(Scheduler, ALaterRunGetsTheThreadsThatJobsNoLongerUse) {
    // Two threads, each holding a job (0 and 1) at a gate, more jobs
    // waiting behind them. The run's first task, on the calling thread,
    // opens job 0's gate and waits until the run's second task has begun:
    // the thread that ended job 0 takes it before any job that waits.
    using Jobs = OrderedJobs<int, int>;
    Scheduler scheduler(3);
    std::promise<void> open0, open1;
    const std::shared_future<void> job0 = open0.get_future().share(), job1 = open1.get_future().share();
    std::latch holding(2);
    std::atomic<int> begun = 0;
    Jobs jobs(
        [&](int& job, Findings<int, int>&) {
            ++begun;
            if (job > 1) return;
            holding.count_down();
            (job == 0 ? job0 : job1).wait();
        },
        [](const int&, std::vector<int>&) {}, [] { return true; }, scheduler);
    jobs.add(0, true);
    jobs.add(1, true);
    for (int job = 2; job < static_cast<int>(Jobs::AddMost); ++job) jobs.add(job);  // a batch: given to the threads
    holding.wait();
    std::promise<void> secondBegun;
    int begunAtSecond = -1;
    std::thread::id secondOn;
    scheduler.run({[&] {
                       open0.set_value();
                       secondBegun.get_future().wait();
                   },
                   [&] {
                       begunAtSecond = begun;
                       secondOn = std::this_thread::get_id();
                       secondBegun.set_value();
                   }});
    EXPECT_NE(secondOn, std::this_thread::get_id());
    EXPECT_EQ(begunAtSecond, 2) << "jobs that waited were taken before the run's task";
    open1.set_value();
    jobs.finish();
}

}  // namespace
}  // namespace tarsen::cli
