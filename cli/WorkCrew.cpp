#include "cli/WorkCrew.h"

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
        if (!waiting_.empty()) {
            callerFree_ = false;
            runNext(lock);
            callerFree_ = true;
            continue;
        }
        callerWaits_ = true;
        runWaits_.wait(lock, [this] { return !waiting_.empty() || unfinished_ == 0; });
        callerWaits_ = false;
    }
    callerFree_ = false;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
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
        if (stopping_) return false;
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
            loop();
            loop = nullptr;
            {
                const std::lock_guard lock(mutex_);
                --lent_;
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

bool WorkCrew::startHelper() {
    if (startThread([this] { help(); })) return true;
    const std::lock_guard lock(mutex_);
    --helpers_;
    --idle_;
    return false;
}

bool WorkCrew::startThread(Task body) {
    try {
        const std::lock_guard guard(startMutex_);
        started_.emplace_back([body = std::move(body)] {
            dos::useOwnDescriptorTable();
            body();
        });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void WorkCrew::runNext(std::unique_lock<std::mutex>& lock) {
    Task task = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    std::exception_ptr failure;
    try {
        task();
    } catch (...) {
        failure = std::current_exception();
    }
    task = nullptr;
    lock.lock();
    if (failure && !failure_) {
        failure_ = failure;
        unfinished_ -= waiting_.size();
        waiting_.clear();
    }
    if (--unfinished_ == 0 && callerWaits_) runWaits_.notify_one();
    // Every thread that ends a task starts one more if tasks wait for one:
    // a thread takes the host long to start, and one starter would make
    // the others wait in line.
    if (countStart()) {
        lock.unlock();
        startHelper();
        lock.lock();
    }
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
        helpersWait_.wait(lock, [this] { return !loans_.empty() || !waiting_.empty() || stopping_; });
        --sleeping_;
        if (stopping_) return;
        --idle_;
        if (loans_.empty()) {
            runNext(lock);
        } else {
            Task loop = std::move(loans_.front());
            loans_.pop_front();
            ++lent_;
            lock.unlock();
            loop();
            loop = nullptr;
            lock.lock();
            --lent_;
        }
        ++idle_;
    }
}

}  // namespace tarsen::cli
