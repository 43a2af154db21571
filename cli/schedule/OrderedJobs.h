#pragma once
// Jobs run on a pool of threads, what each finds shown in the order the jobs
// were given: a job's findings as they come, once every job before it has
// been shown, so that what is shown is final and is sent on at once.
//
// The pool's threads are borrowed from a WorkCrew, one per core the process
// may use and taken only when a job waits for one: never more threads than
// jobs. With
// one core the jobs run on the calling thread, one after the other, as a
// single reader would run them. Whichever thread ends the job shown next
// shows what has become final, one thread at a time, so that the calling
// thread goes on giving jobs. Nothing spins: a thread with nothing to do
// sleeps on a condition variable. Memory stays flat: at most Window jobs are
// queued ahead of the one shown, and a job that runs ahead of the order (or
// of the showing) waits its turn once HeldMost findings are held unshown.
// A failure, or a showing that can no longer be sent on, stops the pool:
// each thread ends after the job it is running, and the calling thread
// throws it.
//
// A job that finds no file descriptor free (dos::NoDescriptorFree) on a
// thread of the pool gives way: it runs again later, from its start, what it
// handed on before not handed on twice, and its thread leaves the pool and
// the crew (WorkCrew), which goes on with one thread fewer. From then on a
// job that would wait its turn gives way too, rather than wait with its
// files open, and so does every job once the crew is down to the calling
// thread; once no thread of the pool is left, the calling thread runs what
// waits, as one thread alone would.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "cli/schedule/WorkCrew.h"
#include "host/HostThreads.h"

namespace tarsen::cli {

template <class Job, class Found>
class OrderedJobs;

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
    // A long job's findings go on in batches, a lock taken per batch.
    static constexpr std::size_t BatchSize = 128;

    Findings(OrderedJobs<Job, Found>& jobs, const Job& job, std::size_t place,
             std::vector<typename OrderedJobs<Job, Found>::Ended>* ended, std::size_t skip = 0)
        : jobs_(jobs), job_(job), place_(place), ended_(ended), skip_(skip) {}

    OrderedJobs<Job, Found>& jobs_;
    const Job& job_;
    std::size_t place_;  // the job's place in the order
    // The jobs its thread has run and not yet handed back; none on the calling thread.
    std::vector<typename OrderedJobs<Job, Found>::Ended>* ended_;
    std::size_t skip_;  // findings not to hand on again
    std::vector<Found> batch_;
};

template <class Job, class Found>
class OrderedJobs {
public:
    // run(Job&, Findings&) runs a job on a pool thread (what it keeps in the
    // job is the showing's to see). show(const Job&, std::vector<Found>&)
    // shows a job's findings: once when it has ended (with none, or those
    // not yet shown), and before that for each batch of a long job's.
    // shown() follows a run of showing (the time to send it on), and is
    // false once what is shown can no longer be sent: the pool stops at once
    // (Stopped). Both on one thread at a time, each after the one before, in
    // the order the jobs were given.
    using Run = std::function<void(Job&, Findings<Job, Found>&)>;
    using Show = std::function<void(const Job&, std::vector<Found>&)>;
    using Shown = std::function<bool()>;

    // Thrown to the calling thread once shown() was false.
    struct Stopped {};

    // The pool's threads are borrowed from crew, one for each of its cores.
    OrderedJobs(Run run, Show show, Shown shown, WorkCrew& crew)
        : run_(std::move(run)),
          show_(std::move(show)),
          shown_(std::move(shown)),
          crew_(crew),
          threads_(crew.threads()) {}
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;
    // Left early (the calling thread threw): nothing more is shown, and each
    // thread ends after its job. Returns once every thread has left the pool.
    ~OrderedJobs() {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        for (const std::size_t number : turnWaiting_) at(number).turn->notify_one();
        jobWaits_.notify_all();
        shownWaits_.wait(lock, [this] { return started_ == 0; });
    }

    // A job, shown after every job given before it; waits while Window are
    // queued. Throws what a job or a showing threw. A job that may wait for
    // something outside (a FIFO's writer) runs alone, the jobs before it
    // shown without waiting for it.
    void add(Job job, bool mayWait = false) { enqueue(std::move(job), mayWait ? Runs::Alone : Runs::InARun); }
    // A place in the order with nothing to run: shown with no findings.
    void addShown(Job job) { enqueue(std::move(job), Runs::Not); }
    // Waits until every job given has been shown. Throws what a job or a
    // showing threw.
    void finish() {
        publish();
        waitDownTo(0);
    }

private:
    friend class Findings<Job, Found>;
    static constexpr std::size_t Window = 4096;
    static constexpr std::size_t HeldMost = 4096;
    // A thread takes a run of queued jobs at once, one lock for the run; a
    // sleeping thread is woken for a run of RunLeast: a wake-up costs about
    // what a short job does. A long queue goes in longer runs: a lock that
    // another thread holds costs a sleep and a wake-up.
    static constexpr std::size_t RunLeast = 16;
    static constexpr std::size_t RunMost = 256;
    // Jobs go to the threads in batches of this many, one lock and at most
    // one wake-up each.
    static constexpr std::size_t AddMost = 256;
    static constexpr std::size_t NoPlace = static_cast<std::size_t>(-1);

    enum class Runs { InARun, Alone, Not };

    struct Place {
        Job job;
        Runs runs;                 // Not: shown once, with no findings
        std::vector<Found> found;  // handed on, not yet shown
        bool done;
        std::exception_ptr failure;  // what the job threw
        std::unique_ptr<std::condition_variable> turn = nullptr;  // its job waits for its turn
        std::size_t handedOn = 0;  // findings its job handed on before it ended (or gave way)
    };

    // A job a thread has taken to run, and what an earlier run of it handed on.
    struct Taken {
        std::size_t place;
        Job* job;
        std::size_t skip;
    };

    // Thrown out of a job that would wait its turn while threads give way:
    // it runs again once it is nearer its turn.
    struct TurnGivenUp {};

    // How a thread's run of jobs ended before its last job did.
    enum class GaveWay { No, ForADescriptor, ForItsTurn, ForTheCallingThread };

    // A job its thread has run, with what it found last.
    struct Ended {
        std::size_t place;
        std::vector<Found> found;
        std::exception_ptr failure;
    };

    void enqueue(Job job, Runs runs) {
        if (threads_ <= 1) return runHere(job, runs);
        adding_.push_back(Place{std::move(job), runs, {}, runs == Runs::Not, nullptr});
        // After a failure, the next job given throws it.
        if (adding_.size() < AddMost && !failed_.load(std::memory_order_relaxed)) return;
        publish();
        // Room for the next batches before the caller goes on.
        if (queued_.load() >= Window) waitDownTo(Window / 2);
    }

    void runHere(Job& job, Runs runs) {
        std::vector<Found> found;
        if (runs != Runs::Not) {
            Findings<Job, Found> findings(*this, job, NoPlace, nullptr);
            run_(job, findings);
            found = std::move(findings.batch_);
        }
        show_(job, found);
        if (!shown_()) throw Stopped();
    }

    // The jobs added since the last time, to the threads, under one lock.
    void publish() {
        if (adding_.empty()) return;
        std::unique_lock lock(mutex_);
        rethrowFailure();
        for (Place& place : adding_) {
            places_.push_back(std::move(place));
            if (places_.back().runs != Runs::Not) waiting_.push_back(first_ + places_.size() - 1);
        }
        adding_.clear();
        queued_.store(places_.size());
        const bool start = countStart();
        // A thread that has started a run wakes the next, if enough are left;
        // a few wait for a thread that is running, unless none is.
        if (!start && moreWanted()) jobWaits_.notify_one();
        showFinal(lock);  // a place with nothing to run may be next
        lock.unlock();
        const bool refused = start && !startThread();
        lock.lock();
        runWaitingHere(lock);
        // No thread to be had, and none left: every job to come runs on the calling thread.
        if (refused && started_ == 0 && places_.empty()) threads_ = 1;
    }

    // Under the lock: whether a thread is wanted for the jobs waiting (up to
    // one a core), and if so counts it, free before it runs, so that the
    // next publish does not start another.
    bool countStart() {
        if (stopping_ || failure_ || free_ >= waiting_.size() || started_ >= threads_) return false;
        ++free_;
        ++started_;
        return true;
    }

    // Starts a thread counted (one of the crew's); false, the count taken
    // back, when none can be had. A thread, once started, starts the next
    // one wanted: the calling thread starts only the first.
    bool startThread() {
        if (crew_.lend([this] { work(); })) return true;
        const std::lock_guard lock(mutex_);
        --free_;
        --started_;
        return false;
    }

    // Under the lock: whether the calling thread is to run the jobs that
    // wait: no thread of the pool is left to run them.
    bool callerRuns() const { return started_ == 0 && !waiting_.empty() && !stopping_ && !failure_; }

    // Under the lock, on the calling thread: runs the jobs that wait, one
    // after the other in their order, as a thread of the pool would. Each
    // is the one shown next when it runs: it never waits its turn.
    void runWaitingHere(std::unique_lock<std::mutex>& lock) {
        std::vector<Ended> ended;
        while (callerRuns()) {
            const std::size_t number = waiting_.front();
            waiting_.pop_front();
            Place& place = at(number);
            Findings<Job, Found> findings(*this, place.job, number, &ended, place.handedOn);
            lock.unlock();
            std::exception_ptr failure;
            try {
                run_(place.job, findings);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            ended.push_back(Ended{number, std::move(findings.batch_), failure});
            handBack(ended);
            showFinal(lock);
        }
    }

    // Under the lock: whether a sleeping thread is wanted, for what the awake
    // ones will not take in their next runs (or for anything, when none is).
    bool moreWanted() const {
        if (sleeping_ == 0 || waiting_.empty()) return false;
        const std::size_t awake = started_ - sleeping_;
        return waiting_.size() >= runShare() * (awake + 1) || awake == 0;
    }

    // Under the lock: how many queued jobs a thread takes at once.
    std::size_t runShare() const {
        return std::clamp<std::size_t>(waiting_.size() / (2 * threads_), RunLeast, RunMost);
    }

    // On the calling thread: until at most most places are left, and none
    // is being shown; meanwhile it runs what waits once no thread of the pool is left.
    void waitDownTo(std::size_t most) {
        std::unique_lock lock(mutex_);
        showFinal(lock);
        callerMost_ = most;
        for (;;) {
            runWaitingHere(lock);
            callerWaits_ = true;
            shownWaits_.wait(lock, [this] { return callerMayGoOn() || callerRuns(); });
            callerWaits_ = false;
            if (callerMayGoOn()) break;
        }
        rethrowFailure();
    }

    bool callerMayGoOn() const {
        return failure_ || (places_.size() <= callerMost_ && (callerMost_ > 0 || !showing_));
    }

    void rethrowFailure() {
        if (failure_) std::rethrow_exception(failure_);  // kept: nothing more is shown
    }

    // On a thread lent by the crew. A failure of the pool's own (no memory
    // for its lists) ends the pool as a job's does: the calling thread throws it.
    void work() {
        try {
            serve();
        } catch (const dos::NoDescriptorFree&) {
            throw;  // it has left the pool: the crew lets this thread go
        } catch (...) {
            const std::lock_guard lock(mutex_);
            fail(std::current_exception());
            leave();
        }
    }

    void serve() {
        std::vector<Taken> taken;
        std::vector<Ended> ended;
        std::unique_lock lock(mutex_);
        if (countStart()) {
            lock.unlock();
            startThread();
            lock.lock();
        }
        for (;;) {
            ++sleeping_;
            jobWaits_.wait(lock, [this] { return !waiting_.empty() || stopping_ || failure_; });
            --sleeping_;
            if (stopping_ || failure_) return leave();
            if (crewAlone()) {
                --free_;
                return leaveEarly();
            }
            const std::size_t share = runShare();
            // A job that runs alone ends a run, or is one.
            for (std::size_t i = 0; i < share && !waiting_.empty(); ++i) {
                Place& place = at(waiting_.front());
                if (place.runs == Runs::Alone && i > 0) break;
                taken.push_back(Taken{waiting_.front(), &place.job, place.handedOn});
                waiting_.pop_front();
                if (place.runs == Runs::Alone) break;
            }
            --free_;
            if (moreWanted()) jobWaits_.notify_one();
            lock.unlock();
            GaveWay gaveWay = GaveWay::No;
            std::size_t next = 0;  // the first job of the run not ended
            for (; next < taken.size(); ++next) {
                const Taken& job = taken[next];
                // After a failure nothing more is shown: the rest of the run is left.
                if (failed_.load(std::memory_order_relaxed)) break;
                // Down to the calling thread, the crew's threads go back to it.
                if (next > 0 && crewAlone()) {
                    gaveWay = GaveWay::ForTheCallingThread;
                    break;
                }
                Findings<Job, Found> findings(*this, *job.job, job.place, &ended, job.skip);
                std::exception_ptr failure;
                try {
                    run_(*job.job, findings);
                } catch (const dos::NoDescriptorFree&) {
                    gaveWay = GaveWay::ForADescriptor;
                } catch (const TurnGivenUp&) {
                    gaveWay = GaveWay::ForItsTurn;
                } catch (...) {
                    failure = std::current_exception();
                }
                if (gaveWay != GaveWay::No) break;
                ended.push_back(Ended{job.place, std::move(findings.batch_), failure});
                // Once the run's jobs ended are the ones shown next, they
                // wait for nothing else of the run.
                if (!ended.empty() && ended.front().place == first_.load()) {
                    lock.lock();
                    handBack(ended);
                    showFinal(lock);
                    lock.unlock();
                }
            }
            lock.lock();
            handBack(ended);
            if (gaveWay != GaveWay::No) {
                putBack(taken, next);
                showFinal(lock);  // before it leaves: the calling thread may run what waits then
                leaveEarly();
                if (gaveWay != GaveWay::ForADescriptor) return;
                lock.unlock();
                throw dos::NoDescriptorFree();  // the crew lets this thread go
            }
            taken.clear();
            showFinal(lock);
            ++free_;
        }
    }

    // Under the lock: a job or a showing failed. Nothing more is shown or
    // run; the threads leave the pool, the calling thread throws it.
    void fail(std::exception_ptr failure) {
        if (!failure_) failure_ = std::move(failure);
        failed_ = true;
        for (const std::size_t number : turnWaiting_) at(number).turn->notify_one();
        jobWaits_.notify_all();
        shownWaits_.notify_all();
    }

    // Whether the crew is down to the calling thread.
    bool crewAlone() const { return crew_.threads() <= 1; }

    // Under the lock: the jobs of a run from next on wait again, in their order.
    void putBack(const std::vector<Taken>& taken, std::size_t next) {
        for (std::size_t i = next; i < taken.size(); ++i)
            waiting_.insert(std::lower_bound(waiting_.begin(), waiting_.end(), taken[i].place), taken[i].place);
    }

    // Under the lock: a thread leaves the pool while jobs may wait, as
    // threads give way. From now on a job that would wait its turn gives way
    // too, those waiting now among them; the threads left take what waits,
    // and the calling thread once none is left.
    void leaveEarly() {
        givingWay_ = true;
        for (const std::size_t number : turnWaiting_) at(number).turn->notify_one();
        jobWaits_.notify_all();
        leave();
    }

    // Under the lock: a thread leaves the pool, the last to leave wakes its end.
    void leave() {
        if (--started_ == 0) shownWaits_.notify_all();
    }

    // Under the lock: the jobs a thread has run.
    void handBack(std::vector<Ended>& ended) {
        if (!stopping_)  // else nobody shows them now
            for (Ended& job : ended) {
                Place& place = at(job.place);
                append(place, job.found);
                place.failure = job.failure;
                place.done = true;
            }
        ended.clear();
    }

    void append(Place& place, std::vector<Found>& found) {
        held_ += found.size();
        if (place.found.empty())
            place.found = std::move(found);
        else
            place.found.insert(place.found.end(), std::make_move_iterator(found.begin()),
                               std::make_move_iterator(found.end()));
        found.clear();
    }

    // From a job's thread: a batch of a job that has not ended.
    void handOn(Findings<Job, Found>& findings) {
        if (findings.place_ == NoPlace) {
            show_(findings.job_, findings.batch_);
            findings.batch_.clear();
            return;
        }
        std::unique_lock lock(mutex_);
        // The jobs before it in the run first: its turn may wait for them.
        handBack(*findings.ended_);
        if (stopping_) {
            findings.batch_.clear();
            return;
        }
        Place& place = at(findings.place_);
        place.handedOn += findings.batch_.size();
        append(place, findings.batch_);
        showFinal(lock);
        // A job ahead of the order, or faster than the showing, waits once
        // much is held, and goes on when it is its turn and half of what
        // is held (its own, when it is the first) has been shown; nothing is
        // held back once a showing failed.
        const auto mayGoOn = [&](std::size_t most) {
            return stopping_ || failure_ ||
                   (place.found.size() < most && (findings.place_ == first_ || held_ < most));
        };
        if (mayGoOn(HeldMost)) return;
        // While threads give way, a job does not wait with its files open.
        if (givingWay_ || crewAlone()) throw TurnGivenUp();
        if (!place.turn) place.turn = std::make_unique<std::condition_variable>();
        turnWaiting_.push_back(findings.place_);
        place.turn->wait(lock, [&] { return mayGoOn(HeldMost / 2) || givingWay_; });
        std::erase(turnWaiting_, findings.place_);
        if (!mayGoOn(HeldMost / 2)) throw TurnGivenUp();
    }

    // Under the lock, after findings were taken to be shown: the jobs whose
    // turn may have come.
    void wakeTurns() {
        if (turnWaiting_.empty()) return;
        if (held_ < HeldMost / 2) {
            for (const std::size_t number : turnWaiting_) at(number).turn->notify_one();
        } else if (!places_.empty() && places_.front().turn) {
            places_.front().turn->notify_one();
        }
    }

    // Under the lock, on any thread: shows what is final, unless another
    // thread is showing (it shows this too) or a showing failed.
    void showFinal(std::unique_lock<std::mutex>& lock) {
        if (showing_ || failure_ || stopping_) return;
        showing_ = true;
        std::vector<Place> final;
        for (;;) {
            while (!places_.empty() && places_.front().done) {
                held_ -= places_.front().found.size();
                final.push_back(std::move(places_.front()));
                places_.pop_front();
                ++first_;
            }
            Place* partial = places_.empty() || places_.front().found.empty() ? nullptr : &places_.front();
            std::vector<Found> found;
            if (partial) {
                found = std::exchange(partial->found, {});
                held_ -= found.size();
            }
            if (final.empty() && !partial) break;
            queued_.store(places_.size());
            wakeTurns();
            if (callerWaits_ && callerMayGoOn()) shownWaits_.notify_one();
            lock.unlock();
            // A place not done stays where it is: only the thread showing
            // removes one. What is shown is sent at once, so that a failed
            // write stops the pool within a run of showing; what becomes
            // final meanwhile goes in the next.
            tryShowing([&] {
                for (Place& place : final) {
                    show_(place.job, place.found);
                    if (place.failure) std::rethrow_exception(place.failure);
                }
                if (partial) show_(partial->job, found);
                // The threads stop before the throw is on its way.
                if (!shown_()) {
                    failed_ = true;
                    throw Stopped();
                }
            });
            final.clear();
            lock.lock();
            if (failure_) break;
        }
        showing_ = false;
        if (callerWaits_ && callerMayGoOn()) shownWaits_.notify_one();
    }

    // Outside the lock, by the thread showing: a failure ends all showing.
    template <class Showing>
    void tryShowing(Showing&& showing) {
        try {
            showing();
        } catch (...) {
            const std::lock_guard lock(mutex_);
            fail(std::current_exception());
        }
    }

    Place& at(std::size_t number) { return places_[number - first_]; }

    Run run_;
    Show show_;
    Shown shown_;
    WorkCrew& crew_;
    unsigned threads_;

    std::mutex mutex_;
    std::condition_variable jobWaits_;    // a job waits for a thread, or the pool stops
    std::condition_variable shownWaits_;  // the calling thread may go on
    std::deque<Place> places_;              // from the one shown next on
    std::atomic<std::size_t> first_ = 0;    // the number of places_.front() in the order
    std::atomic<std::size_t> queued_ = 0;   // places_.size(), for the calling thread's glance
    std::deque<std::size_t> waiting_;       // the jobs no thread has taken, by number
    std::size_t held_ = 0;                  // findings handed on, not yet shown
    unsigned started_ = 0;                  // threads started, or about to be
    unsigned free_ = 0;                     // threads not running a job
    unsigned sleeping_ = 0;                 // threads waiting for a job
    std::vector<std::size_t> turnWaiting_;  // the places whose jobs wait for their turn
    bool showing_ = false;                  // a thread is showing
    std::exception_ptr failure_;            // what a job or a showing threw
    std::atomic<bool> failed_ = false;      // failure_ is set, for a glance without the lock
    bool stopping_ = false;                 // left early: nothing more is shown
    bool givingWay_ = false;                // a thread has left the pool early
    bool callerWaits_ = false;              // the calling thread waits ...
    std::size_t callerMost_ = 0;            // ... for no more places than this
    std::vector<Place> adding_;             // added by the calling thread, not yet published
};

}  // namespace tarsen::cli
