// MusicSource: one music player's OpenAL source and its four buffers, with the frames of the track
// each queued buffer holds.
#pragma once

#include <AL/al.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace kovra {

// Used on the music thread only (MusicSourceThread.h), whose context is current there: every call
// checks that in debug builds.
class MusicSource {
public:
    // 4 x 8192 frames is about 0.7 s ahead at 44.1 kHz: several frames of the game may stall meanwhile.
    static constexpr int kBufferCount = 4;

    // The source and its buffers; false when OpenAL refuses (`release` deletes what was made).
    bool make();
    void release();

    ALint state() const;
    // A stopped source holds only buffers it played: every step that leaves fresh buffers on a stopped
    // source starts it again, or rewinds it. `state` is the one read before.
    void releasePlayed(ALint state);
    // Queues the frames (16-bit, interleaved) on a free buffer; `before` is the state read before
    // the played buffers were taken off.
    void queue(const std::vector<short>& pcm, int64_t frames, int channels, int sampleRate,
               int64_t startFrame, ALint before);
    // Stops and takes every buffer off.
    void clear();
    void play();
    void pause();
    void rewind();
    void setGain(float gain);
    // Where play stands in the track, within a file of `fileFrames` (when known), where a buffer may
    // run across the loop's restart. With nothing queued: the end of the last buffer played, or
    // `restFrame` (where the decoding starts again) once the queue was cleared.
    int64_t position(int64_t restFrame, int64_t fileFrames) const;

    std::size_t freeBuffers() const { return _free.size(); }
    bool empty() const { return _queued.empty(); }

private:
    struct Queued {
        int64_t startFrame; // where in the file the buffer begins
        int64_t frames;
    };

    void unqueue(std::size_t count);

    ALuint _source = 0;
    std::array<ALuint, kBufferCount> _buffers{};
    std::vector<ALuint> _free;
    std::deque<Queued> _queued;
    std::optional<int64_t> _playedTo; // the end of the last buffer played, until the queue is cleared
};

} // namespace kovra
