// MusicDecodePool: the few threads that read and decode music for every player, whatever the
// number of players made, ended or seeking.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace kovra {

// No file starves the others; this is where that holds. A step of a player's decoding job is of one
// of two kinds, each with a line and threads of its own: feeding (a buffer decoded for a track, a
// read or two of its file) and long work (judging a file, reaching a position), which may take
// seconds, some of them inside one library call that cannot be cut (a scan of every MP3 frame
// header, a seek without a seek table). So no judge or seek, however slow, holds a thread that feeds
// the tracks that play. Long work the engine can cut (counting the frames that decode, reading up to
// a position) comes in slices (MusicReader), after each of which the job takes its place at the end
// of its line again: files judged or sought together go on together, and a track started meanwhile
// waits a slice, not a file. Threads start as steps come, up to two a line, and each ends as soon as
// it finds its line empty: none is left once music stops. Never destroyed (steps may still run while
// statics are being destroyed at exit).
class MusicDecodePool {
public:
    enum class Lane { Feeding, Long };
    static constexpr std::size_t kThreadsPerLane = 2;
    using Step = std::function<void()>;

    static MusicDecodePool& shared();

    // Any thread.
    void submit(Lane lane, Step step);

private:
    struct Line {
        std::deque<Step> steps;
        std::size_t threads = 0;
        std::size_t busy = 0; // threads inside a step
    };

    MusicDecodePool() = default;
    void startThread(Line& line);
    void run(Line& line);

    std::mutex _mutex; // guards everything below
    std::array<Line, 2> _lines;
};

} // namespace kovra
