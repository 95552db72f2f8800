// The music decoding threads: a line of steps for each lane, taken in turn.
#include "engine/audio/linux/MusicDecodePool.h"

#include <system_error>
#include <thread>

namespace kovra {

MusicDecodePool& MusicDecodePool::shared() {
    static MusicDecodePool* const pool = new MusicDecodePool;
    return *pool;
}

void MusicDecodePool::submit(Lane lane, Step step) {
    const std::lock_guard lock(_mutex);
    Line& line = _lines[static_cast<std::size_t>(lane)];
    line.steps.push_back(std::move(step));
    if (line.threads - line.busy == 0 && line.threads < kThreadsPerLane) {
        startThread(line);
    }
}

// With the lock held. A thread that cannot start leaves the step to the next one that does.
void MusicDecodePool::startThread(Line& line) {
    try {
        std::thread(&MusicDecodePool::run, this, std::ref(line)).detach();
        ++line.threads;
    } catch (const std::system_error&) {
    }
}

// A step is let go outside the lock: what it held (a file, a decoder) may go with it.
void MusicDecodePool::run(Line& line) {
    std::unique_lock lock(_mutex);
    while (!line.steps.empty()) {
        Step step = std::move(line.steps.front());
        line.steps.pop_front();
        ++line.busy;
        lock.unlock();
        step();
        step = nullptr;
        lock.lock();
        --line.busy;
    }
    --line.threads;
}

} // namespace kovra
