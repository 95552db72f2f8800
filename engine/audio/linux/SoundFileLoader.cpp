// The sound-file loaders over libsndfile, reading from the file's bytes in memory.
#include "engine/audio/linux/SoundFileLoader.h"

#include "engine/audio/linux/SndFileFrames.h"
#include "engine/audio/linux/SoundFileTruncation.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"

#include <AL/al.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovra {
namespace {

// Decoded PCM of one effect never needs more than this.
constexpr std::uint64_t kMaxPcmBytes = limits::kMaxInflatedSize;
constexpr sf_count_t kChunkFrames = 4096;

// ---- Memory stream for libsndfile's virtual I/O ----

struct MemoryStream {
    const unsigned char* bytes;
    sf_count_t size;
    sf_count_t position;
};

sf_count_t streamLength(void* user) {
    return static_cast<MemoryStream*>(user)->size;
}

sf_count_t streamSeek(sf_count_t offset, int whence, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    const sf_count_t base = whence == SEEK_CUR ? stream->position : whence == SEEK_END ? stream->size : 0;
    // Offsets come from the file's headers: keep the sum inside the stream without overflowing.
    const sf_count_t clampedOffset = std::clamp(offset, -stream->size, stream->size);
    stream->position = std::clamp(base + clampedOffset, sf_count_t{0}, stream->size);
    return stream->position;
}

sf_count_t streamRead(void* destination, sf_count_t count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    const sf_count_t available = std::clamp(count, sf_count_t{0}, stream->size - stream->position);
    std::memcpy(destination, stream->bytes + stream->position, static_cast<std::size_t>(available));
    stream->position += available;
    return available;
}

sf_count_t streamWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t streamTell(void* user) {
    return static_cast<MemoryStream*>(user)->position;
}

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

// ---- Decoding ----

// The result of one reader; `failure` says why there is no data.
struct Decoded {
    std::optional<KAAudioData> data;
    std::string failure;
};

Decoded fail(std::string why) {
    return {std::nullopt, std::move(why)};
}

// What a reader knows of the file besides what libsndfile makes of it.
struct SoundFile {
    std::uint64_t size;
    DeclaredLength length;
};

// Bytes that `frames` frames of `bytesPerFrame` take, when that stays within `limit`.
std::optional<std::uint64_t> byteCount(sf_count_t frames, int bytesPerFrame, std::uint64_t limit) {
    if (frames < 0 || bytesPerFrame <= 0) {
        return std::nullopt;
    }
    const auto count = static_cast<std::uint64_t>(frames);
    if (count > limit / static_cast<std::uint64_t>(bytesPerFrame)) {
        return std::nullopt;
    }
    return count * static_cast<std::uint64_t>(bytesPerFrame);
}

// Bytes of one stored sample of an uncompressed encoding; 0 for compressed ones. FLAC names the
// width of its samples as a linear PCM encoding, but stores them compressed.
int storedSampleBytes(int format) {
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
        return 0;
    }
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// Whether the samples are stored little-endian; a file without an endian mark has its container's.
bool storedLittleEndian(int format) {
    switch (format & SF_FORMAT_ENDMASK) {
    case SF_ENDIAN_LITTLE:
        return true;
    case SF_ENDIAN_BIG:
        return false;
    case SF_ENDIAN_CPU:
        return std::endian::native == std::endian::little;
    default:
        break;
    }
    const int container = format & SF_FORMAT_TYPEMASK;
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_W64 ||
           container == SF_FORMAT_RF64;
}

// The layout both readers accept: one or two channels at a usable rate.
std::optional<std::string> layoutFailure(const SF_INFO& info) {
    if (info.channels < 1 || info.channels > 2) {
        return "more than two channels";
    }
    if (info.samplerate < limits::kMinSampleRate) {
        return StringUtils::format("a sample rate of %d Hz, below %d Hz", info.samplerate,
                                   limits::kMinSampleRate);
    }
    if (info.frames <= 0) {
        return "no samples";
    }
    return std::nullopt;
}

Decoded decodeWave(SNDFILE* file, const SF_INFO& info, const SoundFile& source) {
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    const int sampleBytes = storedSampleBytes(info.format);
    if ((encoding != SF_FORMAT_PCM_U8 && encoding != SF_FORMAT_PCM_S8 && encoding != SF_FORMAT_PCM_16) ||
        sampleBytes == 0) {
        return fail("not 8- or 16-bit linear PCM");
    }
    if (!storedLittleEndian(info.format)) {
        return fail("big-endian samples");
    }
    if (std::optional<std::string> failure = layoutFailure(info)) {
        return fail(std::move(*failure));
    }
    const auto size =
        byteCount(info.frames, sampleBytes * info.channels, std::min(source.size, kMaxPcmBytes));
    if (!size) {
        return fail("declares more sample data than the file holds");
    }
    KAAudioData data;
    data.bytes.resize(static_cast<std::size_t>(*size));
    if (sf_read_raw(file, data.bytes.data(), static_cast<sf_count_t>(*size)) !=
        static_cast<sf_count_t>(*size)) {
        return fail("holds fewer samples than it declares");
    }
    const bool stereo = info.channels > 1;
    data.format = sampleBytes == 2 ? (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16)
                                   : (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8);
    data.frequency = info.samplerate;
    return {std::move(data), {}};
}

// Appends up to `frames` frames as 16-bit samples to `bytes`; how many were read.
sf_count_t appendFrames(SNDFILE* file, const SF_INFO& info, sf_count_t frames,
                        std::vector<unsigned char>& bytes) {
    std::array<short, kChunkFrames * 2> chunk;
    const sf_count_t read = readShortFrames(file, info, chunk.data(), std::min(frames, kChunkFrames));
    if (read > 0) {
        const auto* first = reinterpret_cast<const unsigned char*>(chunk.data());
        bytes.insert(bytes.end(), first, first + read * 2 * info.channels);
    }
    return read;
}

// Every frame the declared length counts; a stream that ends before is cut.
Decoded decodeDeclaredFrames(SNDFILE* file, const SF_INFO& info, const SoundFile& source) {
    // libsndfile's length of a stream whose end it could not find.
    if (info.frames == SF_COUNT_MAX) {
        return fail("truncated: the end of its stream is missing");
    }
    if (!byteCount(info.frames, 2 * info.channels, kMaxPcmBytes)) {
        return fail("declares more samples than a sound may hold");
    }
    const int storedFrameBytes = storedSampleBytes(info.format) * info.channels;
    if (storedFrameBytes > 0 && !byteCount(info.frames, storedFrameBytes, source.size)) {
        return fail("declares more sample data than the file holds");
    }
    // Compressed data may declare any length: the buffer grows only with what really decodes.
    KAAudioData data;
    for (sf_count_t remaining = info.frames; remaining > 0;) {
        const sf_count_t read = appendFrames(file, info, remaining, data.bytes);
        if (read <= 0) {
            return fail("holds fewer samples than it declares");
        }
        remaining -= read;
    }
    return {std::move(data), {}};
}

// Every frame that decodes, the declared length being a guess.
Decoded decodeToTheEnd(SNDFILE* file, const SF_INFO& info) {
    const sf_count_t limit =
        static_cast<sf_count_t>(kMaxPcmBytes / static_cast<std::uint64_t>(2 * info.channels));
    KAAudioData data;
    sf_count_t decoded = 0;
    for (sf_count_t read = 0; (read = appendFrames(file, info, limit + 1 - decoded, data.bytes)) > 0;) {
        decoded += read;
    }
    if (decoded > limit) {
        return fail("decodes to more samples than a sound may hold");
    }
    if (decoded == 0) {
        return fail("no samples");
    }
    return {std::move(data), {}};
}

Decoded decodeConverted(SNDFILE* file, const SF_INFO& info, const SoundFile& source) {
    if (std::optional<std::string> failure = layoutFailure(info)) {
        return fail(std::move(*failure));
    }
    Decoded decoded = source.length == DeclaredLength::Estimate ? decodeToTheEnd(file, info)
                                                                : decodeDeclaredFrames(file, info, source);
    if (decoded.data) {
        decoded.data->format = info.channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        decoded.data->frequency = info.samplerate;
    }
    return decoded;
}

using Decoder = Decoded (*)(SNDFILE*, const SF_INFO&, const SoundFile&);

Decoded decodeMemory(const unsigned char* bytes, std::size_t size, Decoder decoder) {
    if (bytes == nullptr || size == 0) {
        return fail("empty");
    }
    const SoundFile source{size, judgeDeclaredLength(bytes, size)};
    if (source.length == DeclaredLength::Cut) {
        return fail("truncated: it ends before its headers say it does");
    }
    MemoryStream stream{bytes, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{streamLength, streamSeek, streamRead, streamWrite, streamTell};
    SF_INFO info{};
    SndFilePtr file(sf_open_virtual(&io, SFM_READ, &info, &stream));
    if (!file) {
        return fail("not a sound file libsndfile reads");
    }
    return decoder(file.get(), info, source);
}

// ---- Files ----

std::optional<std::vector<unsigned char>> readFile(const std::string& path) {
    std::ifstream input(path, std::ios::binary | std::ios::ate);
    if (!input) {
        return std::nullopt;
    }
    const std::streamoff length = input.tellg();
    if (length < 0 || static_cast<std::uint64_t>(length) > limits::kMaxFileReadSize) {
        return std::nullopt;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    input.seekg(0);
    if (!input.read(reinterpret_cast<char*>(bytes.data()), length)) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<KAAudioData> loadFile(const std::string& path, Decoder decoder) {
    const std::optional<std::vector<unsigned char>> bytes = readFile(path);
    if (!bytes) {
        log("Sound file %s cannot be read", path.c_str());
        return std::nullopt;
    }
    Decoded decoded = decodeMemory(bytes->data(), bytes->size(), decoder);
    if (!decoded.data) {
        log("Sound file %s cannot be loaded: %s", path.c_str(), decoded.failure.c_str());
    }
    return std::move(decoded.data);
}

// The WAV reader takes "wav" in any case and names without an extension.
bool wantsWaveReader(const std::string& path) {
    const std::size_t nameStart = path.find_last_of('/') + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) {
        return true;
    }
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
    return extension.empty() || extension == "wav";
}

} // namespace

std::optional<KAAudioData> KAGetOpenALAudioData(const std::string& path) {
    return wantsWaveReader(path) ? KAloadWaveAudioData(path) : KAloadCafAudioData(path);
}

std::optional<KAAudioData> KAloadWaveAudioData(const std::string& path) {
    return loadFile(path, decodeWave);
}

std::optional<KAAudioData> KAloadCafAudioData(const std::string& path) {
    return loadFile(path, decodeConverted);
}

std::optional<KAAudioData> KAloadWaveAudioDataFromMemory(const unsigned char* bytes, std::size_t size) {
    return decodeMemory(bytes, size, decodeWave).data;
}

std::optional<KAAudioData> KAloadCafAudioDataFromMemory(const unsigned char* bytes, std::size_t size) {
    return decodeMemory(bytes, size, decodeConverted).data;
}

} // namespace kovra
