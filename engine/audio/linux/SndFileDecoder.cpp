// The libsndfile decoder, reading through its virtual I/O from memory.
#include "engine/audio/linux/SndFileFrames.h"
#include "engine/audio/linux/SoundDecoders.h"

#include <sndfile.h>

#include <algorithm>

namespace kovra {
namespace {

sf_count_t cursorLength(void* user) {
    return static_cast<ByteCursor*>(user)->size();
}

sf_count_t cursorSeek(sf_count_t offset, int whence, void* user) {
    return static_cast<ByteCursor*>(user)->seek(offset, whence);
}

// libsndfile's virtual I/O has no read error: a read that fails reads nothing, the end of the file to
// it, and a failed seek (-1) is the error it takes.
sf_count_t cursorRead(void* destination, sf_count_t count, void* user) {
    return std::max<sf_count_t>(static_cast<ByteCursor*>(user)->read(destination, count), 0);
}

sf_count_t cursorWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t cursorTell(void* user) {
    return static_cast<ByteCursor*>(user)->position();
}

class SndFileDecoder : public SoundDecoder {
public:
    explicit SndFileDecoder(const SoundBody& body) : _cursor(body) {
        SF_VIRTUAL_IO io{cursorLength, cursorSeek, cursorRead, cursorWrite, cursorTell};
        _file = sf_open_virtual(&io, SFM_READ, &_info, &_cursor);
    }
    ~SndFileDecoder() override {
        if (_file != nullptr) {
            sf_close(_file);
        }
    }
    SndFileDecoder(const SndFileDecoder&) = delete;
    SndFileDecoder& operator=(const SndFileDecoder&) = delete;

    std::string failure() const {
        return _file != nullptr ? std::string() : "not a sound file the engine reads";
    }

    int channels() const override { return _info.channels; }
    int sampleRate() const override { return _info.samplerate; }
    int64_t declaredFrames() const override { return _info.frames; }
    int format() const override { return _info.format; }
    int64_t read(short* out, int64_t frames) override { return readShortFrames(_file, _info, out, frames); }
    // libsndfile reaches a frame of GSM 6.10 by decoding every block before it, and goes on doing so
    // when the reads fail: such a stream does not seek in place, so that the player reaches a frame
    // by its own reads, which stop when the track ends.
    bool seek(int64_t frame) override {
        return (_info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_GSM610 &&
               sf_seek(_file, frame, SEEK_SET) == frame;
    }
    int64_t readStored(unsigned char* out, int64_t count) override { return sf_read_raw(_file, out, count); }

private:
    ByteCursor _cursor; // read through by libsndfile while the file is open
    SF_INFO _info{};
    SNDFILE* _file = nullptr;
};

} // namespace

DecoderOpening openSndFileDecoder(const SoundBody& body) {
    return openingOf(std::make_unique<SndFileDecoder>(body));
}

} // namespace kovra
