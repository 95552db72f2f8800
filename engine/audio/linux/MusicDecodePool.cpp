// The music decoding threads: a line of steps for each lane, taken in turn.
#include "engine/audio/linux/MusicDecodePool.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace kovra {
namespace {

// Tracks that play hand a step over every few hundred milliseconds: their threads stay.
constexpr auto kLinger = std::chrono::milliseconds(500);

} // namespace

MusicDecodePool& MusicDecodePool::shared() {
    static MusicDecodePool* const pool = new MusicDecodePool;
    return *pool;
}

// A waiting thread takes the step; steps more than the threads waiting start threads of their own.
void MusicDecodePool::submit(Lane lane, Step step) {
    const std::lock_guard lock(_mutex);
    Line& line = _lines[static_cast<std::size_t>(lane)];
    line.steps.push_back(std::move(step));
    if (line.steps.size() > line.idle && line.threads < kThreadsPerLane) {
        startThread(line);
    }
    line.stepCame.notify_one();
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
    for (;;) {
        if (line.steps.empty()) {
            ++line.idle;
            const bool came = line.stepCame.wait_for(lock, kLinger, [&line] { return !line.steps.empty(); });
            --line.idle;
            if (!came) {
                break;
            }
        }
        Step step = std::move(line.steps.front());
        line.steps.pop_front();
        lock.unlock();
        step();
        step = nullptr;
        lock.lock();
    }
    --line.threads;
}

} // namespace kovra
