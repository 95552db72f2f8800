// SoundDecoder: one decoder over a sound file's bytes (SoundSource.h: in memory or on disk), giving
// 16-bit frames; each kind's library behind it (libsndfile, libvorbisfile, libopusfile, libmpg123).
#pragma once

#include "engine/audio/linux/SoundSource.h"

#include <cstdint>

namespace kovra {

class SoundDecoder {
public:
    // What `read` answers for a stream that breaks off: a decoder error, as a cut file gives.
    static constexpr int64_t kDamaged = -1;

    virtual ~SoundDecoder() = default;

    virtual int channels() const = 0;
    virtual int sampleRate() const = 0;
    // The frames the file says it holds (SoundFileTruncation.h says how far that is trusted); at
    // most INT64_MAX where the decoder cannot tell.
    virtual int64_t declaredFrames() const = 0;
    // The kind and coding as libsndfile's SF_FORMAT_* bits name them.
    virtual int format() const = 0;
    // Reads up to `frames` interleaved frames; 0 at the end of the stream, or kDamaged.
    virtual int64_t read(short* out, int64_t frames) = 0;
    // Moves to a frame; false where the decoder cannot seek in place (a fresh one may read up to it).
    virtual bool seek(int64_t frame) = 0;
    // Reads up to `count` bytes of the samples as stored; -1 where the decoder only converts.
    virtual int64_t readStored(unsigned char* /*out*/, int64_t /*count*/) { return -1; }
};

// A read and seek position over a file's body, for the libraries' callbacks. As with a file, the
// position may pass the end, where reads find nothing; offsets come from the files' headers, so a
// sum that overflows or falls before the start is refused. A read the file refuses is an error,
// which each callback reports as its library takes one, and so is every seek once the file is closed
// (SoundSource::closed): a library that took an error for the end of the file would search on.
class ByteCursor {
public:
    explicit ByteCursor(const SoundBody& body) : _body(body) {}

    int64_t size() const { return _body.size; }
    int64_t position() const { return _position; }
    // Copies up to `count` bytes from the position; how many, or -1 (and no move) when the file
    // cannot be read there.
    int64_t read(void* destination, int64_t count);
    // `whence` is SEEK_SET, SEEK_CUR or SEEK_END; the new position, or -1 (and no move).
    int64_t seek(int64_t offset, int whence);

private:
    SoundBody _body;
    int64_t _position = 0;
};

} // namespace kovra
