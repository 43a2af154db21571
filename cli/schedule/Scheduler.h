#pragma once
// The command line's threads, one scheduler for a command. It serves two
// kinds of work on one set of threads: the tasks of a run, which may give
// further tasks (a directory's listing gives its directories') and which
// the calling thread waits for and helps with; and the jobs of an
// OrderedJobs, whose findings are shown in the order they were given. A
// thread that ends a piece of work takes the next that waits, the tasks of
// a run before any job: a listing begun while jobs run gets every thread
// as soon as the job it is running has ended.
//
// A thread is started only when work waits and no thread is free to take
// it: never more threads than work, and never more than one for each core
// the process may use, the calling thread among them (it gives the jobs,
// and helps with a run's tasks). With one core there is no thread but the
// calling one. A thread with
// nothing to do sleeps on a condition variable. Each thread has a table of
// file descriptors of its own, so that its opens and closes do not wait on
// the other threads': what was open when the scheduler was made, and what
// it opens itself, so that it has the descriptors free that one thread
// alone would have.
//
// When descriptors run short, the scheduler goes on with fewer threads. Its
// threads give way (dos::GivingWay): one whose open finds no descriptor free
// (dos::NoDescriptorFree) puts its work back to run again, in its place,
// and leaves; the scheduler keeps one thread fewer from then on, down to
// the calling thread alone. What the calling thread meets in a table of its
// own is what it would meet alone, and is told; where the other threads
// share its table (the host gives them none of their own), it gives way too
// while they run beside it, and goes on alone, once the work running
// elsewhere has ended.
//
// A failure stops the work it belongs to: what waits of it is dropped, each
// thread ends after the piece it is running, and the calling thread throws
// it. Whatever a thread of the scheduler throws, the calling thread is told.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/HostThreads.h"

namespace tarsen::cli {

template <class Job, class Found>
class OrderedJobs;

class Scheduler {
public:
    using Task = std::function<void()>;

    explicit Scheduler(unsigned threads = dos::usableCores()) : threads_(threads > 0 ? threads : 1) {}
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    // Every run and every OrderedJobs must have ended.
    ~Scheduler();

    // The threads the scheduler may have, the calling thread among them: one
    // for each core it is for, fewer once descriptors ran short; 1, the
    // calling thread alone, starts none.
    unsigned threads() const { return threads_.load(); }

    // Runs the tasks and every task they add, and returns once all have
    // ended. When a task throws, the tasks not yet begun are dropped and,
    // once those running have ended, the first failure is thrown here. One
    // run at a time.
    void run(std::vector<Task> tasks);
    // From a task of the run: more of it. Refused (false, the tasks dropped)
    // once a task of the run has failed, since the run ends with that failure.
    bool add(std::vector<Task> tasks);

private:
    template <class Job, class Found>
    friend class OrderedJobs;

    struct Entry {
        std::size_t order;  // its place among the work's entries
        Task task;
        bool alone;  // it may wait for something outside: it ends the run it is taken in
    };
    // Work the threads serve: a run's tasks or an OrderedJobs' jobs.
    struct Work {
        explicit Work(bool ofARun) : tasks(ofARun) {}
        const bool tasks;           // a run's: taken first, and by the calling thread as well
        std::deque<Entry> waiting;  // in their order
        std::size_t given = 0;      // entries given so far
        std::size_t running = 0;    // on any thread
        std::exception_ptr failure;
        std::atomic<bool> stopped = false;  // it failed or was left: its entries taken are not begun
    };

    // Under the lock: work to be served, and its end.
    void begin(Work& work);
    void end(Work& work);
    // Under the lock: one entry more; startWanted follows the last of a batch.
    void give(Work& work, Task task, bool alone = false);
    // Under the lock: what waits of the work is dropped, and no entry taken is begun.
    void drop(Work& work);
    // Under the lock: the work's failure; the first is kept and what waits is dropped.
    void fail(Work& work, std::exception_ptr failure);
    // Under the lock, on the calling thread: waits until done(), and
    // meanwhile runs the work's entries whenever it is the one to.
    template <class Done>
    void serveUntil(std::unique_lock<std::mutex>& lock, Work& work, Done done) {
        while (!done()) {
            if (callerRuns(work)) {
                runEntries(lock, work, true);
                continue;
            }
            ++waiting_;
            changed_.wait(lock);
            --waiting_;
        }
    }
    // Under the lock: whether the calling thread is to run the work's next
    // entry: a run's, or any once no other thread is left; down to the
    // calling thread alone, once nothing runs elsewhere.
    bool callerRuns(const Work& work) const;
    // Under the lock: takes a run of the work's next entries and runs them
    // outside the lock, until one fails or the work stops; false when one
    // gave way (it and the rest wait again, for fewer threads). Never
    // throws: what an entry throws is the work's failure.
    bool runEntries(std::unique_lock<std::mutex>& lock, Work& work, bool onCaller);
    // Under the lock: how many entries a thread takes at once: a long queue
    // goes in longer runs, a lock taken per run.
    std::size_t runShare(const Work& work) const;
    static constexpr std::size_t RunLeast = 16;
    static constexpr std::size_t RunMost = 256;
    // Under the lock: the work whose entry a thread of the scheduler takes next, if any.
    Work* next() const;
    // Under the lock: one thread fewer from now on; the calling thread
    // alone when it is the one that gave way.
    void keepFewer(bool callerGaveWay);
    // Under the lock: the threads there may be besides the calling one.
    unsigned threadsMost() const { return threads_ - 1; }
    // Under the lock: wakes a thread for jobs given; each thread that takes
    // a run of them wakes the next while enough are left (a task given
    // wakes one itself).
    void wake();
    // Under the lock: starts a thread if work waits that no free thread
    // will take; each thread, once started, starts the next one wanted.
    // Never throws: a thread the host refuses is done without, and no
    // memory for one is the failure of the work going on.
    void startWanted(std::unique_lock<std::mutex>& lock);
    // A thread of the scheduler; false when the host refuses one.
    bool startThread();
    void serve();
    // Under the lock: wakes what waits for a change (the calling thread,
    // jobs waiting their turn).
    void changed() {
        if (waiting_ > 0) changed_.notify_all();
    }

    std::atomic<unsigned> threads_;  // changed under the lock
    std::atomic<std::size_t> sharing_ = 0;  // threads that may share the calling thread's descriptor table
    const dos::OpenDescriptors kept_;  // what the threads' own tables keep of the calling thread's
    std::mutex mutex_;
    std::condition_variable workWaits_;  // the threads: work waits, or fewer of them are wanted
    std::condition_variable changed_;    // the calling thread and the jobs waiting their turn
    std::vector<Work*> works_;           // served, the runs first
    Work* run_ = nullptr;                // the run going on
    std::size_t waitingEntries_ = 0;     // entries of every work not yet begun
    unsigned started_ = 0;               // threads started, or about to be, not yet left
    unsigned free_ = 0;                  // of them, those running no entry
    std::size_t elsewhere_ = 0;          // entries running on threads other than the calling one
    std::size_t waiting_ = 0;            // waits on changed_
    bool gaveWay_ = false;               // a thread has given way
    bool stopping_ = false;
    std::mutex startMutex_;  // for threadList_
    std::vector<std::jthread> threadList_;
};

}  // namespace tarsen::cli
