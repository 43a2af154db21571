#include "cli/schedule/WorkCrew.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tarsen::cli {

WorkCrew::~WorkCrew() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    helpersWait_.notify_all();
    std::vector<std::jthread> joined;
    {
        const std::lock_guard guard(startMutex_);
        joined.swap(started_);
    }
}

void WorkCrew::run(std::vector<Task> tasks) {
    {
        const std::lock_guard lock(mutex_);
        callerFree_ = true;
    }
    add(std::move(tasks));
    std::unique_lock lock(mutex_);
    while (unfinished_ > 0) {
        if (callerTakes()) {
            callerFree_ = false;
            runNext(lock, true);
            callerFree_ = true;
            continue;
        }
        callerWaits_ = true;
        runWaits_.wait(lock, [this] { return callerTakes() || unfinished_ == 0; });
        callerWaits_ = false;
    }
    callerFree_ = false;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

bool WorkCrew::callerTakes() const {
    // Down to the calling thread alone, it waits for the tasks running
    // elsewhere: what it meets then is what it would meet alone.
    return !waiting_.empty() && (threads_ > 1 || tasksElsewhere_ == 0);
}

void WorkCrew::add(std::vector<Task> tasks) {
    bool start = false;
    {
        const std::lock_guard lock(mutex_);
        if (failure_ || stopping_ || tasks.empty()) return;
        for (Task& task : tasks) waiting_.push_back(std::move(task));
        unfinished_ += tasks.size();
        start = wakeFor(tasks.size());
    }
    if (start) startHelper();  // else, or if refused, the threads there are take them
}

bool WorkCrew::wakeFor(std::size_t tasks) {
    if (callerWaits_) {
        runWaits_.notify_one();
        --tasks;
    }
    for (std::size_t woken = 0; woken < tasks && woken < sleeping_; ++woken) helpersWait_.notify_one();
    return countStart();
}

bool WorkCrew::lend(Task loop) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_ || threads_ <= 1) return false;
        // An idle thread takes a loan before a task: one is sure to take this.
        if (idle_ > loans_.size()) {
            loans_.push_back(std::move(loop));
            helpersWait_.notify_one();
            return true;
        }
        if (helpers_ >= threads_) return false;
        ++helpers_;
        ++lent_;
    }
    if (startThread([this, loop = std::move(loop)]() mutable {
            const bool kept = runLoan(loop);
            {
                const std::lock_guard lock(mutex_);
                --lent_;
                if (!kept) {
                    keepFewer(false);
                    --helpers_;
                    return;
                }
                ++idle_;
            }
            help();
        }))
        return true;
    const std::lock_guard lock(mutex_);
    --helpers_;
    --lent_;
    return false;
}

bool WorkCrew::runLoan(Task& loop) {
    bool kept = true;
    try {
        loop();
    } catch (const dos::NoDescriptorFree&) {
        kept = false;
    } catch (...) {
        const std::lock_guard lock(mutex_);
        fail(std::current_exception());
    }
    loop = nullptr;
    return kept;
}

bool WorkCrew::countStart() {
    // Idle threads that no loan has claimed, and the run's calling thread
    // when it runs no task, take the tasks; the tasks have the calling
    // thread and one helper a core besides, and loans leave them the rest.
    const std::size_t takers = idle_ - loans_.size() + (callerFree_ ? 1 : 0);
    if (waiting_.size() <= takers || helpers_ - lent_ + 1 >= threads_ || helpers_ >= threads_) return false;
    ++helpers_;
    ++idle_;
    return true;
}

void WorkCrew::keepFewer(bool callerGaveWay) {
    threads_ = callerGaveWay ? 1 : std::max(threads_.load(), 2u) - 1;
    if (threads_ == 1) helpersWait_.notify_all();  // the idle threads leave
}

bool WorkCrew::startHelper() {
    if (startThread([this] { help(); })) return true;
    const std::lock_guard lock(mutex_);
    --helpers_;
    --idle_;
    return false;
}

bool WorkCrew::startThread(Task body) {
    ++sharing_;  // until it has a table of its own
    try {
        const std::lock_guard guard(startMutex_);
        started_.emplace_back([this, body = std::move(body)] {
            const bool ownTable = dos::useOwnDescriptorTable(kept_);
            if (ownTable) --sharing_;
            {
                const dos::GivingWay givingWay;
                body();
            }
            if (!ownTable) --sharing_;
        });
        return true;
    } catch (const std::system_error&) {
        --sharing_;
        return false;
    }
}

bool WorkCrew::runNext(std::unique_lock<std::mutex>& lock, bool onCaller) {
    Task task = std::move(waiting_.front());
    waiting_.pop_front();
    // The crew's own threads give way always, so that what is told is what
    // the calling thread meets; it gives way too while other threads may
    // hold descriptors of its table.
    const bool givesWay = !onCaller || (sharing_ > 0 && threads_ > 1);
    if (!onCaller) ++tasksElsewhere_;
    lock.unlock();
    std::exception_ptr failure;
    bool gaveWay = false;
    try {
        const dos::GivingWay givingWay(givesWay);
        task();
    } catch (const dos::NoDescriptorFree&) {
        gaveWay = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!gaveWay) task = nullptr;
    lock.lock();
    if (!onCaller) --tasksElsewhere_;
    if (gaveWay) {
        keepFewer(onCaller);
        if (!failure_) {
            // Again, on the threads that are left.
            waiting_.push_front(std::move(task));
            if (wakeFor(1)) {
                lock.unlock();
                startHelper();
                lock.lock();
            }
            return false;
        }
        task = nullptr;
    }
    if (failure) fail(failure);
    if ((--unfinished_ == 0 || threads_ == 1) && callerWaits_) runWaits_.notify_one();
    // Every thread that ends a task starts one more if tasks wait for one:
    // a thread takes the host long to start, and one starter would make
    // the others wait in line.
    if (countStart()) {
        lock.unlock();
        startHelper();
        lock.lock();
    }
    return !gaveWay;
}

void WorkCrew::fail(std::exception_ptr failure) {
    if (failure_) return;
    failure_ = std::move(failure);
    unfinished_ -= waiting_.size();
    waiting_.clear();
    if (unfinished_ == 0 && callerWaits_) runWaits_.notify_one();
}

void WorkCrew::help() {
    std::unique_lock lock(mutex_);
    // The next thread wanted is started by this one, not by the thread that gave the tasks.
    if (countStart()) {
        lock.unlock();
        startHelper();
        lock.lock();
    }
    for (;;) {
        ++sleeping_;
        helpersWait_.wait(lock,
                          [this] { return !loans_.empty() || !waiting_.empty() || stopping_ || threads_ == 1; });
        --sleeping_;
        if (stopping_) return;
        if (loans_.empty() && threads_ == 1) break;  // the tasks are the calling thread's alone now
        --idle_;
        if (loans_.empty()) {
            if (!runNext(lock, false)) {
                --helpers_;
                return;
            }
        } else {
            Task loop = std::move(loans_.front());
            loans_.pop_front();
            ++lent_;
            lock.unlock();
            const bool kept = runLoan(loop);
            lock.lock();
            --lent_;
            if (!kept) {
                keepFewer(false);
                --helpers_;
                return;
            }
        }
        ++idle_;
    }
    --idle_;
    --helpers_;
}

}  // namespace tarsen::cli
