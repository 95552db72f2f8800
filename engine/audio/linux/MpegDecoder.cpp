// The MPEG audio decoder: libmpg123 reading from memory, so that every frame decodes, not only as
// many as a length estimated from the first frames.
#include "engine/audio/linux/SoundDecoders.h"

#include "engine/audio/linux/ConcatenatedDecoder.h"
#include "engine/audio/linux/SoundFileBody.h"
#include "engine/core/StringUtils.h"

#include <mpg123.h>
#include <sndfile.h>

#include <sys/types.h>

#include <algorithm>
#include <vector>

namespace kovra {
namespace {

// -1 is libmpg123's read error, as read(2) answers.
ssize_t mpegRead(void* source, void* destination, std::size_t count) {
    return static_cast<ssize_t>(
        static_cast<ByteCursor*>(source)->read(destination, static_cast<int64_t>(count)));
}

off_t mpegSeek(void* source, off_t offset, int whence) {
    return static_cast<off_t>(static_cast<ByteCursor*>(source)->seek(offset, whence));
}

// `tagCounts`: the file's tag counts its frames (mpegFileCounted). Where it does not, the tag is read
// as a frame, its count would end a stream that goes on early; and `counting`, every frame header is
// read first (libmpg123's scan), so that the length declared is what the file holds.
class MpegDecoder : public SoundDecoder {
public:
    MpegDecoder(const SoundBody& stream, bool tagCounts, bool counting)
        : _cursor(stream), _handle(mpg123_new(nullptr, nullptr)) {
        if (_handle == nullptr) {
            return;
        }
        // The stream's size is told rather than found by reading its last bytes (for an ID3v1 tag,
        // which the body leaves out): a file cut since it was judged still opens, and reads to its cut.
        mpg123_param(_handle, MPG123_ADD_FLAGS,
                     MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_PEEK_END | MPG123_FORCE_SEEKABLE |
                         (tagCounts ? 0 : MPG123_IGNORE_INFOFRAME),
                     0.0);
        long rate = 0;
        int encoding = 0;
        if (mpg123_replace_reader_handle(_handle, mpegRead, mpegSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(_handle, &_cursor) != MPG123_OK ||
            mpg123_set_filesize(_handle, static_cast<off_t>(_cursor.size())) != MPG123_OK ||
            mpg123_getformat(_handle, &rate, &_channels, &encoding) != MPG123_OK) {
            return;
        }
        // Every frame decodes to this one output format, whatever it says of itself.
        mpg123_format_none(_handle);
        if (mpg123_format(_handle, rate, _channels, MPG123_ENC_SIGNED_16) != MPG123_OK) {
            return;
        }
        // A scan that fails leaves the estimate, which the player then measures.
        if (!tagCounts && counting) {
            mpg123_scan(_handle);
        }
        mpg123_frameinfo frame{};
        _layer = mpg123_info(_handle, &frame) == MPG123_OK ? frame.layer : 3;
        _rate = static_cast<int>(rate);
        _open = true;
    }
    ~MpegDecoder() override {
        if (_handle != nullptr) {
            mpg123_delete(_handle);
        }
    }
    MpegDecoder(const MpegDecoder&) = delete;
    MpegDecoder& operator=(const MpegDecoder&) = delete;

    std::string failure() const {
        return _open ? std::string() : "an MPEG audio stream that cannot be decoded";
    }

    int channels() const override { return _channels; }
    int sampleRate() const override { return _rate; }
    int64_t declaredFrames() const override {
        const off_t length = mpg123_length(_handle);
        return length > 0 ? length : 0;
    }
    int format() const override {
        return SF_FORMAT_MPEG | (_layer == 1   ? SF_FORMAT_MPEG_LAYER_I
                                 : _layer == 2 ? SF_FORMAT_MPEG_LAYER_II
                                               : SF_FORMAT_MPEG_LAYER_III);
    }
    int64_t read(short* out, int64_t frames) override {
        const auto frameBytes = static_cast<std::size_t>(2 * _channels);
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(frames) * frameBytes) {
            std::size_t got = 0;
            const int result = mpg123_read(_handle, reinterpret_cast<unsigned char*>(out) + done,
                                           static_cast<std::size_t>(frames) * frameBytes - done, &got);
            done += got;
            if (result == MPG123_DONE) {
                break;
            }
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
                return done > 0 ? static_cast<int64_t>(done / frameBytes) : kDamaged;
            }
        }
        return static_cast<int64_t>(done / frameBytes);
    }
    bool seek(int64_t frame) override { return mpg123_seek(_handle, frame, SEEK_SET) == frame; }

private:
    ByteCursor _cursor; // read through by libmpg123 while the handle is open
    mpg123_handle* _handle;
    int _channels = 0;
    int _rate = 0;
    int _layer = 3;
    bool _open = false;
};

} // namespace

// The files of a stream one after the other, each its own stream to libmpg123: it reads the tag of
// the first frame only, and trims the encoder's delay and padding of the first file only. A file's
// frames are counted where its tag does not count them; whether it does is judged once, its frames
// walked where the tag's count of bytes falls short.
DecoderOpening openMpegDecoder(std::vector<SoundBody> files) {
    std::vector<bool> tagCounts;
    for (const SoundBody& file : files) {
        tagCounts.push_back(mpegFileCounted(file));
    }
    const std::size_t count = files.size();
    const auto openFile = [files = std::move(files), tagCounts = std::move(tagCounts)](std::size_t file,
                                                                                       bool counting) {
        return openingOf(std::make_unique<MpegDecoder>(files[file], tagCounts[file], counting));
    };
    const auto mismatch = [](std::size_t file, const SoundDecoder& decoder, const SoundDecoder& first) {
        return StringUtils::format("MPEG files back to back whose file %zu differs from the first: %d "
                                   "channels at %d Hz, not %d at %d Hz",
                                   file + 1, decoder.channels(), decoder.sampleRate(), first.channels(),
                                   first.sampleRate());
    };
    return ConcatenatedDecoder::judge(count, openFile, mismatch);
}

} // namespace kovra
