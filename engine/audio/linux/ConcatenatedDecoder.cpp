// The parts of a sound file decoded in turn.
#include "engine/audio/linux/ConcatenatedDecoder.h"

#include <algorithm>
#include <limits>

namespace kovra {

ConcatenatedDecoder::ConcatenatedDecoder(std::vector<SoundBody> parts, Opener open, const Mismatch& mismatch)
    : _parts(std::move(parts)), _open(std::move(open)) {
    for (std::size_t index = 0; index < _parts.size() && _failure.empty(); ++index) {
        DecoderOpening part = _open(_parts[index]);
        if (!part.decoder) {
            _failure = std::move(part.failure);
            break;
        }
        if (index > 0 &&
            (part.decoder->channels() != channels() || part.decoder->sampleRate() != sampleRate())) {
            _failure = mismatch(index, *part.decoder, *_current);
        }
        _starts.push_back(_frames);
        const int64_t frames = std::max<int64_t>(part.decoder->declaredFrames(), 0);
        _frames = frames > std::numeric_limits<int64_t>::max() - _frames ? std::numeric_limits<int64_t>::max()
                                                                         : _frames + frames;
        if (index == 0) {
            _current = std::move(part.decoder);
        }
    }
}

int64_t ConcatenatedDecoder::read(short* out, int64_t frames) {
    int64_t done = 0;
    while (done < frames) {
        const int64_t got = _current->read(out + done * channels(), frames - done);
        if (got == kDamaged) {
            return done > 0 ? done : kDamaged;
        }
        done += got;
        if (got == 0 && !openNext()) {
            break;
        }
    }
    return done;
}

bool ConcatenatedDecoder::seek(int64_t frame) {
    const auto after = std::upper_bound(_starts.begin() + 1, _starts.end(), frame);
    const auto index = static_cast<std::size_t>(after - _starts.begin() - 1);
    if (index != _index) {
        std::unique_ptr<SoundDecoder> part = _open(_parts[index]).decoder;
        if (!part) {
            return false;
        }
        _current = std::move(part);
        _index = index;
    }
    return _current->seek(frame - _starts[index]);
}

// A part that no longer opens (the file changed since) ends the stream there.
bool ConcatenatedDecoder::openNext() {
    if (_index + 1 >= _parts.size()) {
        return false;
    }
    std::unique_ptr<SoundDecoder> part = _open(_parts[_index + 1]).decoder;
    if (!part) {
        return false;
    }
    _current = std::move(part);
    ++_index;
    return true;
}

} // namespace kovra
