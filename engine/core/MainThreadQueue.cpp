// The main thread's work queue: posts under a lock, drains by swapping the waiting list out.
#include "engine/core/MainThreadQueue.h"

namespace kovra {

MainThreadQueue& MainThreadQueue::shared() {
    static MainThreadQueue* const queue = new MainThreadQueue();
    return *queue;
}

void MainThreadQueue::post(std::function<void()> work) {
    if (!work) {
        return;
    }
    const std::lock_guard<std::mutex> lock(_mutex);
    _waiting.push_back(std::move(work));
    _anyWaiting.store(true, std::memory_order_release);
}

std::size_t MainThreadQueue::drain() {
    if (!hasWaiting()) {
        return 0;
    }
    std::vector<std::function<void()>> batch;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        batch.swap(_waiting);
        _anyWaiting.store(false, std::memory_order_relaxed);
    }
    // Outside the lock, so that the work may post more.
    for (const std::function<void()>& work : batch) {
        work();
    }
    return batch.size();
}

void MainThreadQueue::clear() {
    std::vector<std::function<void()>> dropped;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        dropped.swap(_waiting);
        _anyWaiting.store(false, std::memory_order_relaxed);
    }
}

} // namespace kovra
