#include "cli/schedule/Scheduler.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tarsen::cli {

Scheduler::~Scheduler() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workWaits_.notify_all();
    std::vector<std::jthread> joined;
    const std::lock_guard guard(startMutex_);
    joined.swap(threadList_);
}

void Scheduler::run(std::vector<Task> tasks) {
    Work run(true);
    std::unique_lock lock(mutex_);
    begin(run);
    run_ = &run;
    try {
        for (Task& task : tasks) give(run, std::move(task));
    } catch (...) {
        fail(run, std::current_exception());
    }
    // Threads are started once the calling thread has taken its first task.
    serveUntil(lock, run, [&] { return run.waiting.empty() && run.running == 0; });
    run_ = nullptr;
    end(run);
    if (run.failure) std::rethrow_exception(run.failure);
}

bool Scheduler::add(std::vector<Task> tasks) {
    std::unique_lock lock(mutex_);
    if (!run_ || run_->failure) return false;
    for (Task& task : tasks) give(*run_, std::move(task));
    startWanted(lock);
    return true;
}

void Scheduler::begin(Work& work) {
    // A run is served before the jobs.
    works_.insert(work.tasks ? works_.begin() : works_.end(), &work);
}

void Scheduler::end(Work& work) { std::erase(works_, &work); }

void Scheduler::give(Work& work, Task task, bool alone) {
    work.waiting.push_back(Entry{work.given++, std::move(task), alone});
    ++waitingEntries_;
    // A task wakes a thread; jobs wake one, and each thread that takes a run of them the next.
    if (work.tasks) {
        changed();  // the calling thread may take it
        if (free_ > 0) workWaits_.notify_one();
    }
}

void Scheduler::drop(Work& work) {
    work.stopped = true;
    waitingEntries_ -= work.waiting.size();
    work.waiting.clear();
}

void Scheduler::fail(Work& work, std::exception_ptr failure) {
    if (!work.failure) work.failure = std::move(failure);
    drop(work);
    changed();
}

bool Scheduler::callerRuns(const Work& work) const {
    return !work.waiting.empty() && (work.tasks || started_ == 0) && (threads_ > 1 || elsewhere_ == 0);
}

Scheduler::Work* Scheduler::next() const {
    for (Work* work : works_)
        if (!work->waiting.empty()) return work;
    return nullptr;
}

std::size_t Scheduler::runShare(const Work& work) const {
    if (work.tasks) return 1;
    return std::clamp<std::size_t>(work.waiting.size() / (2 * threads_), RunLeast, RunMost);
}

bool Scheduler::runEntries(std::unique_lock<std::mutex>& lock, Work& work, bool onCaller) {
    // A run of entries, one lock for all; an entry that may wait ends a run:
    // none waits behind it.
    std::vector<Entry> taken;
    try {
        taken.reserve(runShare(work));
    } catch (...) {
        fail(work, std::current_exception());
        return true;
    }
    while (taken.size() < taken.capacity() && !work.waiting.empty()) {
        taken.push_back(std::move(work.waiting.front()));
        work.waiting.pop_front();
        if (taken.back().alone) break;
    }
    waitingEntries_ -= taken.size();
    work.running += taken.size();
    if (!onCaller) elsewhere_ += taken.size();
    if (onCaller) startWanted(lock);  // for what it leaves
    // The next run, to a thread that sleeps: for a few jobs, the threads awake will do.
    if (free_ > 0 && work.waiting.size() >= (work.tasks ? 1 : RunLeast)) workWaits_.notify_one();
    // The scheduler's own threads give way always, so that what is told is
    // what the calling thread meets; it gives way too while other threads
    // may hold descriptors of its table.
    const bool givesWay = !onCaller || (sharing_ > 0 && threads_ > 1);
    lock.unlock();
    std::exception_ptr failure;
    bool gaveWay = false;
    std::size_t next = 0;  // the first entry not ended
    for (; next < taken.size(); ++next) {
        if (work.stopped) break;  // the rest is dropped
        try {
            const dos::GivingWay givingWay(givesWay);
            taken[next].task();
        } catch (const dos::NoDescriptorFree&) {
            gaveWay = true;
            break;
        } catch (...) {
            failure = std::current_exception();
            ++next;
            break;
        }
        taken[next].task = nullptr;
    }
    lock.lock();
    work.running -= taken.size();
    if (!onCaller) elsewhere_ -= taken.size();
    if (gaveWay) {
        keepFewer(onCaller);
        // Again, in their places, on the threads that are left.
        if (!work.failure) try {
                for (std::size_t i = next; i < taken.size(); ++i) {
                    const auto at = std::lower_bound(
                        work.waiting.begin(), work.waiting.end(), taken[i].order,
                        [](const Entry& waiting, std::size_t order) { return waiting.order < order; });
                    work.waiting.insert(at, std::move(taken[i]));
                    ++waitingEntries_;
                }
            } catch (...) {
                failure = std::current_exception();
            }
    }
    if (failure) fail(work, failure);
    // The calling thread waits for the work's end, or for fewer threads (a
    // task given wakes it in give).
    if (gaveWay || failure || (work.running == 0 && work.waiting.empty())) changed();
    if (!gaveWay) startWanted(lock);
    return !gaveWay;
}

void Scheduler::keepFewer(bool callerGaveWay) {
    threads_ = callerGaveWay ? 1 : std::max(threads_.load(), 2u) - 1;
    gaveWay_ = true;
    workWaits_.notify_all();  // those too many leave
    changed();                // jobs waiting their turn give way too
}

void Scheduler::wake() {
    if (free_ > 0) workWaits_.notify_one();
}

void Scheduler::startWanted(std::unique_lock<std::mutex>& lock) {
    if (stopping_ || waitingEntries_ <= free_ || started_ >= threadsMost()) return;
    ++started_;
    ++free_;
    lock.unlock();
    bool started = false;
    std::exception_ptr failure;
    try {
        started = startThread();
    } catch (...) {
        failure = std::current_exception();  // no memory for one more: the work is told
    }
    lock.lock();
    if (started) return;
    --started_;
    --free_;
    if (failure)
        for (Work* work : works_) fail(*work, failure);
    changed();  // the calling thread may have to run what waits
}

bool Scheduler::startThread() {
    ++sharing_;  // until it has a table of its own
    try {
        const std::lock_guard guard(startMutex_);
        threadList_.emplace_back([this] {
            const bool ownTable = dos::useOwnDescriptorTable(kept_);
            if (ownTable) --sharing_;
            serve();
            if (!ownTable) --sharing_;
        });
        return true;
    } catch (const std::system_error&) {
        --sharing_;
        return false;
    }
}

// Neither runEntry nor startWanted throws: what an entry throws is its work's failure.
void Scheduler::serve() {
    std::unique_lock lock(mutex_);
    startWanted(lock);  // the next thread wanted is started by this one
    for (;;) {
        Work* work = nullptr;
        workWaits_.wait(lock, [&] { return stopping_ || started_ > threadsMost() || (work = next()); });
        if (stopping_ || started_ > threadsMost()) break;
        --free_;
        if (!runEntries(lock, *work, false)) {
            --started_;
            changed();
            startWanted(lock);  // for what it put back, if no thread left is free
            return;
        }
        ++free_;
    }
    --free_;
    --started_;
    changed();
}

}  // namespace tarsen::cli
