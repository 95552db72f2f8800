// The Ogg decoders: libvorbisfile and libopusfile, both of which read every link of a chain.
#include "engine/audio/linux/SoundDecoders.h"

#include "engine/audio/linux/ConcatenatedDecoder.h"
#include "engine/core/StringUtils.h"

#include <opusfile.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <limits>

namespace kovra {
namespace {

// Fills up to `frames` frames from `step(out, frames)`, which answers some frames, 0 at the end or
// a negative error. What was read before an error is kept; the next call answers the error.
template <class Step>
int64_t readInSteps(short* out, int64_t frames, int channels, bool& damaged, Step step) {
    if (damaged) {
        return SoundDecoder::kDamaged;
    }
    int64_t done = 0;
    while (done < frames) {
        const int64_t got = step(out + done * channels, frames - done);
        if (got < 0) {
            damaged = true;
            return done > 0 ? done : SoundDecoder::kDamaged;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

// One link whose layout differs from the first link's: a chain the buffers of one layout cannot
// hold.
std::string linksDiffer(int link, int channels, long rate, int firstChannels, long firstRate) {
    return StringUtils::format("a chain of Ogg streams whose link %d differs from the first: %d channels at "
                               "%ld Hz, not %d at %ld Hz",
                               link + 1, channels, rate, firstChannels, firstRate);
}

// ---- Vorbis ----

std::size_t vorbisRead(void* destination, std::size_t size, std::size_t count, void* source) {
    auto* cursor = static_cast<ByteCursor*>(source);
    if (size == 0) {
        return 0;
    }
    // No more than the bytes hold, so that the product cannot overflow.
    count = std::min(count, static_cast<std::size_t>(cursor->size()) / size);
    const int64_t got = cursor->read(destination, static_cast<int64_t>(size * count));
    // libvorbisfile takes nothing read with errno set for an error (OV_EREAD), without errno for the end.
    if (got < 0) {
        errno = EIO;
        return 0;
    }
    return static_cast<std::size_t>(got) / size;
}

int vorbisSeek(void* source, ogg_int64_t offset, int whence) {
    return static_cast<ByteCursor*>(source)->seek(offset, whence) < 0 ? -1 : 0;
}

long vorbisTell(void* source) {
    return static_cast<long>(static_cast<ByteCursor*>(source)->position());
}

// A stream judged cut, or one libvorbisfile cannot open for seeking, is read from its start, to
// where it breaks off; its length is then unknown.
class VorbisDecoder : public SoundDecoder {
public:
    VorbisDecoder(const SoundBody& body, bool seekable) : _cursor(body) {
        _open = seekable && ov_open_callbacks(&_cursor, &_file, nullptr, 0,
                                              {vorbisRead, vorbisSeek, nullptr, vorbisTell}) == 0;
        if (!_open) {
            _cursor.seek(0, SEEK_SET);
            _open =
                ov_open_callbacks(&_cursor, &_file, nullptr, 0, {vorbisRead, nullptr, nullptr, nullptr}) == 0;
        }
        if (!_open) {
            return;
        }
        const vorbis_info* first = ov_info(&_file, 0);
        _channels = first->channels;
        _rate = first->rate;
        // libvorbisfile leaves a chain it has opened reading from its last link: back to the first.
        if (ov_streams(&_file) > 1) {
            ov_raw_seek(&_file, 0);
        }
    }
    ~VorbisDecoder() override {
        if (_open) {
            ov_clear(&_file);
        }
    }
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    std::string failure() {
        if (!_open) {
            return "an Ogg Vorbis stream that cannot be decoded";
        }
        for (int link = 1; link < ov_streams(&_file); ++link) {
            const vorbis_info* info = ov_info(&_file, link);
            if (info->channels != _channels || info->rate != _rate) {
                return linksDiffer(link, info->channels, info->rate, _channels, _rate);
            }
        }
        return {};
    }

    int channels() const override { return _channels; }
    int sampleRate() const override { return static_cast<int>(_rate); }
    int64_t declaredFrames() const override {
        const ogg_int64_t total = ov_pcm_total(const_cast<OggVorbis_File*>(&_file), -1);
        return total == OV_EINVAL ? std::numeric_limits<int64_t>::max() : std::max<ogg_int64_t>(total, 0);
    }
    int format() const override { return SF_FORMAT_OGG | SF_FORMAT_VORBIS; }
    int64_t read(short* out, int64_t frames) override {
        const int bigEndian = std::endian::native == std::endian::big ? 1 : 0;
        return readInSteps(out, frames, _channels, _damaged, [&](short* into, int64_t wanted) -> int64_t {
            const int64_t bytes = std::min<int64_t>(wanted * _channels * 2, std::numeric_limits<int>::max());
            int link = 0;
            const long got = ov_read(&_file, reinterpret_cast<char*>(into), static_cast<int>(bytes),
                                     bigEndian, 2, 1, &link);
            // A link of another layout, met only where the chain could not be opened for seeking.
            const vorbis_info* info = ov_info(&_file, -1);
            if (got > 0 && (info->channels != _channels || info->rate != _rate)) {
                return OV_EBADLINK;
            }
            return got < 0 ? got : got / (2 * _channels);
        });
    }
    bool seek(int64_t frame) override {
        _damaged = false;
        return ov_pcm_seek(&_file, frame) == 0;
    }

private:
    ByteCursor _cursor; // read through by libvorbisfile while the file is open
    OggVorbis_File _file{};
    bool _open = false;
    bool _damaged = false;
    int _channels = 0;
    long _rate = 0;
};

// ---- Opus ----

// Negative is libopusfile's error (OP_EREAD).
int opusRead(void* source, unsigned char* destination, int count) {
    return static_cast<int>(static_cast<ByteCursor*>(source)->read(destination, count));
}

int opusSeek(void* source, opus_int64 offset, int whence) {
    return static_cast<ByteCursor*>(source)->seek(offset, whence) < 0 ? -1 : 0;
}

opus_int64 opusTell(void* source) {
    return static_cast<ByteCursor*>(source)->position();
}

constexpr int kOpusRate = 48000; // the rate every Opus stream decodes at

// Like the Vorbis decoder, a chain that cannot be opened for seeking is read from its start.
class OpusDecoder : public SoundDecoder {
public:
    OpusDecoder(const SoundBody& body, bool seekable) : _cursor(body) {
        const OpusFileCallbacks seeking{opusRead, opusSeek, opusTell, nullptr};
        _file = seekable ? op_open_callbacks(&_cursor, &seeking, nullptr, 0, nullptr) : nullptr;
        if (_file == nullptr) {
            _cursor.seek(0, SEEK_SET);
            const OpusFileCallbacks onward{opusRead, nullptr, nullptr, nullptr};
            _file = op_open_callbacks(&_cursor, &onward, nullptr, 0, nullptr);
        }
        _channels = _file != nullptr ? op_channel_count(_file, 0) : 0;
    }
    ~OpusDecoder() override {
        if (_file != nullptr) {
            op_free(_file);
        }
    }
    OpusDecoder(const OpusDecoder&) = delete;
    OpusDecoder& operator=(const OpusDecoder&) = delete;

    std::string failure() const {
        if (_file == nullptr) {
            return "an Ogg Opus stream that cannot be decoded";
        }
        for (int link = 1; link < op_link_count(_file); ++link) {
            if (op_channel_count(_file, link) != _channels) {
                return linksDiffer(link, op_channel_count(_file, link), kOpusRate, _channels, kOpusRate);
            }
        }
        return {};
    }

    int channels() const override { return _channels; }
    int sampleRate() const override { return kOpusRate; }
    int64_t declaredFrames() const override {
        const ogg_int64_t total = op_pcm_total(_file, -1);
        return total == OP_EINVAL ? std::numeric_limits<int64_t>::max() : std::max<ogg_int64_t>(total, 0);
    }
    int format() const override { return SF_FORMAT_OGG | SF_FORMAT_OPUS; }
    int64_t read(short* out, int64_t frames) override {
        return readInSteps(out, frames, _channels, _damaged, [&](short* into, int64_t wanted) -> int64_t {
            const auto samples =
                static_cast<int>(std::min<int64_t>(wanted * _channels, std::numeric_limits<int>::max()));
            int link = 0;
            const int got = op_read(_file, into, samples, &link);
            // A link of another layout, met only where the chain could not be opened for seeking.
            return got > 0 && op_channel_count(_file, link) != _channels ? OP_EBADLINK : got;
        });
    }
    bool seek(int64_t frame) override {
        _damaged = false;
        return op_pcm_seek(_file, frame) == 0;
    }

private:
    ByteCursor _cursor; // read through by libopusfile while the file is open
    OggOpusFile* _file = nullptr;
    int _channels = 0;
    bool _damaged = false;
};

} // namespace

DecoderOpening openVorbisDecoder(const SoundBody& body, bool seekable) {
    return openingOf(std::make_unique<VorbisDecoder>(body, seekable));
}

DecoderOpening openOpusDecoder(const SoundBody& body, bool seekable) {
    return openingOf(std::make_unique<OpusDecoder>(body, seekable));
}

DecoderOpening openOggLinksDecoder(std::vector<SoundBody> links,
                                   DecoderOpening (*openLink)(const SoundBody&, bool), bool seekable) {
    const std::size_t count = links.size();
    const auto open = [links = std::move(links), openLink, seekable](std::size_t link, bool) {
        return openLink(links[link], seekable);
    };
    const auto mismatch = [](std::size_t link, const SoundDecoder& decoder, const SoundDecoder& first) {
        return linksDiffer(static_cast<int>(link), decoder.channels(), decoder.sampleRate(), first.channels(),
                           first.sampleRate());
    };
    return ConcatenatedDecoder::judge(count, open, mismatch);
}

} // namespace kovra
