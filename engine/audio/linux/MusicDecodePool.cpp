// The music decoding threads: one line of jobs, taken in turn.
#include "engine/audio/linux/MusicDecodePool.h"

#include <system_error>
#include <thread>

namespace kovra {

MusicDecodePool& MusicDecodePool::shared() {
    static MusicDecodePool* const pool = new MusicDecodePool;
    return *pool;
}

void MusicDecodePool::submit(Job job) {
    const std::lock_guard lock(_mutex);
    _jobs.push_back(std::move(job));
    if (_threads - _busy == 0 && _threads < kMaxThreads) {
        startThread();
    }
}

std::size_t MusicDecodePool::threads() const {
    const std::lock_guard lock(_mutex);
    return _threads;
}

// With the lock held. A thread that cannot start leaves the job to the next one that does.
void MusicDecodePool::startThread() {
    try {
        std::thread(&MusicDecodePool::run, this).detach();
        ++_threads;
    } catch (const std::system_error&) {
    }
}

// A job that is done is let go outside the lock: what it held (a file, a decoder) goes with it.
void MusicDecodePool::run() {
    std::unique_lock lock(_mutex);
    while (!_jobs.empty()) {
        Job job = std::move(_jobs.front());
        _jobs.pop_front();
        ++_busy;
        lock.unlock();
        const bool more = job();
        if (!more) {
            job = nullptr;
        }
        lock.lock();
        --_busy;
        if (more) {
            _jobs.push_back(std::move(job));
        }
    }
    --_threads;
}

} // namespace kovra
