// ConcatenatedDecoder: the parts of one sound file played one after the other, each through a
// decoder of its own: MP3 files back to back, the links of an Ogg chain.
#pragma once

#include "engine/audio/linux/SoundDecoders.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kovra {

// Each part is opened once to count its frames when the file is judged, then again, without
// counting, as play or a seek reaches it: no part is read whole after the judge. Every part must
// have the first one's channels and rate.
class ConcatenatedDecoder : public SoundDecoder {
public:
    // Opens a part (counted from 0) at its start. `counting`: for the judge, its decoder declaring
    // the frames it holds, whatever that costs (libmpg123 scans every frame header of an MP3 file
    // whose tag does not count them); otherwise to play it, its count known.
    using Opener = std::function<DecoderOpening(std::size_t part, bool counting)>;
    // Why a part of another layout than the first cannot be played.
    using Mismatch =
        std::function<std::string(std::size_t part, const SoundDecoder& decoder, const SoundDecoder& first)>;

    // The parts judged: a decoder at the start of the first, or why there is none; its `restart`
    // makes fresh ones from the counts.
    static DecoderOpening judge(std::size_t parts, Opener open, const Mismatch& mismatch);

    int channels() const override { return _current->channels(); }
    int sampleRate() const override { return _current->sampleRate(); }
    // The sum of the parts' own counts; at most INT64_MAX.
    int64_t declaredFrames() const override { return _counts->frames; }
    int format() const override { return _current->format(); }
    int64_t read(short* out, int64_t frames) override;
    bool seek(int64_t frame) override;

private:
    // What the judge found, shared by the decoders restarted from it.
    struct Counts {
        Opener open;
        std::vector<int64_t> starts; // each part's first frame
        int64_t frames = 0;
    };

    ConcatenatedDecoder(std::shared_ptr<const Counts> counts, std::unique_ptr<SoundDecoder> first);
    bool openPart(std::size_t index);

    std::shared_ptr<const Counts> _counts;
    std::unique_ptr<SoundDecoder> _current; // of the part at _index
    std::size_t _index = 0;
};

} // namespace kovra
