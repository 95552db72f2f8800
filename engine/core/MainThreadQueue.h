// Work handed to the main thread from any thread, run there between frames.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace kovra {

// A first-in, first-out list of work that any thread may post to and the main thread drains. A drain
// runs only what was waiting when it began: work posted while it runs (by the work itself or by
// another thread) waits for the next drain. The shared queue is drained by the director at the start
// of every frame and by the host while the frame loop is stopped; it is where platform services
// deliver their asynchronous results.
class MainThreadQueue {
public:
    MainThreadQueue() = default;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // The process-wide queue; never destroyed, so a thread may post to it at any time.
    static MainThreadQueue& shared();

    // Any thread. Empty work is ignored.
    void post(std::function<void()> work);
    // Main thread: runs the waiting work in order of posting and returns how much ran. Safe to call
    // from inside running work (the inner drain takes what was posted since the outer one began).
    std::size_t drain();
    // Drops the waiting work unrun (the engine run it belonged to has ended).
    void clear();
    bool hasWaiting() const { return _anyWaiting.load(std::memory_order_acquire); }

private:
    mutable std::mutex _mutex;
    std::vector<std::function<void()>> _waiting; // guarded by _mutex
    std::atomic<bool> _anyWaiting{false};        // lets an idle drain skip the lock
};

} // namespace kovra
