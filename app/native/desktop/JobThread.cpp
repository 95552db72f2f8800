// The worker thread's loop: the earliest due job, or a wait until it is due or another arrives.
#include "app/native/desktop/JobThread.h"

namespace kovra {

// The thread starts in the body, once every other member exists, since run touches _mutex and
// _jobs at once.
JobThread::JobThread(Job atStart, Job atEnd) {
    _thread =
        std::thread([this, atStart = std::move(atStart), atEnd = std::move(atEnd)] { run(atStart, atEnd); });
}

JobThread::~JobThread() {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        // The flag and the cleared queue change together under the lock; a job already running
        // finishes before the loop sees the flag, and join waits for it and for atEnd.
        _stopping = true;
        _jobs.clear();
    }
    _wake.notify_all();
    _thread.join();
}

void JobThread::post(Job job) {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        // Immediate jobs are keyed at the clock's epoch, ahead of any timed job; among equal keys
        // the multimap keeps the order of insertion.
        _jobs.emplace(std::make_pair(Clock::time_point{}, false), std::move(job));
    }
    _wake.notify_one();
}

void JobThread::postAt(Clock::time_point when, Job job) {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _jobs.emplace(std::make_pair(when, true), std::move(job));
    }
    _wake.notify_one();
}

// Removes every job flagged timed that the thread has not yet taken, due or not.
void JobThread::dropTimed() {
    const std::lock_guard<std::mutex> lock(_mutex);
    std::erase_if(_jobs, [](const auto& entry) { return entry.first.second; });
}

std::size_t JobThread::timedCount() const {
    const std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<std::size_t>(
        std::count_if(_jobs.begin(), _jobs.end(), [](const auto& entry) { return entry.first.second; }));
}

void JobThread::run(const Job& atStart, const Job& atEnd) {
    if (atStart) {
        atStart();
    }
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_stopping) {
        // Each wait ends in continue so the front is looked at afresh: a newly posted earlier job,
        // dropTimed or a spurious wake can all change it.
        if (_jobs.empty()) {
            _wake.wait(lock);
            continue;
        }
        const auto next = _jobs.begin();
        // A copy: the job may be dropped while the thread waits for it.
        const Clock::time_point due = next->first.first;
        if (due > Clock::now()) {
            // Wakes at the due time, or sooner when post, postAt or the destructor notifies.
            _wake.wait_until(lock, due);
            continue;
        }
        Job job = std::move(next->second);
        _jobs.erase(next);
        // The job runs without the lock, so other threads can post or drop jobs meanwhile.
        lock.unlock();
        job();
        lock.lock();
    }
    // atEnd also runs unlocked, after the loop has stopped taking jobs.
    lock.unlock();
    if (atEnd) {
        atEnd();
    }
}

} // namespace kovra
