// Waiting in a test for what another thread or process does: the wait ends as soon as it has happened,
// and only a fault makes it last the whole patience, which is long enough that a machine busy on every
// core slows a passing test down but never fails it.
#pragma once

#include "engine/core/MainThreadQueue.h"

#include <chrono>
#include <concepts>
#include <thread>

namespace kovra::test {

// How long a test waits for what must come.
inline constexpr std::chrono::seconds kPatience{60};

// Checks done() until it holds or the patience has passed, running pump() between checks (the test's
// share of the work: a frame, the main-thread queue drained) and pausing a little after it, so that
// the thread waited for has the processor meanwhile. Whether done() held.
template <std::predicate Done, std::invocable Pump>
bool waitUntil(Done&& done, Pump&& pump, std::chrono::milliseconds patience = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// What a test runs between checks when it has nothing to do: the awaited work runs by itself.
inline void nothing() {}

// What a test runs between checks when what it awaits comes through the shared main-thread queue, as
// the frame loop does.
inline void drainMainThreadQueue() {
    MainThreadQueue::shared().drain();
}

// The same with nothing to run between checks.
template <std::predicate Done> bool waitUntil(Done&& done, std::chrono::milliseconds patience = kPatience) {
    return waitUntil(done, nothing, patience);
}

// The same for what arrives through the shared main-thread queue.
template <std::predicate Done> bool drainUntil(Done&& done, std::chrono::milliseconds patience = kPatience) {
    return waitUntil(done, drainMainThreadQueue, patience);
}

} // namespace kovra::test
