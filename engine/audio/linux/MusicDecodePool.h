// MusicDecodePool: the few threads that read and decode music for every player, whatever the
// number of players made, ended or seeking.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace kovra {

// No file starves the others; this is where that holds. Each kind of work has a lane, a line of
// steps and threads of its own:
//
//   Feeding  a buffer decoded for a track, a read or two of its file (and, at a part's end, the next
//            part's decoder opened, its frames counted when the file was judged).
//   Sliced   work cut into slices or short by itself: a file judged by its headers and by counting the
//            frames that decode a slice at a time; a position reached in place (the decoder's own
//            seek) or by reading up to it a slice at a time; where a cut file ends, read up to the
//            position asked for.
//   Uncut    opening a file that may be read whole inside library calls the engine cannot cut
//            (SoundFile::opensByReadingWhole: an Ogg stream's page walk, an MPEG stream's frame walk
//            and libmpg123's scan), which takes seconds for hours of sound.
//
// The lane is decided when the step runs, by the work it finds then (MusicDecoding::step): a step
// that finds work of another lane (a seek asked while a feeding step waited in line, the judge's
// opening found to read the whole file) hands it over to that lane's line instead of doing it. So
// no seek or judge holds a thread that feeds, and no uncut opening holds a thread that seeks or
// starts a track. After each slice the job takes its place at the end of its line again: files
// judged or sought together go on together, and a track started meanwhile waits a slice, not a
// file.
//
// Steps handed over together start together, up to two threads a lane; a thread that finds its line
// empty lingers half a second for the next step before it ends, so that tracks that play keep their
// threads and none is left a second after the last. Never destroyed (steps may still run while
// statics are being destroyed at exit).
class MusicDecodePool {
public:
    enum class Lane { Feeding, Sliced, Uncut };
    static constexpr std::size_t kLanes = 3;
    static constexpr std::size_t kThreadsPerLane = 2;
    using Step = std::function<void()>;

    static MusicDecodePool& shared();

    // Any thread.
    void submit(Lane lane, Step step);

private:
    struct Line {
        std::deque<Step> steps;
        std::size_t threads = 0;
        std::size_t idle = 0; // threads waiting for a step
        std::condition_variable stepCame;
    };

    MusicDecodePool() = default;
    void startThread(Line& line);
    void run(Line& line);

    std::mutex _mutex; // guards everything below
    std::array<Line, kLanes> _lines;
};

} // namespace kovra
