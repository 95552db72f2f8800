// MusicDecoding: a music track's decoding half: the file's reader, driven by a job on the decoding
// pool, and the buffers of frames it decodes ahead for the music thread to queue.
#pragma once

#include "engine/audio/linux/MusicDecodePool.h"
#include "engine/audio/linux/MusicReader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

// The music thread asks (a position, a loop count, room for buffers) and takes what was decoded;
// one job at a time does the work, a step at a time on MusicDecodePool, each step doing only work of
// the lane it runs on (MusicDecodePool.h). Both sides meet under one lock, never held over a read or
// an OpenAL call. Until the file is judged the track is opening; a file that cannot be played leaves
// it failed.
class MusicDecoding : public std::enable_shared_from_this<MusicDecoding> {
public:
    enum class Phase { Opening, Open, Failed };

    // Frames decoded, waiting for the music thread to queue them.
    struct Block {
        int64_t startFrame;
        int64_t frames;
        std::vector<short> pcm;
    };

    // What the music thread reads of the track.
    struct State {
        Phase phase = Phase::Opening;
        int channels = 0;
        int sampleRate = 0;
        int64_t lengthFrames = 0; // as judged
        int64_t fileFrames = -1;  // the frames really there, once the end has been read
        int64_t restFrame = 0;    // where an empty queue starts again
        double openingSeek = 0.0; // a position asked for before the rate was known, in seconds
        bool reaching = false;    // a position is still to be reached
        bool decoded = false;     // blocks wait to be queued
        bool done = false;        // decoded to the end, no loop left
    };

    // `wake` asks the music thread for a pass: something changed for it.
    MusicDecoding(std::unique_ptr<SoundSource> file, std::string path, std::function<void()> wake);

    State state() const;
    // The free buffers the job decodes ahead into; starts the job when it has work.
    void setRoom(std::size_t freeBuffers);
    // The next block decoded, if any, for a free buffer: the room is one less.
    std::optional<Block> take();
    // A queued block's samples, to decode into again.
    void giveBack(std::vector<short> pcm);
    // Drops what was decoded; the decoder goes to the frame, the loops start over.
    void flush(int64_t toFrame);
    // A position asked for, decided under one lock: kept for the judge while the file opens (the rate
    // unknown), else a flush to that frame within the track. True when it flushed: the source's queue
    // goes too.
    bool seekTo(double seconds);
    // -1 plays forever. A short track may have been decoded to its end already, before the count
    // allowed a loop: the job then starts it over from where its decoder stands, at the end.
    void setLoops(int64_t loops);
    // The track ended: the file's reads and seeks fail, and the job stops with the library call it
    // is in.
    void end();

private:
    // A position to reach. By reading: where a cut file really ends, before the position its decoder
    // was moved to and read nothing at, found by reading up to it (MusicReader::readTo).
    struct Target {
        int64_t frame;
        bool byReading = false;
    };

    bool hasWork() const;
    MusicDecodePool::Lane laneOfWork() const;
    void schedule();
    void step(MusicDecodePool::Lane lane);
    void flushTo(int64_t frame);
    int64_t frameAt(double seconds) const;
    void judge(std::unique_lock<std::mutex>& lock);
    void reachTarget(std::unique_lock<std::mutex>& lock);
    void decodeBuffer(std::unique_lock<std::mutex>& lock);
    MusicReader::Wanted wantedUntilFlushed(uint64_t flushed) const;

    std::atomic<bool> _ended{false};
    MusicReader _reader; // the job's alone
    std::string _path;
    std::function<void()> _wake;

    mutable std::mutex _mutex; // guards everything below
    State _state;
    bool _jobQueued = false; // a step is in the pool's line, or at work
    std::size_t _room = 0;
    int64_t _readFrame = 0; // the decoder's position
    std::optional<Target> _seekTarget;
    bool _judgeReadsWhole = false; // the judge's next step opens a file by reading it whole
    std::deque<Block> _decoded;
    std::vector<std::vector<short>> _spare; // blocks' samples, used again
    int64_t _loops = 0;
    int64_t _loopsLeft = 0;
    uint64_t _loopsChanged = 0; // moves on with every count set
    bool _breakLogged = false;
    // Moves on with every flush: what was decoded before is dropped. Read by the job between reads.
    std::atomic<uint64_t> _generation{0};
};

} // namespace kovra
