// A music track's reading and decoding, long work in slices, all of it stopping when the track ends.
#include "engine/audio/linux/MusicReader.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <limits>

namespace kovra {
namespace {

// A file whose reads fail once the track has ended.
class EndingSource : public SoundSource {
public:
    EndingSource(std::unique_ptr<SoundSource> file, const std::atomic<bool>& ended)
        : _file(std::move(file)), _ended(ended) {}

    int64_t size() const override { return _file->size(); }
    int64_t read(int64_t offset, void* out, int64_t count) const override {
        return _ended ? -1 : _file->read(offset, out, count);
    }
    bool closed() const override { return _ended; }

private:
    std::unique_ptr<SoundSource> _file;
    const std::atomic<bool>& _ended;
};

} // namespace

MusicReader::MusicReader(std::unique_ptr<SoundSource> file, std::string path, const std::atomic<bool>& ended)
    : _file(std::make_unique<EndingSource>(std::move(file), ended)), _path(std::move(path)), _ended(ended) {}

// A file whose opening reads it whole waits for the uncut lane: the look at its first bytes comes
// before, on the sliced one.
MusicReader::Judged MusicReader::judge() {
    if (!_opensByReadingWhole) {
        _opensByReadingWhole = SoundFile::opensByReadingWhole(*_file);
        if (*_opensByReadingWhole) {
            return Judged::Unfinished;
        }
    }
    if (!_sound && !open()) {
        return Judged::Unplayable;
    }
    if (_reading) {
        if (!readSlice([this] { return wanted(); })) {
            return wanted() ? Judged::Unfinished : Judged::Unplayable;
        }
        _lengthFrames = _reading->reached;
        _reading.reset();
        _decoder = _sound->reopen();
    }
    return verdict();
}

// Opens the file's decoder; where the declared length is not what decodes, counting the frames that
// do starts, from a fresh decoder at each end: a failed seek may leave one unusable. A track ended
// while its file opens has its reads fail: what they make of the file is not told.
bool MusicReader::open() {
    SoundFile::Opening opening = SoundFile::open(std::move(_file));
    if (!wanted()) {
        return false;
    }
    if (!opening.file) {
        const bool cut = opening.length == DeclaredLength::Cut;
        log("KAStreamingPlayer: cannot open music file %s: %s%s", _path.c_str(), cut ? "truncated, and " : "",
            opening.failure.c_str());
        return false;
    }
    _sound = std::move(opening.file);
    _decoder = std::move(opening.decoder);
    _channels = _decoder->channels();
    _sampleRate = _decoder->sampleRate();
    _scratch.resize(static_cast<size_t>(kFramesPerBuffer) * static_cast<size_t>(_channels));
    _declaredFrames = std::max<int64_t>(_decoder->declaredFrames(), 0);
    _lengthFrames = _declaredFrames;
    if (_lengthFrames == 0 || !declaredEndsDecode()) {
        startReading(std::numeric_limits<int64_t>::max());
    }
    return true;
}

MusicReader::Judged MusicReader::verdict() {
    const DeclaredLength declared = _sound->length();
    if (!wanted()) {
        return Judged::Unplayable;
    }
    // The file changed or failed since it was opened: a fresh decoder could not be had.
    if (_decoder == nullptr) {
        log("KAStreamingPlayer: cannot open music file %s: it stopped reading while it was judged",
            _path.c_str());
        return Judged::Unplayable;
    }
    if (_lengthFrames == 0) {
        log("KAStreamingPlayer: music file %s %s", _path.c_str(),
            declared == DeclaredLength::Cut ? "is truncated: nothing of it decodes"
                                            : "holds no sound that decodes");
        return Judged::Unplayable;
    }
    if (declared == DeclaredLength::Cut ||
        (declared == DeclaredLength::Exact && _lengthFrames < _declaredFrames)) {
        log("KAStreamingPlayer: music file %s is truncated: it plays the %.3f s it holds", _path.c_str(),
            static_cast<double>(_lengthFrames) / _sampleRate);
    }
    return Judged::Playable;
}

// Whether the first and the last declared frames decode, the decoder then back at the start. A
// compressed stream that lost its end, or whose length is unknown or a guess, declares frames it
// does not hold (an Ogg without its end and a FLAC of unknown length the largest count there is) or
// none; one damaged in its first frames decodes nothing from the start, where play begins, though
// its end decodes.
bool MusicReader::declaredEndsDecode() {
    const bool decodes = _decoder->read(_scratch.data(), 1) == 1 && _decoder->seek(_lengthFrames - 1) &&
                         _decoder->read(_scratch.data(), 1) == 1;
    return rewind() && decodes;
}

// ---- Ways to a position ----

std::optional<int64_t> MusicReader::reach(int64_t frame, const Wanted& wanted) {
    const bool readingThere = _reading && _reading->target == frame;
    if (!readingThere) {
        if (seekInPlace(frame)) {
            return frame;
        }
        startReading(frame);
    }
    return readOn(wanted);
}

std::optional<int64_t> MusicReader::readTo(int64_t frame, const Wanted& wanted) {
    if (!_reading || _reading->target != frame) {
        startReading(frame);
    }
    return readOn(wanted);
}

// False where the decoder cannot seek in place (GSM 6.10 in a WAV, a FLAC whose frames give no seek
// points), or there is none.
bool MusicReader::seekInPlace(int64_t frame) {
    if (_decoder == nullptr || !_decoder->seek(frame)) {
        return false;
    }
    _reading.reset();
    _sought = true;
    return true;
}

void MusicReader::startReading(int64_t frame) {
    _sought = false;
    _decoder = _sound->reopen();
    _reading = Reading{frame, 0};
}

// Where the reading stands after another slice: the frame reached, or none until it is there.
std::optional<int64_t> MusicReader::readOn(const Wanted& wanted) {
    if (!readSlice(wanted)) {
        return std::nullopt;
    }
    const int64_t reached = _reading->reached;
    _reading.reset();
    return reached;
}

// Reads on towards the frame for a slice; true once there, or where the file ends first.
bool MusicReader::readSlice(const Wanted& wanted) {
    Reading& reading = *_reading;
    for (int read = 0; read < kReadsPerSlice; ++read) {
        if (_decoder == nullptr || reading.reached >= reading.target) {
            return true;
        }
        if (!wanted()) {
            return false;
        }
        const int64_t got =
            _decoder->read(_scratch.data(), std::min(kFramesPerBuffer, reading.target - reading.reached));
        if (got <= 0) {
            return true;
        }
        reading.reached += got;
    }
    return _decoder == nullptr || reading.reached >= reading.target;
}

// Back to the start, in place or with a fresh decoder; false when none could be had.
bool MusicReader::rewind() {
    if (seekInPlace(0)) {
        return true;
    }
    _sought = false;
    _decoder = _sound->reopen();
    return _decoder != nullptr;
}

// ---- Decoding ----

MusicReader::Decoded MusicReader::decode(int64_t frame, int64_t& loops, std::vector<short>& pcm,
                                         const Wanted& wanted) {
    Decoded decoded;
    pcm.resize(static_cast<size_t>(kFramesPerBuffer) * static_cast<size_t>(_channels));
    while (decoded.frames < kFramesPerBuffer && wanted()) {
        const int64_t got = _decoder != nullptr ? _decoder->read(pcm.data() + decoded.frames * _channels,
                                                                 kFramesPerBuffer - decoded.frames)
                                                : 0;
        if (got > 0) {
            decoded.frames += got;
            frame += got;
            _sought = false;
            continue;
        }
        if (_sought && frame < _lengthFrames) {
            decoded.endToFind = true;
            break;
        }
        // The end of what is really in the file, whatever the header said, or where its decoder
        // broke off. A file with nothing in it would loop forever without producing a frame.
        decoded.endFrame = frame;
        if (frame <= 0 || loops == 0 || !rewind()) {
            decoded.done = true;
            break;
        }
        loops -= loops > 0 ? 1 : 0;
        frame = 0;
    }
    decoded.nextFrame = frame;
    return decoded;
}

} // namespace kovra
