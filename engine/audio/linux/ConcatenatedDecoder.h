// ConcatenatedDecoder: the parts of one sound file played one after the other, each through a
// decoder of its own: MP3 files back to back, the links of an Ogg chain that share a serial number.
#pragma once

#include "engine/audio/linux/SoundDecoders.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kovra {

// Each part is opened once to count its frames, then again as play reaches it. Every part must
// have the first one's channels and rate.
class ConcatenatedDecoder : public SoundDecoder {
public:
    using Opener = std::function<DecoderOpening(const SoundBody& part)>;
    // Why a part (counted from 0) of another layout than the first cannot be played.
    using Mismatch =
        std::function<std::string(std::size_t part, const SoundDecoder& decoder, const SoundDecoder& first)>;

    ConcatenatedDecoder(std::vector<SoundBody> parts, Opener open, const Mismatch& mismatch);

    // Empty when every part opened with the first one's layout.
    const std::string& failure() const { return _failure; }

    int channels() const override { return _current->channels(); }
    int sampleRate() const override { return _current->sampleRate(); }
    // The sum of the parts' own counts; at most INT64_MAX.
    int64_t declaredFrames() const override { return _frames; }
    int format() const override { return _current->format(); }
    int64_t read(short* out, int64_t frames) override;
    bool seek(int64_t frame) override;

private:
    bool openNext();

    std::vector<SoundBody> _parts;
    Opener _open;
    std::vector<int64_t> _starts; // each part's first frame
    int64_t _frames = 0;
    std::unique_ptr<SoundDecoder> _current; // of the part at _index
    std::size_t _index = 0;
    std::string _failure;
};

} // namespace kovra
