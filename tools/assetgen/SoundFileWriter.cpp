// Sound-file encoding through libsndfile's virtual I/O, into a growing byte buffer.
#include "tools/assetgen/SoundFileWriter.h"

#include "engine/core/Log.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kovra::assetgen {
namespace {

// ---- A byte buffer libsndfile can seek in and write to ----

struct ByteStream {
    // The encoded file grows here; after a seek, writes may land inside the existing bytes as well
    // as past their end.
    std::vector<unsigned char> bytes;
    // The cursor shared by all five callbacks; a seek can leave it past the end of the bytes.
    sf_count_t position = 0;
};

sf_count_t streamLength(void* user) {
    return static_cast<sf_count_t>(static_cast<ByteStream*>(user)->bytes.size());
}

sf_count_t streamSeek(sf_count_t offset, int whence, void* user) {
    auto* stream = static_cast<ByteStream*>(user);
    const sf_count_t base = whence == SEEK_CUR   ? stream->position
                            : whence == SEEK_END ? static_cast<sf_count_t>(stream->bytes.size())
                                                 : 0;
    // Clamped at zero but not at the end: a seek past the end is allowed, and the next write fills
    // the gap with zeros through resize.
    stream->position = std::max<sf_count_t>(base + offset, 0);
    return stream->position;
}

sf_count_t streamRead(void* destination, sf_count_t count, void* user) {
    auto* stream = static_cast<ByteStream*>(user);
    const sf_count_t size = static_cast<sf_count_t>(stream->bytes.size());
    // Never more than asked for and never negative: with 100 bytes and the cursor at 90, a request
    // for 32 bytes yields 10.
    const sf_count_t available = std::clamp<sf_count_t>(size - stream->position, 0, count);
    std::memcpy(destination, stream->bytes.data() + stream->position, static_cast<std::size_t>(available));
    stream->position += available;
    return available;
}

sf_count_t streamWrite(const void* source, sf_count_t count, void* user) {
    auto* stream = static_cast<ByteStream*>(user);
    // Growing to exactly the write's end keeps the buffer's size equal to the file's length, which
    // streamLength reports.
    const auto end = static_cast<std::size_t>(stream->position + count);
    if (stream->bytes.size() < end) {
        stream->bytes.resize(end);
    }
    std::memcpy(stream->bytes.data() + stream->position, source, static_cast<std::size_t>(count));
    stream->position += count;
    return count;
}

sf_count_t streamTell(void* user) {
    return static_cast<ByteStream*>(user)->position;
}

// ---- Encoding ----

short quantise(float sample) {
    // Scaling by 32767 maps +1 to 32767 and -1 to -32767; the clamp catches samples beyond full
    // scale, so 1.2 gives 39320, clamped to 32767.
    return static_cast<short>(std::clamp<long>(std::lround(sample * 32767.0f), -32768, 32767));
}

std::optional<std::vector<unsigned char>> encode(const std::vector<short>& interleaved, int channels,
                                                 int format, const std::string& name) {
    // The callbacks follow libsndfile's field order: length, seek, read, write, tell.
    SF_VIRTUAL_IO io{streamLength, streamSeek, streamRead, streamWrite, streamTell};
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = channels;
    info.format = format;
    ByteStream stream;
    // Every callback reaches `stream` through the user pointer, so it must outlive the handle; it
    // lives until after sf_close.
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &stream);
    if (file == nullptr) {
        // Passing nullptr asks libsndfile for the error of the last failed open.
        log("Sound %s cannot be encoded: %s", name.c_str(), sf_strerror(nullptr));
        return std::nullopt;
    }
    // Frames, not samples: with two channels, 1000 interleaved shorts are 500 frames.
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    const sf_count_t written = sf_writef_short(file, interleaved.data(), frames);
    // Closing completes the file, so a failed close also discards the bytes.
    const bool closed = sf_close(file) == 0;
    if (written != frames || !closed) {
        log("Sound %s cannot be encoded: libsndfile took %lld of %lld frames", name.c_str(),
            static_cast<long long>(written), static_cast<long long>(frames));
        return std::nullopt;
    }
    return std::move(stream.bytes);
}

} // namespace

std::optional<std::vector<unsigned char>> encodeCaf(const Samples& samples, const std::string& name) {
    std::vector<short> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), quantise);
    return encode(pcm, 1, SF_FORMAT_CAF | SF_FORMAT_PCM_16, name);
}

std::optional<std::vector<unsigned char>> encodeAiffC(const StereoSamples& samples, const std::string& name) {
    // The shorter channel sets the length so that both channels have a sample for every frame.
    const std::size_t frames = std::min(samples.left.size(), samples.right.size());
    // The channels interleave as L0 R0 L1 R1 and so on, the frame layout sf_writef_short expects.
    std::vector<short> pcm(frames * 2);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        pcm[2 * frame] = quantise(samples.left[frame]);
        pcm[2 * frame + 1] = quantise(samples.right[frame]);
    }
    // libsndfile writes little-endian AIFF as AIFF-C with the 'sowt' compression type.
    return encode(pcm, 2, SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, name);
}

} // namespace kovra::assetgen
