// The parts of a sound file decoded in turn.
#include "engine/audio/linux/ConcatenatedDecoder.h"

#include <algorithm>
#include <limits>

namespace kovra {

// Every part is opened with counting; only the first part's decoder is kept, and each later one is
// dropped at the end of its iteration once measured.
DecoderOpening ConcatenatedDecoder::judge(std::size_t parts, Opener open, const Mismatch& mismatch) {
    auto counts = std::make_shared<Counts>();
    std::unique_ptr<SoundDecoder> first;
    for (std::size_t index = 0; index < parts; ++index) {
        DecoderOpening part = open(index, true);
        // A later part that does not open (a chain cut in its headers) ends the stream before it.
        if (!part.decoder && index > 0) {
            break;
        }
        // Only a failure of the first part fails the whole file, with that part's own failure.
        if (!part.decoder) {
            return {nullptr, std::move(part.failure)};
        }
        // Each later part is compared against the first, so all parts share its layout.
        if (index > 0 && (part.decoder->channels() != first->channels() ||
                          part.decoder->sampleRate() != first->sampleRate())) {
            return {nullptr, mismatch(index, *part.decoder, *first)};
        }
        // The running total before this part is its start: parts of 1000 and 500 frames give
        // starts {0, 1000} and frames 1500.
        counts->starts.push_back(counts->frames);
        // A negative declared count is treated as 0.
        const int64_t frames = std::max<int64_t>(part.decoder->declaredFrames(), 0);
        // The sum saturates at INT64_MAX instead of overflowing.
        counts->frames = frames > std::numeric_limits<int64_t>::max() - counts->frames
                             ? std::numeric_limits<int64_t>::max()
                             : counts->frames + frames;
        if (index == 0) {
            first = std::move(part.decoder);
        }
    }
    // The opener moves into the counts only after the loop, which still needed it.
    counts->open = std::move(open);
    std::shared_ptr<const Counts> judged = std::move(counts);
    DecoderOpening opening{std::unique_ptr<SoundDecoder>(new ConcatenatedDecoder(judged, std::move(first))),
                           {}};
    // A part that no longer opens (the file changed since) leaves none.
    opening.restart = [judged]() -> std::unique_ptr<SoundDecoder> {
        // Reopens part 0 without counting, since the counts are already known.
        std::unique_ptr<SoundDecoder> first = judged->open(0, false).decoder;
        return first ? std::unique_ptr<SoundDecoder>(new ConcatenatedDecoder(judged, std::move(first)))
                     : nullptr;
    };
    return opening;
}

ConcatenatedDecoder::ConcatenatedDecoder(std::shared_ptr<const Counts> counts,
                                         std::unique_ptr<SoundDecoder> first)
    : _counts(std::move(counts)), _current(std::move(first)) {}

int64_t ConcatenatedDecoder::read(short* out, int64_t frames) {
    int64_t done = 0;
    while (done < frames) {
        // The offset is done × channels because samples are interleaved.
        const int64_t got = _current->read(out + done * channels(), frames - done);
        if (got == kDamaged) {
            // Frames already read are kept; damage is reported only when none were.
            return done > 0 ? done : kDamaged;
        }
        done += got;
        // A part that no longer opens (the file changed since) ends the stream there.
        if (got == 0 && (_index + 1 >= _counts->starts.size() || !openPart(_index + 1))) {
            break;
        }
    }
    return done;
}

bool ConcatenatedDecoder::seek(int64_t frame) {
    const std::vector<int64_t>& starts = _counts->starts;
    // Searching from the second start finds the part whose start is at or before frame. With
    // starts {0, 1000}, frame 1200 gives part 1 at offset 200 and frame 500 gives part 0; a
    // negative frame also lands in part 0.
    const auto after = std::upper_bound(starts.begin() + 1, starts.end(), frame);
    const auto index = static_cast<std::size_t>(after - starts.begin() - 1);
    // The current part is reused without reopening; otherwise the part is opened, and then the
    // seek is made relative to its start.
    return (index == _index || openPart(index)) && _current->seek(frame - starts[index]);
}

bool ConcatenatedDecoder::openPart(std::size_t index) {
    std::unique_ptr<SoundDecoder> part = _counts->open(index, false).decoder;
    // On failure, _current and _index stay as they were.
    if (!part) {
        return false;
    }
    _current = std::move(part);
    _index = index;
    return true;
}

} // namespace kovra
