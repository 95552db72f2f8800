// MusicDecodePool: the few threads that read and decode music for every player, whatever the
// number of players made, ended or seeking.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace kovra {

// Jobs wait in one line. A job does one step (a player's: judge its file, reach a position, decode a
// buffer), answers whether it has more to do, and then takes its place at the end of the line again,
// so that tracks take turns; a long step (judging a long file) holds one thread, and the other serves
// the rest. Threads start as jobs come, up to kMaxThreads, and each one ends as soon as it finds the
// line empty: none is left once music stops. Never destroyed (jobs may still run while statics are
// being destroyed at exit).
class MusicDecodePool {
public:
    static constexpr std::size_t kMaxThreads = 2;
    // Does a step of work; true while there is more.
    using Job = std::function<bool()>;

    static MusicDecodePool& shared();

    // Any thread.
    void submit(Job job);
    // Threads alive now.
    std::size_t threads() const;

private:
    MusicDecodePool() = default;
    void startThread();
    void run();

    mutable std::mutex _mutex; // guards everything below
    std::deque<Job> _jobs;
    std::size_t _threads = 0;
    std::size_t _busy = 0; // threads inside a job
};

} // namespace kovra
