// The audio notification bus.
#include "engine/audio/linux/KANotificationCenter.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace kovra {
namespace {

// Static initialisation runs on the thread that starts the process, which is the engine's thread.
const std::thread::id s_mainThread = std::this_thread::get_id();

} // namespace

KANotificationCenter* KANotificationCenter::getInstance() {
    // Made on first call; a function-local static is initialised once even when threads race, and
    // the pointer is never deleted.
    static KANotificationCenter* const s_center = new KANotificationCenter();
    return s_center;
}

bool KANotificationCenter::isMainThread() {
    // Any thread other than the one that ran static initialisation counts as off the main thread.
    return std::this_thread::get_id() == s_mainThread;
}

void KANotificationCenter::addObserver(const void* owner, const std::string& name, Observer observer) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Each observation gets the next id, so delivery can tell it apart from one added later with
    // the same owner and name.
    _observations.push_back({_nextId++, owner, name, std::move(observer)});
}

void KANotificationCenter::removeObserver(const void* owner) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::erase_if(_observations, [owner](const Observation& entry) { return entry.owner == owner; });
}

void KANotificationCenter::removeObserver(const void* owner, const std::string& name) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::erase_if(_observations, [owner, &name](const Observation& entry) {
        return entry.owner == owner && entry.name == name;
    });
}

void KANotificationCenter::post(const std::string& name) {
    // The name is copied into the task because a queued post runs after the caller's string may be
    // gone.
    runOnMainThread([this, name] { deliver(name); });
}

void KANotificationCenter::runOnMainThread(std::function<void()> function) {
    if (isMainThread()) {
        function();
        return;
    }
    MainThreadRunner runner;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_runner) {
            // Without a runner the work waits in _pending for dispatchPending or for the next
            // runner installed.
            _pending.push_back(std::move(function));
            return;
        }
        // The runner is copied under the lock and called after the lock is released, so it may
        // call back into the bus.
        runner = _runner;
    }
    runner(std::move(function));
}

KANotificationCenter::MainThreadRunner KANotificationCenter::setMainThreadRunner(MainThreadRunner runner) {
    std::deque<std::function<void()>> handOver;
    MainThreadRunner previous;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        previous = std::exchange(_runner, runner);
        // Only a non-empty runner takes the queue. The queue is handed over outside the lock, in
        // the order it was filled.
        if (runner) {
            handOver.swap(_pending);
        }
    }
    for (std::function<void()>& function : handOver) {
        runner(std::move(function));
    }
    return previous;
}

void KANotificationCenter::dispatchPending() {
    for (;;) {
        std::function<void()> function;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_pending.empty()) {
                return;
            }
            // One function is taken per lock, so work it queues while it runs is picked up by the
            // same loop.
            function = std::move(_pending.front());
            _pending.pop_front();
        }
        function();
    }
}

void KANotificationCenter::deliver(const std::string& name) {
    std::vector<uint64_t> ids;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const Observation& entry : _observations) {
            if (entry.name == name) {
                // Ids are snapshotted in registration order; an observer added during delivery is
                // not called for this post.
                ids.push_back(entry.id);
            }
        }
    }
    // Each observation is looked up again before its call: an earlier observer may have removed it.
    for (uint64_t id : ids) {
        Observer observer;
        if (stillObserved(id, &observer)) {
            observer();
        }
    }
}

bool KANotificationCenter::stillObserved(uint64_t id, Observer* observer) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = std::find_if(_observations.begin(), _observations.end(),
                              [id](const Observation& entry) { return entry.id == id; });
    if (found == _observations.end()) {
        return false;
    }
    *observer = found->observer;
    return true;
}

} // namespace kovra
