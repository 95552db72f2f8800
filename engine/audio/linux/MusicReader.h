// MusicReader: a music track's file and decoder as the player's decoding job drives them: it judges
// the file, reaches positions and decodes buffers, long work in slices, all of it stopping once it is
// no longer wanted.
#pragma once

#include "engine/audio/linux/SoundFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

// One read of the decoder, at most a buffer of frames, is a step: between steps the reader asks
// whether the work is still wanted, and stops if not; from the track's end on, its file's reads and
// seeks fail too (SoundDecoder.h), so that a library's own walk of the file (a scan of MP3 frame
// headers, of Ogg pages) ends with the call it is in. Work that reads a file through (counting the
// frames that decode, reading up to a position) comes in slices of a few reads, after which the job
// lets other work have its turn and comes back (MusicDecodePool.h). Which lane each call needs:
// `judge` the uncut one while `judgeReadsWhole`, else the sliced one, as `reach` and `readTo` do;
// `decode` reads a buffer, at most, and opens the decoder of a file's next part, counted when
// judged. One thread at a time: the decoding job's.
//
// Three ways to a position. In place: the decoder's own seek, at once; a decoder that cannot (GSM
// 6.10, a damaged chain) fails it. By reading: a fresh decoder reads up to the frame, a slice at a
// time. Back to the start, for a loop: in place, or a fresh decoder. A decoder moved in place into a
// file cut since it was judged reads nothing there, and does not say where the file ends: `decode`
// then asks for that to be read (Decoded::endToFind), as long work.
class MusicReader {
public:
    static constexpr int64_t kFramesPerBuffer = 8192;
    // Reads of a buffer's frames in a slice: about 1.5 s of sound at 44.1 kHz.
    static constexpr int kReadsPerSlice = 8;
    // False once the work is no longer wanted (the track ended, another position was asked for).
    using Wanted = std::function<bool()>;

    enum class Judged { Playable, Unplayable, Unfinished };

    // What one pass of the decoder gave: a buffer's frames, and where the file's end was met.
    struct Decoded {
        int64_t frames = 0;
        int64_t endFrame = -1;  // the frames the file holds, when its end was read
        int64_t nextFrame = 0;  // where the decoder is now
        bool done = false;      // the end, and no loop left
        bool endToFind = false; // read nothing where moved in place: readTo(nextFrame) finds the end
    };

    // Reads nothing yet. Once `ended` is set the file's reads fail.
    MusicReader(std::unique_ptr<SoundSource> file, std::string path, const std::atomic<bool>& ended);

    // Judges the file, a slice at a time (Unfinished until it has): its layout, and the length it
    // really holds (said in one line when it cannot be played, or plays short of what it declares).
    // Unplayable when it cannot be played, or when the track ended meanwhile (then nothing is said).
    // Its first step looks at the file's first bytes, to tell whether opening it reads it whole.
    Judged judge();
    // Whether the judge's next step opens the file by reading it whole, in calls that cannot be cut.
    bool judgeReadsWhole() const { return !_sound && _opensByReadingWhole.value_or(false); }
    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    // What decodes of the file, as judged.
    int64_t lengthFrames() const { return _lengthFrames; }

    // Moves the decoder to the frame, in place, or by reading where it cannot: the frame reached
    // (short of it where the file ends first), or none until the slices have.
    std::optional<int64_t> reach(int64_t frame, const Wanted& wanted);
    // The same by reading only, from a fresh decoder.
    std::optional<int64_t> readTo(int64_t frame, const Wanted& wanted);
    // Fills `pcm` (a buffer of frames) from `frame`, where the decoder stands, starting the track over
    // while `loops` allow.
    Decoded decode(int64_t frame, int64_t& loops, std::vector<short>& pcm, const Wanted& wanted);

private:
    // A fresh decoder reading up to a frame.
    struct Reading {
        int64_t target = 0;
        int64_t reached = 0;
    };

    bool open();
    Judged verdict();
    bool declaredEndsDecode();
    bool seekInPlace(int64_t frame);
    void startReading(int64_t frame);
    std::optional<int64_t> readOn(const Wanted& wanted);
    bool readSlice(const Wanted& wanted);
    bool rewind();
    bool wanted() const { return !_ended; }

    std::unique_ptr<SoundSource> _file;       // until opened
    std::optional<bool> _opensByReadingWhole; // once the file's first bytes were looked at
    std::string _path;
    const std::atomic<bool>& _ended;
    std::unique_ptr<SoundFile> _sound;
    std::unique_ptr<SoundDecoder> _decoder; // null only when a fresh one could not be had
    std::vector<short> _scratch;            // what reading up to a frame reads
    std::optional<Reading> _reading;        // counting the frames that decode is reading to the end
    // Moved in place and read nothing since: a file cut since it was judged reads nothing there, and
    // does not say where it ends. Reading on clears it; so does a fresh decoder, which reads from
    // the start.
    bool _sought = false;
    int _channels = 0;
    int _sampleRate = 0;
    int64_t _declaredFrames = 0;
    int64_t _lengthFrames = 0;
};

} // namespace kovra
