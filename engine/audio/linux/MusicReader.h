// MusicReader: a music track's file and decoder as the player's decoding job drives them: it judges
// the file, reaches positions and decodes buffers, every long step in slices that stop once the
// work is no longer wanted.
#pragma once

#include "engine/audio/linux/SoundFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kovra {

// One read of the decoder, at most a buffer of frames, is a slice: between slices the reader asks
// whether the work is still wanted, and stops if not. So a track that ends stops decoding at the end
// of the read it is in; its file's reads fail from then on too, so that a library's own long walk
// of the file (a scan of MP3 frame headers, of Ogg pages) ends as soon. One thread at a time.
class MusicReader {
public:
    static constexpr int64_t kFramesPerBuffer = 8192;
    // False once the work is no longer wanted (the track ended, another position was asked for).
    using Wanted = std::function<bool()>;

    // What one pass of the decoder gave: a buffer's frames, and where the file's end was met.
    struct Decoded {
        int64_t frames = 0;
        int64_t endFrame = -1; // the frames the file holds, when its end was read
        int64_t nextFrame = 0; // where the decoder is now
        bool done = false;     // the end, and no loop left
    };

    // Reads nothing yet. Once `ended` is set the file's reads fail.
    MusicReader(std::unique_ptr<SoundSource> file, std::string path, const std::atomic<bool>& ended);

    // Judges the file: its layout, and the length it really holds (said in one line when it cannot
    // be played, or plays short of what it declares). False when it cannot be played, or when the
    // track ended meanwhile (then nothing is said).
    bool open();
    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    // What decodes of the file, as judged.
    int64_t lengthFrames() const { return _lengthFrames; }

    // Moves the decoder to the frame; the frame reached (short of it where the file ends first).
    int64_t rewindTo(int64_t frame, const Wanted& wanted);
    // Fills `pcm` (a buffer of frames) from `frame`, where the decoder stands, starting the track over
    // while `loops` allow.
    Decoded decode(int64_t frame, int64_t& loops, std::vector<short>& pcm, const Wanted& wanted);

private:
    bool declaredEndsDecode();
    void measureLength();
    int64_t readUpTo(int64_t frame, const Wanted& wanted);
    bool wanted() const { return !_ended; }

    std::unique_ptr<SoundSource> _file; // until opened
    std::string _path;
    const std::atomic<bool>& _ended;
    std::unique_ptr<SoundFile> _sound;
    std::unique_ptr<SoundDecoder> _decoder; // null only when a fresh one could not be had
    std::vector<short> _scratch;            // what measuring reads
    // Moved in place and read nothing since: a file cut meanwhile reads nothing there, and does not
    // say where it ends.
    bool _sought = false;
    int _channels = 0;
    int _sampleRate = 0;
    int64_t _lengthFrames = 0;
};

} // namespace kovra
