// The pool of the walks, in process: whatever order the jobs end in, their
// findings are shown in the order the jobs were given, one showing at a
// time; long jobs hand theirs on in batches and wait their turn; a job that
// finds no descriptor free runs again, on fewer threads, down to the calling
// one; a failure reaches the calling thread; a sending that fails stops
// the pool; with one thread everything runs on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <new>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/schedule/OrderedJobs.h"
#include "host/HostThreads.h"

namespace tarsen::cli {
namespace {

struct Job {
    int number;
    int findings;   // how many it finds
    int pauseUs;    // how long it takes before each batch
    bool shown = false;  // shown with nothing to run
    bool gaveWay = false;  // a run of it has given way
};

struct Found {
    int job;
    int index;
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << found.job << "." << found.index;
}

// Runs the jobs and returns what was shown, in the order shown, with a
// check that no two showings overlapped and the largest count of findings
// handed on and not yet shown.
struct Shown {
    std::vector<Found> shown;
    std::vector<int> placesShown;  // jobs with nothing to run, as shown
    int showingsAtOnce = 0;
    std::thread::id showingThread;
    bool shownOnCallingThreadOnly = true;
};

// Where a job run on a thread of the pool finds no descriptor free, halfway
// through its findings, as an open of the host's would tell it there.
enum class GivingWay {
    Never,
    Once,    // on its first run
    Always,  // on every run but the calling thread's
};

Shown runJobs(const std::vector<Job>& jobs, unsigned threads, GivingWay givingWay = GivingWay::Never) {
    Shown run;
    std::atomic<int> showing = 0;
    const std::thread::id caller = std::this_thread::get_id();
    Scheduler scheduler(threads);
    OrderedJobs<Job, Found> pool(
        [&](Job& job, Findings<Job, Found>& findings) {
            const auto maybeGiveWay = [&] {
                if (givingWay == GivingWay::Never || std::this_thread::get_id() == caller) return;
                if (givingWay == GivingWay::Once && std::exchange(job.gaveWay, true)) return;
                throw dos::NoDescriptorFree();
            };
            if (job.findings == 0) maybeGiveWay();
            for (int i = 0; i < job.findings; ++i) {
                if (i == job.findings / 2) maybeGiveWay();
                if (job.pauseUs > 0 && i % 1'000 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(job.pauseUs));
                findings.add(Found{job.number, i});
            }
        },
        [&](const Job& job, std::vector<Found>& found) {
            run.showingsAtOnce = std::max(run.showingsAtOnce, ++showing);
            if (std::this_thread::get_id() != caller) run.shownOnCallingThreadOnly = false;
            if (job.shown) run.placesShown.push_back(job.number);
            run.shown.insert(run.shown.end(), found.begin(), found.end());
            --showing;
        },
        [] { return true; }, scheduler);
    for (const Job& job : jobs) {
        if (job.shown)
            pool.addShown(job);
        else
            pool.add(job);
    }
    pool.finish();
    return run;
}

// Jobs of every kind in random order: quick and slow, none found, more than
// a batch and more than may be held, places with nothing to run.
std::vector<Job> mixedJobs(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::vector<Job> jobs;
    for (int number = 0; number < count; ++number) {
        const int kind = static_cast<int>(random() % 50);
        Job job{number, static_cast<int>(random() % 4), static_cast<int>(random() % 3) * 50};
        if (kind == 0) job.findings = 10'000;  // beyond what may be held unshown
        if (kind > 0 && kind < 5) job.findings = 300;  // a few batches
        if (kind == 5) job.shown = true;
        jobs.push_back(job);
    }
    return jobs;
}

std::vector<Found> inOrder(const std::vector<Job>& jobs) {
    std::vector<Found> expected;
    for (const Job& job : jobs)
        if (!job.shown)
            for (int i = 0; i < job.findings; ++i) expected.push_back(Found{job.number, i});
    return expected;
}

TEST(OrderedJobs, ShowsFindingsInTheOrderTheJobsWereGivenWhateverOrderTheyEndIn) {
    for (const unsigned threads : {2u, 4u, 16u}) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", seed " + std::to_string(seed));
            const std::vector<Job> jobs = mixedJobs(seed, 3'000);
            const Shown run = runJobs(jobs, threads);
            EXPECT_EQ(run.shown, inOrder(jobs));
            std::vector<int> places;
            for (const Job& job : jobs)
                if (job.shown) places.push_back(job.number);
            EXPECT_EQ(run.placesShown, places);
            EXPECT_EQ(run.showingsAtOnce, 1);
        }
    }
}

TEST(OrderedJobs, AJobThatFindsNoDescriptorFreeRunsAgainWhatItHandedOnShownOnce) {
    // Once each, or on every thread of the pool, so that the calling thread
    // ends up running what is left: the same findings in the same order.
    for (const GivingWay givingWay : {GivingWay::Once, GivingWay::Always}) {
        for (const unsigned threads : {2u, 4u, 16u}) {
            SCOPED_TRACE("threads " + std::to_string(threads) +
                         (givingWay == GivingWay::Once ? ", each job once" : ", every time"));
            const std::vector<Job> jobs = mixedJobs(threads, 3'000);
            const Shown run = runJobs(jobs, threads, givingWay);
            EXPECT_EQ(run.shown, inOrder(jobs));
            EXPECT_EQ(run.showingsAtOnce, 1);
        }
    }
}

TEST(OrderedJobs, WithOneThreadEverythingRunsAndIsShownOnTheCallingThread) {
    const std::vector<Job> jobs = mixedJobs(7, 500);
    const Shown run = runJobs(jobs, 1);
    EXPECT_EQ(run.shown, inOrder(jobs));
    EXPECT_TRUE(run.shownOnCallingThreadOnly);
}

TEST(OrderedJobs, WhatAJobThrowsReachesTheCallingThreadAfterTheJobsBeforeIt) {
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        std::vector<int> shown;
        Scheduler scheduler(threads);
        OrderedJobs<int, int> pool(
            [](int& job, Findings<int, int>& findings) {
                if (job == 50) throw std::runtime_error("job 50");
                findings.add(job);
            },
            [&](const int&, std::vector<int>& found) { shown.insert(shown.end(), found.begin(), found.end()); }, [] { return true; },
            scheduler);
        try {
            for (int job = 0; job < 200; ++job) pool.add(job);
            pool.finish();
            FAIL() << "the failure went unnoticed";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "job 50");
        }
        ASSERT_GE(shown.size(), 50u);
        for (int job = 0; job < 50; ++job) EXPECT_EQ(shown[static_cast<std::size_t>(job)], job);
    }
}

TEST(OrderedJobs, AShowingThatCannotBeSentOnStopsThePoolAtOnce) {
    // The first sending fails (a reader gone): each thread ends after the
    // job it is running, and the calling thread is told.
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        std::atomic<bool> stopped = false;
        std::atomic<int> begunAfter = 0;
        Scheduler scheduler(threads);
        OrderedJobs<int, int> pool(
            [&](int& job, Findings<int, int>& findings) {
                if (stopped) ++begunAfter;
                findings.add(job);
            },
            [](const int&, std::vector<int>&) {},
            [&] {
                stopped = true;
                return false;
            },
            scheduler);
        try {
            for (int job = 0; job < 20'000; ++job) pool.add(job);
            pool.finish();
            FAIL() << "the stop went unnoticed";
        } catch (const OrderedJobs<int, int>::Stopped&) {
        }
        EXPECT_TRUE(stopped);
        // A thread that began a job as the stop came may begin one more before it sees it.
        EXPECT_LE(begunAfter, threads == 1 ? 0 : 2 * static_cast<int>(threads - 1));
    }
}

TEST(OrderedJobs, AfterEachRunOfShowingWhatWasShownIsSentOn) {
    // A job that has not ended holds back the ones after it: what came
    // before is sent on meanwhile.
    std::atomic<bool> release = false;
    std::atomic<int> sent = 0;
    std::vector<int> shown, shownAtFirstSending;
    bool releasedAtFirstSending = true;
    Scheduler scheduler(4);
    OrderedJobs<int, int> pool(
        [&](int& job, Findings<int, int>& findings) {
            if (job == 3)
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            findings.add(job);
        },
        [&](const int&, std::vector<int>& found) { shown.insert(shown.end(), found.begin(), found.end()); },
        [&] {
            if (sent == 0) {
                shownAtFirstSending = shown;
                releasedAtFirstSending = release;
            }
            ++sent;
            return true;
        },
        scheduler);
    for (int job = 0; job < 6; ++job) pool.add(job);
    std::thread releaser([&] {
        while (sent == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        release = true;
    });
    pool.finish();
    releaser.join();
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(releasedAtFirstSending);
    EXPECT_FALSE(shownAtFirstSending.empty());
    EXPECT_LE(shownAtFirstSending.size(), 3u);
}

TEST(OrderedJobs, NoMoreThanTheWindowOfJobsIsGivenAheadOfTheOneShownNext) {
    // Down to the calling thread (a thread gave way), the jobs run only
    // while it waits: the first runs once the window is full, not sooner
    // and not at the end.
    using Jobs = OrderedJobs<int, int>;
    Scheduler scheduler(2);
    std::atomic<int> returned = 0;
    int returnedAtFirst = -1;
    Jobs jobs(
        [&](int&, Findings<int, int>&) {
            if (returnedAtFirst < 0) returnedAtFirst = returned;
        },
        [](const int&, std::vector<int>&) {}, [] { return true; }, scheduler);
    std::promise<void> triedElsewhere;
    std::atomic<bool> tried = false;
    scheduler.run({[&] { triedElsewhere.get_future().wait(); },
                   [&] {
                       if (!tried.exchange(true)) triedElsewhere.set_value();
                       dos::giveWayWhenNoDescriptor(EMFILE);  // on a thread of the scheduler's
                   }});
    ASSERT_EQ(scheduler.threads(), 1u);
    for (int job = 0; job < 3 * static_cast<int>(Jobs::Window); ++job) {
        jobs.add(job);
        ++returned;
    }
    jobs.finish();
    EXPECT_EQ(returnedAtFirst, static_cast<int>(Jobs::Window + Jobs::AddMost) - 1);
}

TEST(OrderedJobs, AJobAheadOfTheOrderStopsOnceItsFindingsHeldReachTheBound) {
    // Job 0, the one shown next, gives way once (a descriptor short), which
    // makes a job that would wait its turn give way too, and then waits at
    // its gate: job 1 hands its findings on until HeldMost are held, and
    // then, rather than run on, gives way, which opens the gate.
    using Jobs = OrderedJobs<int, int>;
    Scheduler scheduler(4);  // three threads besides the calling one: two once one gave way
    std::promise<void> open;
    const std::shared_future<void> opened = open.get_future().share();
    std::atomic<int> runsOf0 = 0, runsOf1 = 0;
    std::atomic<long> addedWhenStopped = -1;
    std::vector<int> shown;
    Jobs jobs(
        [&](int& job, Findings<int, int>& findings) {
            if (job == 0) {
                if (runsOf0++ == 0) dos::giveWayWhenNoDescriptor(EMFILE);
                return opened.wait();
            }
            const bool first = runsOf1++ == 0;
            long added = 0;
            try {
                for (int i = 0; i < 2 * static_cast<int>(Jobs::HeldMost); ++i, ++added) findings.add(i);
            } catch (const dos::NoDescriptorFree&) {
                if (first) {
                    addedWhenStopped = added;
                    open.set_value();
                }
                throw;
            }
            if (first) open.set_value();  // run on past the bound: the gate opens all the same
        },
        [&](const int&, std::vector<int>& found) { shown.insert(shown.end(), found.begin(), found.end()); },
        [] { return true; }, scheduler);
    jobs.add(0, true);
    jobs.add(1, true);
    jobs.finish();
    // It stopped in the batch that brought the findings held to the bound.
    EXPECT_EQ(addedWhenStopped, static_cast<long>(Jobs::HeldMost) - 1);
    std::vector<int> expected(2 * Jobs::HeldMost);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
    EXPECT_EQ(shown, expected);
}

TEST(OrderedJobs, AJobThatMayWaitRunsAloneAndHoldsBackNoJobAfterIt) {
    // Job 0 may wait: it waits until job 1 has run, as a FIFO waits for a
    // writer. Taken in a run with the jobs after it, it would wait for ever.
    for (const unsigned threads : {3u, 8u}) {  // two threads or more besides the calling one
        SCOPED_TRACE("threads " + std::to_string(threads));
        Scheduler scheduler(threads);
        std::promise<void> ran1;
        const std::shared_future<void> written = ran1.get_future().share();
        std::vector<int> shown;
        OrderedJobs<int, int> jobs(
            [&](int& job, Findings<int, int>& findings) {
                if (job == 0) written.wait();
                if (job == 1) ran1.set_value();
                findings.add(job);
            },
            [&](const int&, std::vector<int>& found) { shown.insert(shown.end(), found.begin(), found.end()); },
            [] { return true; }, scheduler);
        jobs.add(0, true);
        for (int job = 1; job < 100; ++job) jobs.add(job);
        jobs.finish();
        ASSERT_EQ(shown.size(), 100u);
        for (int job = 0; job < 100; ++job) EXPECT_EQ(shown[static_cast<std::size_t>(job)], job);
    }
}

TEST(OrderedJobs, NoMemoryWhileShowingOnAThreadOfTheSchedulerReachesTheCallingThread) {
    Scheduler scheduler(8);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> thrown = false;
    OrderedJobs<int, int> jobs(
        [](int& job, Findings<int, int>& findings) { findings.add(job); },
        [&](const int&, std::vector<int>&) {
            if (std::this_thread::get_id() != caller) {
                thrown = true;
                throw std::bad_alloc();
            }
        },
        [] { return true; }, scheduler);
    EXPECT_THROW(
        {
            for (int job = 0; job < 2'000; ++job) jobs.add(job);
            jobs.finish();
        },
        std::bad_alloc);
    EXPECT_TRUE(thrown);
}

}  // namespace
}  // namespace tarsen::cli
