// The sound-file loaders, reading from the file's bytes in memory through the shared opener.
#include "engine/audio/linux/SoundFileLoader.h"

#include "engine/audio/linux/SoundFile.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <AL/al.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovra {
namespace {

// Decoded PCM of one effect never needs more than this.
constexpr std::uint64_t kMaxPcmBytes = limits::kMaxInflatedSize;
// Each MP3 file of a stream of several takes a decoder of its own to judge, on the caller: a
// thousand take seconds.
constexpr std::size_t kMostMpegFiles = 16;
constexpr int64_t kChunkFrames = 4096;

// ---- Decoding ----

// The result of one reader; `failure` says why there is no data.
struct Decoded {
    std::optional<KAAudioData> data;
    std::string failure;
};

Decoded fail(std::string why) {
    return {std::nullopt, std::move(why)};
}

// Bytes that `frames` frames of `bytesPerFrame` take, when that stays within `limit`.
std::optional<std::uint64_t> byteCount(int64_t frames, int bytesPerFrame, std::uint64_t limit) {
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

Decoded decodeWave(SoundDecoder& decoder, const SoundFile& source) {
    const int format = decoder.format();
    const int encoding = format & SF_FORMAT_SUBMASK;
    const int sampleBytes = storedSampleBytes(format);
    if ((encoding != SF_FORMAT_PCM_U8 && encoding != SF_FORMAT_PCM_S8 && encoding != SF_FORMAT_PCM_16) ||
        sampleBytes == 0) {
        return fail((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG
                        ? "MPEG audio, not 8- or 16-bit linear PCM"
                        : "not 8- or 16-bit linear PCM");
    }
    if (!storedLittleEndian(format)) {
        return fail("big-endian samples");
    }
    const int frameBytes = sampleBytes * decoder.channels();
    if (!byteCount(decoder.declaredFrames(), frameBytes, source.size())) {
        return fail("declares more sample data than the file holds");
    }
    const auto size = byteCount(decoder.declaredFrames(), frameBytes, kMaxPcmBytes);
    if (!size) {
        return fail("holds more samples than a sound may hold");
    }
    KAAudioData data;
    data.bytes.resize(static_cast<std::size_t>(*size));
    if (decoder.readStored(data.bytes.data(), static_cast<int64_t>(*size)) != static_cast<int64_t>(*size)) {
        return fail("holds fewer samples than it declares");
    }
    const bool stereo = decoder.channels() > 1;
    data.format = sampleBytes == 2 ? (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16)
                                   : (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8);
    data.frequency = decoder.sampleRate();
    return {std::move(data), {}};
}

// Decoded PCM gathered in blocks: a sound of unknown length holds no more than it has decoded and one
// block (a growing vector doubles its capacity, past the cap), and the blocks move into the one
// buffer an effect keeps one at a time, each freed once copied.
class PcmBlocks {
public:
    void append(const unsigned char* bytes, std::size_t count) {
        while (count > 0) {
            if (_blocks.empty() || _blocks.back().size() == kBlockBytes) {
                _blocks.emplace_back().reserve(kBlockBytes);
            }
            std::vector<unsigned char>& block = _blocks.back();
            const std::size_t taken = std::min(count, kBlockBytes - block.size());
            block.insert(block.end(), bytes, bytes + taken);
            bytes += taken;
            count -= taken;
            _size += taken;
        }
    }

    std::vector<unsigned char> take() {
        std::vector<unsigned char> whole;
        whole.reserve(_size);
        for (; !_blocks.empty(); _blocks.pop_front()) {
            whole.insert(whole.end(), _blocks.front().begin(), _blocks.front().end());
        }
        _size = 0;
        return whole;
    }

private:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    std::deque<std::vector<unsigned char>> _blocks;
    std::size_t _size = 0;
};

// Appends up to `frames` frames as 16-bit samples; how many were read, or the decoder's error.
int64_t appendFrames(SoundDecoder& decoder, int64_t frames, PcmBlocks& pcm) {
    std::array<short, kChunkFrames * 2> chunk;
    const int64_t read = decoder.read(chunk.data(), std::min(frames, kChunkFrames));
    if (read > 0) {
        pcm.append(reinterpret_cast<const unsigned char*>(chunk.data()),
                   static_cast<std::size_t>(read * 2 * decoder.channels()));
    }
    return read;
}

// Every frame the declared length counts; a stream that ends before is cut.
Decoded decodeDeclaredFrames(SoundDecoder& decoder, const SoundFile& source) {
    const int64_t declared = decoder.declaredFrames();
    // The length of a stream whose end its decoder could not find: libsndfile's, or an Ogg stream read
    // from its start only.
    if (declared == SF_COUNT_MAX) {
        return fail("truncated or damaged: the end of its stream cannot be found");
    }
    if (!byteCount(declared, 2 * decoder.channels(), kMaxPcmBytes)) {
        return fail("declares more samples than a sound may hold");
    }
    const int storedFrameBytes = storedSampleBytes(decoder.format()) * decoder.channels();
    if (storedFrameBytes > 0 && !byteCount(declared, storedFrameBytes, source.size())) {
        return fail("declares more sample data than the file holds");
    }
    // Compressed data may declare any length: the buffer grows only with what really decodes.
    PcmBlocks pcm;
    for (int64_t remaining = declared; remaining > 0;) {
        const int64_t read = appendFrames(decoder, remaining, pcm);
        if (read == SoundDecoder::kDamaged) {
            return fail("truncated: its stream breaks off");
        }
        if (read <= 0) {
            return fail("truncated: it holds fewer samples than it declares");
        }
        remaining -= read;
    }
    KAAudioData data;
    data.bytes = pcm.take();
    return {std::move(data), {}};
}

// Every frame that decodes, the declared length being a guess.
Decoded decodeToTheEnd(SoundDecoder& decoder) {
    const auto limit =
        static_cast<int64_t>(kMaxPcmBytes / static_cast<std::uint64_t>(2 * decoder.channels()));
    PcmBlocks pcm;
    int64_t decoded = 0;
    int64_t read = 0;
    while ((read = appendFrames(decoder, limit + 1 - decoded, pcm)) > 0) {
        decoded += read;
    }
    if (read == SoundDecoder::kDamaged) {
        return fail("truncated: its stream breaks off");
    }
    if (decoded > limit) {
        return fail("decodes to more samples than a sound may hold");
    }
    if (decoded == 0) {
        return fail("no samples");
    }
    KAAudioData data;
    data.bytes = pcm.take();
    return {std::move(data), {}};
}

Decoded decodeConverted(SoundDecoder& decoder, const SoundFile& source) {
    Decoded decoded = source.length() == DeclaredLength::Estimate ? decodeToTheEnd(decoder)
                                                                  : decodeDeclaredFrames(decoder, source);
    if (decoded.data) {
        decoded.data->format = decoder.channels() > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        decoded.data->frequency = decoder.sampleRate();
    }
    return decoded;
}

using Decoder = Decoded (*)(SoundDecoder&, const SoundFile&);

Decoded decodeBytes(std::vector<unsigned char> bytes, Decoder decode) {
    SoundFile::Opening opening = SoundFile::open(SoundSource::inMemory(std::move(bytes)), kMostMpegFiles);
    if (opening.length == DeclaredLength::Cut) {
        return fail("truncated: it ends before its headers say it does");
    }
    if (!opening.file) {
        return fail(std::move(opening.failure));
    }
    return decode(*opening.decoder, *opening.file);
}

Decoded decodeMemory(const unsigned char* bytes, std::size_t size, Decoder decode) {
    if (bytes == nullptr) {
        return fail("empty");
    }
    return decodeBytes(std::vector<unsigned char>(bytes, bytes + size), decode);
}

// ---- Files ----

// A sound of the game's own that cannot be used is a broken install, named once; any other sound
// is told each time it is asked for.
void tellUnusable(const std::string& path, const std::string& why) {
    FileUtils* files = FileUtils::getInstance();
    if (files != nullptr && files->isUnderAssetRoot(path)) {
        files->nameBrokenInstall(path, why);
        return;
    }
    log("Sound file %s %s", path.c_str(), why.c_str());
}

// Read through the file layer's one whole-file read, which names a file of the game's own that is not
// what the install wrote.
std::optional<KAAudioData> loadFile(const std::string& path, Decoder decode) {
    const FileUtils* files = FileUtils::getInstance();
    const Data bytes = files != nullptr ? files->getDataFromFile(path) : Data();
    if (bytes.isNull()) {
        tellUnusable(path, "cannot be read");
        return std::nullopt;
    }
    Decoded decoded = decodeMemory(bytes.getBytes(), static_cast<std::size_t>(bytes.getSize()), decode);
    if (!decoded.data) {
        tellUnusable(path, "cannot be loaded: " + decoded.failure);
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
