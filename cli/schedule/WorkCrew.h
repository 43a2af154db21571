#pragma once
// The command line's threads, one crew for a command: tasks that may give
// further tasks (a directory's listing gives its directories') run on the
// calling thread and on the crew's threads until none is left; and a pool
// that keeps threads of its own for as long as it runs (OrderedJobs) borrows
// them from the crew, so that a thread started for one serves the other
// afterwards. Starting a thread costs about what listing a directory or
// reading ten libraries does.
//
// A thread is started only when a task or a loan waits and no thread is free
// to take it: never more threads than work, and never more than one for
// each core the process may use (for tasks, besides the calling thread). A thread with
// nothing to do sleeps on a condition variable. Each thread has a table of
// file descriptors of its own, so that its opens and closes do not wait on
// the other threads': what was open when the crew was made, and what it
// opens itself, so that it has the descriptors free that one thread alone
// would have.
//
// When descriptors run short, the crew goes on with fewer threads. Its
// threads give way (dos::GivingWay): one whose open finds no descriptor free
// (dos::NoDescriptorFree, from a task or out of a loan) is let go, the crew
// keeps one thread fewer from then on, down to the calling thread alone, and
// the task runs again. What the calling thread meets in a table of its own
// is what it would meet alone, and is told; where the other threads share
// its table (the host gives them none of their own), it gives way too while
// they run beside it, and the crew goes on with it alone, once the tasks
// running elsewhere have ended.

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

class WorkCrew {
public:
    using Task = std::function<void()>;

    explicit WorkCrew(unsigned threads = dos::usableCores()) : threads_(threads > 0 ? threads : 1) {}
    WorkCrew(const WorkCrew&) = delete;
    WorkCrew& operator=(const WorkCrew&) = delete;
    // Every loan must have ended.
    ~WorkCrew();

    // The threads the crew may have, the calling thread among them: one for
    // each core it is for, fewer once descriptors ran short; 1, the calling
    // thread alone, lends none.
    unsigned threads() const { return threads_.load(); }

    // Runs the tasks and every task they give, and returns once all have
    // ended. When a task throws, the tasks not yet begun are dropped and,
    // once those running have ended, the first failure is thrown here.
    void run(std::vector<Task> tasks);
    // From a task: more, for this run; refused (dropped) once a task has
    // failed, since the run ends with that failure.
    void add(std::vector<Task> tasks);

    // Runs loop on a thread of the crew until it returns: an idle one, or
    // one started for it; false when no thread can be had (one a core are
    // busy, the crew is down to the calling thread, or the host refuses
    // one). A loop lent runs, if only to find it has nothing to do; one that
    // throws dos::NoDescriptorFree has given way, and its thread is let go;
    // any other throw is a task's failure, thrown by the run going on or the next.
    bool lend(Task loop);

private:
    // Under the lock: whether a thread is to be started for the tasks that
    // wait, and if so counts it idle, as it is until it takes its first task.
    bool countStart();
    // Under the lock: wakes a sleeping thread for each task that no idle
    // thread is about to take, and starts one more if that is not enough (a
    // thread, once started, starts the next one wanted). True when the
    // caller is to start it, outside the lock.
    bool wakeFor(std::size_t tasks);
    // Starts the thread counted; false, the count taken back, when the host refuses one.
    bool startHelper();
    // A thread of the crew that runs body; false when the host refuses one.
    bool startThread(Task body);
    // Under the lock: takes the next task and runs it outside the lock;
    // false when it gave way (it waits again, for fewer threads).
    bool runNext(std::unique_lock<std::mutex>& lock, bool onCaller);
    // Under the lock: whether the calling thread takes the next task.
    bool callerTakes() const;
    // Under the lock: one thread fewer from now on; the calling thread alone
    // when it is the one that gave way.
    void keepFewer(bool callerGaveWay);
    // Outside the lock: runs a loop lent; false when it gave way.
    bool runLoan(Task& loop);
    // Under the lock: the first failure is kept and the tasks not begun are dropped.
    void fail(std::exception_ptr failure);
    void help();

    std::atomic<unsigned> threads_;  // changed under the lock
    std::atomic<std::size_t> sharing_ = 0;  // threads that may share the calling thread's descriptor table
    const dos::OpenDescriptors kept_;  // what the threads' own tables keep of the calling thread's
    std::mutex mutex_;
    std::condition_variable helpersWait_;  // work waits, or the crew stops or is down to the caller
    std::condition_variable runWaits_;     // a task waits, or the run's last task ended
    std::deque<Task> waiting_;             // tasks of the run not yet begun
    std::deque<Task> loans_;               // loops lent and not yet begun
    std::size_t unfinished_ = 0;           // the run's tasks waiting or running
    std::size_t helpers_ = 0;              // threads started, or about to be
    std::size_t idle_ = 0;                 // threads waiting for work, or started and not yet at any
    std::size_t sleeping_ = 0;             // threads waiting for work
    std::size_t tasksElsewhere_ = 0;       // tasks running on threads other than the calling one
    bool callerWaits_ = false;             // the run's calling thread waits
    bool callerFree_ = false;              // the run's calling thread runs no task
    std::size_t lent_ = 0;                 // threads running a loop lent
    std::exception_ptr failure_;
    bool stopping_ = false;
    std::mutex startMutex_;  // for started_
    std::vector<std::jthread> started_;
};

}  // namespace tarsen::cli
