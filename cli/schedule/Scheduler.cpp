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
        for (Task& task : tasks) give(lock, run, std::move(task));
    } catch (...) {
        fail(run, std::current_exception());
    }
    serveUntil(lock, run, [&] { return run.waiting.empty() && run.running == 0; });
    run_ = nullptr;
    end(run);
    if (run.failure) std::rethrow_exception(run.failure);
}

bool Scheduler::add(std::vector<Task> tasks) {
    std::unique_lock lock(mutex_);
    if (!run_ || run_->failure) return false;
    for (Task& task : tasks) give(lock, *run_, std::move(task));
    return true;
}

void Scheduler::begin(Work& work) {
    // A run is served before the jobs.
    works_.insert(work.tasks ? works_.begin() : works_.end(), &work);
}

void Scheduler::end(Work& work) { std::erase(works_, &work); }

void Scheduler::give(std::unique_lock<std::mutex>& lock, Work& work, Task task) {
    if (work.failure) return;
    work.waiting.push_back(Entry{work.given++, std::move(task)});
    ++waitingEntries_;
    if (work.tasks) changed();  // the calling thread may take it
    if (free_ > 0) workWaits_.notify_one();
    startWanted(lock);
}

void Scheduler::drop(Work& work) {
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
    for (Work* work : works_) {
        // A run's tasks have the calling thread and one thread a core besides.
        if (work->tasks && tasksElsewhere_ + 1 >= threads_) continue;
        if (!work->waiting.empty()) return work;
    }
    return nullptr;
}

bool Scheduler::runEntry(std::unique_lock<std::mutex>& lock, Work& work, bool onCaller) {
    Entry entry = std::move(work.waiting.front());
    work.waiting.pop_front();
    --waitingEntries_;
    ++work.running;
    if (!onCaller) {
        ++elsewhere_;
        if (work.tasks) ++tasksElsewhere_;
    }
    // The scheduler's own threads give way always, so that what is told is
    // what the calling thread meets; it gives way too while other threads
    // may hold descriptors of its table.
    const bool givesWay = !onCaller || (sharing_ > 0 && threads_ > 1);
    lock.unlock();
    std::exception_ptr failure;
    bool gaveWay = false;
    try {
        const dos::GivingWay givingWay(givesWay);
        entry.task();
    } catch (const dos::NoDescriptorFree&) {
        gaveWay = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!gaveWay) entry.task = nullptr;
    lock.lock();
    --work.running;
    if (!onCaller) {
        --elsewhere_;
        if (work.tasks) --tasksElsewhere_;
    }
    if (gaveWay) {
        keepFewer(onCaller);
        // Again, in its place, on the threads that are left.
        if (!work.failure) try {
                const auto at = std::lower_bound(work.waiting.begin(), work.waiting.end(), entry.order,
                                                 [](const Entry& waiting, std::size_t order) { return waiting.order < order; });
                work.waiting.insert(at, std::move(entry));
                ++waitingEntries_;
            } catch (...) {
                failure = std::current_exception();
            }
    }
    if (failure) fail(work, failure);
    // The calling thread waits for a run's tasks, for fewer threads, or for the work's end.
    if (work.tasks || gaveWay || work.running == 0) changed();
    if (!gaveWay) startWanted(lock);
    return !gaveWay;
}

void Scheduler::keepFewer(bool callerGaveWay) {
    threads_ = callerGaveWay ? 1 : std::max(threads_.load(), 2u) - 1;
    gaveWay_ = true;
    workWaits_.notify_all();  // those too many leave
    changed();                // jobs waiting their turn give way too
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
        if (!runEntry(lock, *work, false)) {
            --started_;
            changed();
            return;
        }
        ++free_;
    }
    --free_;
    --started_;
    changed();
}

}  // namespace tarsen::cli
