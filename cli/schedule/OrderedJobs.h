#pragma once
// Jobs run on the threads of a Scheduler, what each finds shown in the order
// the jobs were given: a job's findings as they come, once every job before
// it has been shown, so that what is shown is final and is sent on at once.
//
// Each job is one entry of the scheduler's, taken by whichever thread is
// free; with one core the jobs run on the calling thread, one after the
// other, as a single reader would run them. Whichever thread ends the job
// shown next shows what has become final, one thread at a time, so that the
// calling thread goes on giving jobs. Memory stays flat: at most Window jobs
// are given ahead of the one shown, and a job that runs ahead of the order
// (or of the showing) waits its turn once HeldMost findings are held
// unshown. A failure, or a showing that can no longer be sent on, stops the
// jobs: each thread ends after the job it is running, and the calling
// thread throws it.
//
// A job that finds no file descriptor free on a thread of the scheduler
// gives way: it runs again later, from its start, what it handed on before
// not handed on twice, on one thread fewer. From then on a job that would
// wait its turn gives way too, rather than wait with its files open; once
// no thread of the scheduler is left, the calling thread runs what waits,
// as one thread alone would.

#include <atomic>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include "cli/schedule/Scheduler.h"
#include "host/HostThreads.h"

namespace tarsen::cli {

// What one job hands on, from the thread that runs it.
template <class Job, class Found>
class Findings {
public:
    Findings(const Findings&) = delete;
    Findings& operator=(const Findings&) = delete;

    void add(Found found) {
        // What an earlier run of the job handed on before it gave way.
        if (skip_ > 0) {
            --skip_;
            return;
        }
        batch_.push_back(std::move(found));
        if (batch_.size() == BatchSize) jobs_.handOn(*this);
    }

private:
    friend class OrderedJobs<Job, Found>;
    using Place = typename OrderedJobs<Job, Found>::Place;
    // A long job's findings go on in batches, a lock taken per batch.
    static constexpr std::size_t BatchSize = 128;

    Findings(OrderedJobs<Job, Found>& jobs, Place& place) : jobs_(jobs), place_(place), skip_(place.handedOn) {}

    OrderedJobs<Job, Found>& jobs_;
    Place& place_;
    std::size_t skip_;  // findings not to hand on again
    std::vector<Found> batch_;
};

template <class Job, class Found>
class OrderedJobs {
public:
    // run(Job&, Findings&) runs a job on a thread of the scheduler (what it
    // keeps in the job is the showing's to see). show(const Job&,
    // std::vector<Found>&) shows a job's findings: once when it has ended
    // (with none, or those not yet shown), and before that for each batch
    // of a long job's. shown() follows a run of showing (the time to send
    // it on), and is false once what is shown can no longer be sent: the
    // jobs stop at once (Stopped). Both on one thread at a time, each after
    // the one before, in the order the jobs were given.
    using Run = std::function<void(Job&, Findings<Job, Found>&)>;
    using Show = std::function<void(const Job&, std::vector<Found>&)>;
    using Shown = std::function<bool()>;

    // Thrown to the calling thread once shown() was false.
    struct Stopped {};

    static constexpr std::size_t Window = 4096;
    static constexpr std::size_t HeldMost = 4096;
    // The calling thread gives jobs in batches of this many, one lock each.
    static constexpr std::size_t AddMost = 256;

    OrderedJobs(Run run, Show show, Shown shown, Scheduler& scheduler)
        : run_(std::move(run)),
          show_(std::move(show)),
          shown_(std::move(shown)),
          scheduler_(scheduler),
          alone_(scheduler.threads() <= 1) {
        const std::lock_guard lock(scheduler_.mutex_);
        scheduler_.begin(work_);
    }
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;
    // Left early (the calling thread threw): nothing more is shown, and each
    // thread ends after its job. Returns once every job begun has ended.
    ~OrderedJobs() {
        std::unique_lock lock(scheduler_.mutex_);
        stopping_ = true;
        scheduler_.drop(work_);
        scheduler_.changed();  // the jobs waiting their turn go on
        while (work_.running > 0) {
            ++scheduler_.waiting_;
            scheduler_.changed_.wait(lock);
            --scheduler_.waiting_;
        }
        scheduler_.end(work_);
    }

    // A job, shown after every job given before it; waits while Window are
    // given and not yet shown. Throws what a job or a showing threw. A job
    // that may wait for something outside (a FIFO's writer) ends the run of
    // jobs its thread takes: those after it run on other threads.
    void add(Job job, bool mayWait = false) { give(std::move(job), mayWait ? Runs::Alone : Runs::InARun); }
    // A place in the order with nothing to run: shown with no findings.
    void addShown(Job job) { give(std::move(job), Runs::Not); }
    // Waits until every job given has been shown. Throws what a job or a
    // showing threw.
    void finish() {
        if (!adding_.empty()) publish();
        std::unique_lock lock(scheduler_.mutex_);
        waitDownTo(lock, 0);
        rethrowFailure();
    }

private:
    friend class Findings<Job, Found>;

    enum class Runs { InARun, Alone, Not };

    struct Place {
        Place(Job given, Runs howRun) : job(std::move(given)), runs(howRun), done(howRun == Runs::Not) {}

        Job job;
        const Runs runs;
        std::size_t number = 0;    // in the order
        std::vector<Found> found;  // handed on, not yet shown
        std::size_t handedOn = 0;  // findings its job handed on before it ended (or gave way)
        // Set by its job's thread before done, without the lock:
        std::vector<Found> last;             // what it found last
        std::exception_ptr failure;          // what it threw
        std::atomic<bool> done;
    };

    void give(Job job, Runs runs) {
        if (alone_) return runHere(job, runs);
        adding_.push_back(Given{std::move(job), runs});
        if (adding_.size() == AddMost) publish();
    }

    // The jobs given since the last time, under one lock; once Window are
    // given and not shown, the calling thread waits until half are.
    void publish() {
        std::unique_lock lock(scheduler_.mutex_);
        if (places_.size() + adding_.size() > Window) waitDownTo(lock, Window / 2);
        rethrowFailure();
        for (Given& given : adding_) {
            Place& place = places_.emplace_back(std::move(given.job), given.runs);
            place.number = given_++;
            if (!place.done) scheduler_.give(work_, [this, &place] { runJob(place); }, place.runs == Runs::Alone);
        }
        adding_.clear();
        scheduler_.wake();
        scheduler_.startWanted(lock);
        showFinal(lock);  // a place with nothing to run may be next
    }

    void runHere(Job& job, Runs runs) {
        std::vector<Found> found;
        if (runs != Runs::Not) {
            Place place(std::move(job), runs);
            Findings<Job, Found> findings(*this, place);
            run_(place.job, findings);
            show_(place.job, findings.batch_);
        } else {
            show_(job, found);
        }
        if (!shown_()) throw Stopped();
    }

    // Under the lock, on the calling thread: until at most most places are
    // left, and none is being shown.
    void waitDownTo(std::unique_lock<std::mutex>& lock, std::size_t most) {
        callerMost_ = most;
        scheduler_.serveUntil(lock, work_,
                              [&] { return failed() || (places_.size() <= most && (most > 0 || !showing_)); });
    }

    // Under the lock: wakes the calling thread once what it waits for is
    // near, and the jobs waiting their turn.
    void showingChanged() {
        if (turnWaiting_ > 0 || places_.size() <= callerMost_) scheduler_.changed();
    }

    // An entry of the scheduler's: runs a job and hands back what it found,
    // without the lock unless it is the one shown next.
    void runJob(Place& place) {
        Findings<Job, Found> findings(*this, place);
        try {
            run_(place.job, findings);
        } catch (const dos::NoDescriptorFree&) {
            throw;  // it runs again
        } catch (...) {
            place.failure = std::current_exception();
        }
        if (!findings.batch_.empty()) held_ += findings.batch_.size();  // most jobs find nothing
        place.last = std::move(findings.batch_);
        // Once done, the place is the showing's, which may remove it. The
        // thread showing, having moved first_ on, looks at the next place's
        // done again: one of the two sees the other.
        const std::size_t number = place.number;
        place.done = true;
        if (number != first_) return;
        std::unique_lock lock(scheduler_.mutex_);
        showFinal(lock);
    }

    // From a job's thread: a batch of a job that has not ended.
    void handOn(Findings<Job, Found>& findings) {
        if (alone_) {
            show_(findings.place_.job, findings.batch_);
            findings.batch_.clear();
            return;
        }
        std::unique_lock lock(scheduler_.mutex_);
        if (stopping_) {
            findings.batch_.clear();
            return;
        }
        Place& place = findings.place_;
        place.handedOn += findings.batch_.size();
        handOnBatch(place, findings.batch_);
        showFinal(lock);
        // A job ahead of the order, or faster than the showing, waits once
        // much is held; nothing is held back once the jobs stop.
        const auto mayGoOn = [&] {
            return stopping_ || failed() ||
                   (place.found.size() < HeldMost && (place.number == first_ || held_ < HeldMost));
        };
        while (!mayGoOn()) {
            // While threads give way, a job does not wait with its files open.
            if (scheduler_.gaveWay_) throw dos::NoDescriptorFree();
            ++turnWaiting_;
            ++scheduler_.waiting_;
            scheduler_.changed_.wait(lock);
            --scheduler_.waiting_;
            --turnWaiting_;
        }
    }

    // Under the lock: a batch handed on, held until it is shown.
    void handOnBatch(Place& place, std::vector<Found>& found) {
        held_ += found.size();
        append(place, found);
    }

    static void append(Place& place, std::vector<Found>& found) {
        if (place.found.empty())
            place.found = std::move(found);
        else
            place.found.insert(place.found.end(), std::make_move_iterator(found.begin()),
                               std::make_move_iterator(found.end()));
        found.clear();
    }

    // Under the lock, on any thread: shows what is final, unless another
    // thread is showing (it shows this too) or the jobs have stopped.
    void showFinal(std::unique_lock<std::mutex>& lock) {
        if (showing_ || failed() || stopping_) return;
        showing_ = true;
        std::exception_ptr failure;
        try {
            showRuns(lock);
        } catch (...) {
            work_.stopped = true;  // at once, before the lock
            failure = std::current_exception();  // what a job or a showing threw, or no memory
        }
        if (!lock.owns_lock()) lock.lock();
        showing_ = false;
        if (failure) {
            failure_ = failure;
            scheduler_.fail(work_, failure);
        }
        showingChanged();
    }

    // Under the lock: the places done from the front on. The place after
    // them is then the one shown next (first_), and is looked at again: its
    // job, done meanwhile, may have seen first_ before it was moved on.
    void collectFinal(std::vector<Place*>& final) {
        std::size_t at = 0, shown = 0;
        for (;;) {
            for (; at < places_.size() && places_[at].done; ++at) {
                Place& place = places_[at];
                append(place, place.last);  // held since its job ended
                shown += place.found.size();
                final.push_back(&place);
            }
            const std::size_t next = at < places_.size() ? places_[at].number : given_;
            if (first_.load(std::memory_order_relaxed) != next) first_ = next;
            if (at == places_.size() || !places_[at].done) break;
        }
        held_ -= shown;
    }

    // Runs of showing until nothing more is final.
    void showRuns(std::unique_lock<std::mutex>& lock) {
        // The places shown: only the thread showing removes one, once shown.
        std::vector<Place*> final;
        for (;;) {
            collectFinal(final);
            Place* partial = final.size() == places_.size() || places_[final.size()].found.empty()
                                 ? nullptr
                                 : &places_[final.size()];
            std::vector<Found> found;
            if (partial) {
                found = std::exchange(partial->found, {});
                held_ -= found.size();
            }
            if (final.empty() && !partial) return;
            showingChanged();  // a job's turn
            lock.unlock();
            // What is shown is sent at once, so that a failed write stops
            // the jobs within a run of showing; what becomes final
            // meanwhile goes in the next.
            for (Place* shown : final) {
                show_(shown->job, shown->found);
                if (shown->failure) std::rethrow_exception(shown->failure);
            }
            if (partial) show_(partial->job, found);
            if (!shown_()) {
                work_.stopped = true;  // the threads stop before the throw is on its way
                throw Stopped();
            }
            lock.lock();
            for (; !final.empty(); final.pop_back()) places_.pop_front();
            showingChanged();  // room in the window
        }
    }

    // Under the lock: a job or a showing failed, or a thread of the scheduler did.
    bool failed() const { return failure_ || work_.failure; }
    void rethrowFailure() {
        if (failed()) std::rethrow_exception(failure_ ? failure_ : work_.failure);  // kept: nothing more is shown
    }

    Run run_;
    Show show_;
    Shown shown_;
    Scheduler& scheduler_;
    const bool alone_;  // one core: everything on the calling thread
    // Under the scheduler's lock:
    Scheduler::Work work_{false};
    std::deque<Place> places_;    // from the one shown next on; none moves
    std::size_t given_ = 0;       // places given so far
    // The number of the place shown next, which each job's thread reads as
    // the job ends: on a cache line of its own, apart from what the lock
    // guards and from the findings held.
    alignas(64) std::atomic<std::size_t> first_ = 0;
    alignas(64) std::atomic<std::size_t> held_ = 0;  // findings handed on, not yet shown
    bool showing_ = false;        // a thread is showing
    std::exception_ptr failure_;  // what a job or a showing threw
    bool stopping_ = false;       // left early: nothing more is shown
    std::size_t turnWaiting_ = 0;  // jobs waiting their turn
    std::size_t callerMost_ = 0;   // the calling thread waits for no more places than this
    // A job given by the calling thread, not yet published.
    struct Given {
        Job job;
        Runs runs;
    };
    std::vector<Given> adding_;
};

}  // namespace tarsen::cli
