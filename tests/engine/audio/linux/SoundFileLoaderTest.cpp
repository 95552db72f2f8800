// Tests for the sound-file loaders: which files each reader takes, what PCM comes out, and files
// whose headers are cut short or lie.
#include "engine/audio/linux/SoundFileLoader.h"

#include "engine/core/Limits.h"
#include "tests/engine/audio/linux/AudioTestSupport.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/LogCapture.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace kovra {
namespace {

namespace fs = std::filesystem;

// Sample k of every channel is k * 256, so 8-bit files hold k and 16-bit files k * 256.
std::vector<short> ramp(int frames, int channels) {
    std::vector<short> samples(static_cast<std::size_t>(frames) * channels);
    for (std::size_t index = 0; index < samples.size(); ++index) {
        samples[index] = static_cast<short>((index / channels % 100) * 256);
    }
    return samples;
}

using test::readBytes;
using test::writeBytes;

std::size_t findTag(const std::vector<unsigned char>& bytes, const char* tag) {
    for (std::size_t index = 0; index + 4 <= bytes.size(); ++index) {
        if (std::memcmp(&bytes[index], tag, 4) == 0) {
            return index;
        }
    }
    return 0;
}

class SoundFileLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kovra-soundfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _folder = pattern;
    }
    void TearDown() override { fs::remove_all(_folder); }

    std::string write(const std::string& name, int format, int channels, int frames, int rate = 22050) {
        const fs::path path = _folder / name;
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << name << ": " << sf_strerror(nullptr);
        if (file != nullptr) {
            const std::vector<short> samples = ramp(frames, channels);
            sf_writef_short(file, samples.data(), frames);
            sf_close(file);
        }
        return path;
    }

    fs::path _folder;
};

// ---- Which reader takes which file, and what it yields ----

struct Acceptance {
    const char* name;
    int fileFormat;
    int channels;
    bool accepted;
    int alFormat;
    int bytesPerFrame;
};

TEST_F(SoundFileLoaderTest, EachReaderTakesWhatItCanAndYieldsTheRightPcm) {
    constexpr int kFrames = 300;
    const std::vector<Acceptance> cases = {
        {"mono8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, true, AL_FORMAT_MONO8, 1},
        {"stereo8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, true, AL_FORMAT_STEREO8, 2},
        {"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, true, AL_FORMAT_MONO16, 2},
        {"stereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true, AL_FORMAT_STEREO16, 4},
        {"CAPITALS.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, true, AL_FORMAT_MONO16, 2},
        {"no-extension", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, true, AL_FORMAT_MONO8, 1},
        {"bits24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, false, 0, 0},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, false, 0, 0},
        {"big-endian.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1, false, 0, 0},
        {"three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, false, 0, 0},
        // A big-endian CAF named .wav goes to the WAV reader, which refuses big-endian samples.
        {"caf-inside.wav", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, false, 0, 0},
        // Everything else comes out as 16-bit, whatever was stored.
        {"mono8.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_S8, 1, true, AL_FORMAT_MONO16, 2},
        {"stereo16.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, true, AL_FORMAT_STEREO16, 4},
        {"float.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 1, true, AL_FORMAT_MONO16, 2},
        {"mono16.aifc", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, true, AL_FORMAT_MONO16, 2},
        {"stereo8.aifc", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 2, true, AL_FORMAT_STEREO16, 4},
        {"wav-inside.aiff", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, true, AL_FORMAT_MONO16, 2},
        {"rifx.aiff", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1, true, AL_FORMAT_MONO16, 2},
        {"stereo16.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, true, AL_FORMAT_STEREO16, 4},
        {"stereo16.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, true, AL_FORMAT_STEREO16, 4},
        {"stereo16.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, true, AL_FORMAT_STEREO16, 4},
        {"little-endian.au", SF_FORMAT_AU | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 1, true, AL_FORMAT_MONO16,
         2},
        {"stereo16.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 2, true, AL_FORMAT_STEREO16, 4},
        {"mono8.8svx", SF_FORMAT_SVX | SF_FORMAT_PCM_S8, 1, true, AL_FORMAT_MONO16, 2},
        {"mono16.16sv", SF_FORMAT_SVX | SF_FORMAT_PCM_16, 1, true, AL_FORMAT_MONO16, 2},
        {"three.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 3, false, 0, 0},
    };
    test::LogCapture capture;
    for (const Acceptance& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string path = write(entry.name, entry.fileFormat, entry.channels, kFrames, 32000);
        const std::optional<KAAudioData> data = KAGetOpenALAudioData(path);
        ASSERT_EQ(data.has_value(), entry.accepted);
        if (!data) {
            EXPECT_EQ(capture.count(path), 1);
            continue;
        }
        EXPECT_EQ(data->format, entry.alFormat);
        EXPECT_EQ(data->frequency, 32000);
        EXPECT_EQ(data->bytes.size(), static_cast<std::size_t>(kFrames * entry.bytesPerFrame));
    }
}

TEST_F(SoundFileLoaderTest, WaveSamplesComeAsStoredAndOthersAsNativeSixteenBit) {
    struct Case {
        const char* name;
        int format;
        int frames;
        std::vector<unsigned char> bytes;
    };
    const std::vector<Case> cases = {
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 4, {128, 129, 130, 131}},
        {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, {0x00, 0x00, 0x00, 0x01, 0x00, 0x02}},
        // Signed 8-bit samples k become k * 256, little-endian on this machine.
        {"s8.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_S8, 3, {0x00, 0x00, 0x00, 0x01, 0x00, 0x02}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::optional<KAAudioData> data =
            KAGetOpenALAudioData(write(entry.name, entry.format, 1, entry.frames));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->bytes, entry.bytes);
    }
}

// Floating-point samples (full scale 1.0) come out as 16-bit samples at the same level, clipped
// beyond full scale, in every container of the converting reader.
TEST_F(SoundFileLoaderTest, FloatingPointSamplesAreScaledToSixteenBits) {
    const float samples[] = {0.0f, 0.5f, -0.25f, 1.0f, -1.0f, 1.5f, -3.0f};
    const short expected[] = {0, 16384, -8192, 32767, -32768, 32767, -32768};
    for (const int format : {SF_FORMAT_CAF | SF_FORMAT_FLOAT, SF_FORMAT_AIFF | SF_FORMAT_FLOAT,
                             SF_FORMAT_CAF | SF_FORMAT_DOUBLE}) {
        SCOPED_TRACE(format);
        const fs::path path = _folder / "float.caf";
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = 1;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        // Written as they are: libsndfile would otherwise clip what lies beyond full scale.
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
        sf_writef_float(file, samples, std::size(samples));
        sf_close(file);

        const std::optional<KAAudioData> data = KAGetOpenALAudioData(path);
        ASSERT_TRUE(data);
        ASSERT_EQ(data->bytes.size(), sizeof(expected));
        short loaded[std::size(expected)];
        std::memcpy(loaded, data->bytes.data(), sizeof(loaded));
        EXPECT_TRUE(std::equal(std::begin(loaded), std::end(loaded), std::begin(expected)));
    }
}

TEST_F(SoundFileLoaderTest, MissingEmptyFolderAndFifoPathsFailWithOneLogLine) {
    test::LogCapture capture;
    const std::string missing = (_folder / "missing.caf").string();
    EXPECT_FALSE(KAGetOpenALAudioData(missing));
    EXPECT_EQ(capture.count("missing.caf"), 1);

    EXPECT_FALSE(KAGetOpenALAudioData(_folder.string()));

    const std::string empty = (_folder / "empty.wav").string();
    writeBytes(empty, {});
    EXPECT_FALSE(KAGetOpenALAudioData(empty));
    EXPECT_FALSE(KAloadWaveAudioDataFromMemory(nullptr, 0));

    // Never waited on: nothing writes to it.
    const std::string fifo = (_folder / "fifo.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(KAGetOpenALAudioData(fifo));
    EXPECT_EQ(capture.count("fifo.wav"), 1);
}

// ---- Truncated files and lying headers ----

using test::appendId3v1Tag;
using test::appendInfoList;
using test::setBig32;
using test::setLittle32;

void cutAtHalf(std::vector<unsigned char>& bytes) {
    bytes.resize(bytes.size() / 2);
}

// ---- A FLAC of constant frames: little file, much sound ----

void putBig(std::vector<unsigned char>& bytes, uint64_t value, int count) {
    for (int index = count - 1; index >= 0; --index) {
        bytes.push_back(static_cast<unsigned char>(value >> (8 * index)));
    }
}

// FLAC's checksums: CRC-8 (polynomial 0x07) of a frame's header, CRC-16 (0x8005) of the frame.
template <class Crc>
Crc flacCrc(const std::vector<unsigned char>& bytes, std::size_t from, unsigned polynomial) {
    constexpr int kBits = static_cast<int>(8 * sizeof(Crc));
    Crc crc = 0;
    for (std::size_t index = from; index < bytes.size(); ++index) {
        crc = static_cast<Crc>(crc ^ (bytes[index] << (kBits - 8)));
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<Crc>((crc >> (kBits - 1)) != 0 ? (crc << 1) ^ polynomial : crc << 1);
        }
    }
    return crc;
}

// Mono 16-bit FLAC at 8000 Hz whose STREAMINFO says its length is unknown, in frames of 65535
// samples of one constant value: 15 bytes a frame, 8,700 times smaller than its PCM.
std::vector<unsigned char> constantFlac(int frames) {
    constexpr uint64_t kBlock = 65535;
    constexpr uint64_t kRate = 8000;
    std::vector<unsigned char> bytes = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34}; // the last block: STREAMINFO
    putBig(bytes, kBlock, 2);
    putBig(bytes, kBlock, 2);
    putBig(bytes, 0, 6);                                // frame sizes unknown
    putBig(bytes, kRate << 44 | uint64_t{15} << 36, 8); // one channel, 16 bits, total samples 0
    bytes.resize(bytes.size() + 16, 0);                 // no MD5
    for (int frame = 0; frame < frames; ++frame) {
        const std::size_t start = bytes.size();
        // Fixed blocks, the size in 16 bits at the header's end, rate, channels and bits as STREAMINFO says.
        bytes.insert(bytes.end(), {0xFF, 0xF8, 0x70, 0x00});
        // The frame number, coded as UTF-8 codes a character.
        if (frame < 0x80) {
            bytes.push_back(static_cast<unsigned char>(frame));
        } else if (frame < 0x800) {
            bytes.push_back(static_cast<unsigned char>(0xC0 | frame >> 6));
            bytes.push_back(static_cast<unsigned char>(0x80 | (frame & 0x3F)));
        } else {
            bytes.push_back(static_cast<unsigned char>(0xE0 | frame >> 12));
            bytes.push_back(static_cast<unsigned char>(0x80 | (frame >> 6 & 0x3F)));
            bytes.push_back(static_cast<unsigned char>(0x80 | (frame & 0x3F)));
        }
        putBig(bytes, kBlock - 1, 2);
        bytes.push_back(flacCrc<uint8_t>(bytes, start, 0x07));
        bytes.push_back(0x00);  // a constant subframe
        putBig(bytes, 1000, 2); // its value
        putBig(bytes, flacCrc<uint16_t>(bytes, start, 0x8005), 2);
    }
    return bytes;
}

struct DamagedFile {
    const char* name;
    int format;
    // Changes the written file's bytes.
    void (*damage)(std::vector<unsigned char>& bytes);
    // How many bytes of PCM load; -1 when the file is refused.
    long long loadedBytes;
    // What the line of a refused file says, where it matters.
    const char* refusal = nullptr;
};

TEST_F(SoundFileLoaderTest, TruncatedFilesAndLyingHeadersNeverYieldMoreThanTheFileHolds) {
    constexpr int kFrames = 1000;
    const std::vector<DamagedFile> cases = {
        // A file whose sample chunk lost its end is refused, not read as a shorter sound.
        {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, [](auto& bytes) { bytes.resize(44 + 500); }, -1},
        {"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG,
         [](auto& bytes) { bytes.resize(bytes.size() - 1000); }, -1},
        {"cut.aifc", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE,
         [](auto& bytes) { bytes.resize(bytes.size() - 1); }, -1},
        {"cut.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, [](auto& bytes) { bytes.resize(1000); }, -1},
        {"cut.rifx", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, cutAtHalf, -1},
        {"cut.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, cutAtHalf, -1},
        {"cut.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, cutAtHalf, -1},
        {"cut.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, cutAtHalf, -1},
        {"cut-little-endian.au", SF_FORMAT_AU | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, cutAtHalf, -1},
        {"cut.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, cutAtHalf, -1},
        {"cut.8svx", SF_FORMAT_SVX | SF_FORMAT_PCM_S8, cutAtHalf, -1},
        {"cut.16sv", SF_FORMAT_SVX | SF_FORMAT_PCM_16, cutAtHalf, -1},
        // Half of a short Ogg Vorbis file ends inside its codec headers.
        {"cut-in-headers.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, cutAtHalf, -1},
        {"data-claims-2GiB.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         [](auto& bytes) { setLittle32(bytes, findTag(bytes, "data") + 4, 0x7FFFFFF0u); }, -1},
        // Written to a pipe, a WAV cannot go back to fill in its length: "up to the end of the file".
        {"piped.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         [](auto& bytes) { setLittle32(bytes, findTag(bytes, "data") + 4, 0xFFFFFFFFu); }, 2 * kFrames},
        {"piped.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, [](auto& bytes) { setBig32(bytes, 8, 0xFFFFFFFFu); },
         2 * kFrames},
        {"frames-claim-2G.aifc", SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
         [](auto& bytes) { setBig32(bytes, findTag(bytes, "COMM") + 10, 0x7FFFFFFFu); }, 2 * kFrames},
        // A compressed stream may declare any length: 2^36 - 1 frames would be 128 GiB of PCM.
        {"frames-claim-2^36.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         [](auto& bytes) { test::setFlacTotalSamples(bytes, (uint64_t{1} << 36) - 1); }, -1},
        // Within the limit but more than decodes: refused without a buffer of the declared size.
        {"frames-claim-100k.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         [](auto& bytes) { test::setFlacTotalSamples(bytes, 100000); }, -1},
        {"header-only.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, [](auto& bytes) { bytes.resize(44); }, -1},
        // A chunk after the samples is legal, and so is a last odd one without its pad byte; cut, it is
        // a header cut short.
        {"list-after-samples.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         [](auto& bytes) { appendInfoList(bytes, true); }, 2 * kFrames},
        {"unpadded-list-after-samples.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         [](auto& bytes) { appendInfoList(bytes, false); }, 2 * kFrames},
        {"list-after-samples-cut-inside.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         [](auto& bytes) {
             appendInfoList(bytes, true);
             bytes.resize(bytes.size() - 2);
         },
         -1},
        // Odd sample data whose pad byte the writer left out, then a chunk.
        {"unpadded-odd-samples-then-list.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8,
         [](auto& bytes) {
             setLittle32(bytes, findTag(bytes, "data") + 4, kFrames - 1);
             bytes.pop_back();
             appendInfoList(bytes, true);
         },
         kFrames - 1},
        // What follows the form is none of its chunks.
        {"id3v1-after-the-form.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, appendId3v1Tag, 2 * kFrames},
        // Of unknown length, decoding to more than a sound may hold: refused at the cap, not past it.
        {"unknown-length-past-the-cap.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         [](auto& bytes) { bytes = constantFlac(2100); }, -1},
        // Samples the file holds, 4 bytes more than a sound may hold.
        {"samples-past-the-cap.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         [](auto& bytes) {
             constexpr auto kSize = static_cast<uint32_t>(limits::kMaxInflatedSize + 4);
             const std::size_t data = findTag(bytes, "data");
             bytes.resize(data + 8 + kSize);
             setLittle32(bytes, data + 4, kSize);
             setLittle32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
         },
         -1, "holds more samples than a sound may hold"},
    };
    for (const DamagedFile& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string path = write(entry.name, entry.format, 1, kFrames);
        std::vector<unsigned char> bytes = readBytes(path);
        entry.damage(bytes);
        writeBytes(path, bytes);

        test::LogCapture capture;
        const test::HeapPeak heap;
        const std::optional<KAAudioData> data = KAGetOpenALAudioData(path);
        // The file, and PCM up to the cap.
        EXPECT_LT(heap.peakGrowth(),
                  static_cast<int64_t>(2 * bytes.size() + limits::kMaxInflatedSize + (8 << 20)));
        if (entry.loadedBytes < 0) {
            EXPECT_FALSE(data);
            EXPECT_EQ(capture.count(path), 1);
            if (entry.refusal != nullptr) {
                EXPECT_EQ(capture.count(entry.refusal), 1);
            }
            continue;
        }
        ASSERT_TRUE(data);
        EXPECT_EQ(static_cast<long long>(data->bytes.size()), entry.loadedBytes);
    }
}

// Each MP3 file of a stream of several takes a decoder of its own to judge, on the caller: an effect
// takes at most 16 back to back, and one of more is refused in one line naming the bound. (Music,
// judged on its decoding thread, takes up to a thousand.)
TEST_F(SoundFileLoaderTest, AnEffectTakesSixteenMp3FilesBackToBackAndRefusesMore) {
    constexpr int kFileFrames = 2205;
    const std::vector<unsigned char> file =
        readBytes(write("one.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, kFileFrames));
    for (const int files : {16, 17}) {
        SCOPED_TRACE(files);
        std::vector<unsigned char> stream;
        for (int copy = 0; copy < files; ++copy) {
            stream.insert(stream.end(), file.begin(), file.end());
        }
        const std::string path = (_folder / (std::to_string(files) + "-back-to-back.mp3")).string();
        writeBytes(path, stream);
        test::LogCapture capture;
        const std::optional<KAAudioData> data = KAGetOpenALAudioData(path);
        if (files == 16) {
            ASSERT_TRUE(data);
            EXPECT_EQ(data->bytes.size(), sizeof(short) * kFileFrames * files);
            continue;
        }
        EXPECT_FALSE(data);
        EXPECT_EQ(capture.count("MPEG audio of more than 16 files back to back"), 1);
    }
}

TEST_F(SoundFileLoaderTest, MemoryReadersMatchTheFileReaders) {
    const std::string wave = write("memory.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 50);
    const std::string caf = write("memory.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, 50);
    const std::vector<unsigned char> waveBytes = readBytes(wave);
    const std::vector<unsigned char> cafBytes = readBytes(caf);

    const std::optional<KAAudioData> fromMemory =
        KAloadWaveAudioDataFromMemory(waveBytes.data(), waveBytes.size());
    ASSERT_TRUE(fromMemory);
    EXPECT_EQ(fromMemory->bytes, KAloadWaveAudioData(wave)->bytes);
    const std::optional<KAAudioData> converted =
        KAloadCafAudioDataFromMemory(cafBytes.data(), cafBytes.size());
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->bytes, KAloadCafAudioData(caf)->bytes);
    // The WAV reader refuses the big-endian CAF that the converting reader takes.
    EXPECT_FALSE(KAloadWaveAudioDataFromMemory(cafBytes.data(), cafBytes.size()));
}

} // namespace
} // namespace kovra
