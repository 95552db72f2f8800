// Tests for compressed and size-declaring sound files, whole and cut, through both readers: the
// effect loader and the music player, heard through OpenAL Soft's loopback device.
#include "engine/audio/linux/KAStreamingPlayer.h"
#include "engine/audio/linux/SoundFileLoader.h"

#include "tests/engine/audio/linux/AudioTestSupport.h"
#include "tests/support/LogCapture.h"

#include <AL/al.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>

namespace kovra {
namespace {

namespace fs = std::filesystem;

constexpr int kChannels = 2;
constexpr int kFrames = test::kRate; // one second

using Bytes = std::vector<unsigned char>;

// A tone under noise, interleaved: no coder shrinks it to little more than its headers, so half of
// a compressed file still holds sound.
std::vector<short> noisyTone(int silentFrames) {
    std::minstd_rand noise(7);
    std::uniform_int_distribution<int> noiseLevel(-1000, 1000);
    std::vector<short> samples(static_cast<size_t>(kFrames) * kChannels);
    for (size_t index = static_cast<size_t>(silentFrames) * kChannels; index < samples.size(); ++index) {
        const double phase =
            2.0 * std::numbers::pi * 440.0 * static_cast<double>(index / kChannels) / test::kRate;
        samples[index] = static_cast<short>(std::lround(12000.0 * std::sin(phase)) + noiseLevel(noise));
    }
    return samples;
}

void writeNoisyTone(const std::string& path, int format, int silentFrames = 0) {
    SF_INFO info{};
    info.samplerate = test::kRate;
    info.channels = kChannels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    sf_writef_short(file, noisyTone(silentFrames).data(), kFrames);
    sf_close(file);
}

// What libsndfile decodes of the file from its start, as interleaved 16-bit samples.
std::vector<short> decodeAll(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return {};
    }
    std::vector<short> samples;
    std::vector<short> chunk(static_cast<size_t>(4096) * info.channels);
    sf_count_t got = 0;
    while ((got = sf_readf_short(file, chunk.data(), 4096)) > 0) {
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    }
    sf_close(file);
    return samples;
}

// ---- Files as other writers make them ----

void putLittle(Bytes& bytes, uint32_t value, int count) {
    for (int index = 0; index < count; ++index) {
        bytes.push_back(static_cast<unsigned char>(value >> (8 * index)));
    }
}

// A 16-bit VOC as sox writes it: one type-9 block whose stated size, counted as (samples + 2) x 2,
// falls 8 bytes short of its 12-byte header and the samples that follow.
void writeSoxVoc(const std::string& path) {
    const std::vector<short> samples = noisyTone(0);
    Bytes bytes(std::begin("Creative Voice File\x1A"), std::end("Creative Voice File\x1A") - 1);
    putLittle(bytes, 0x1A, 2);                                            // first block's offset
    putLittle(bytes, 0x010A, 2);                                          // version
    putLittle(bytes, 0x1129, 2);                                          // the version checked
    bytes.push_back(9);                                                   // sound data, new format
    putLittle(bytes, static_cast<uint32_t>((samples.size() + 2) * 2), 3); // size, 8 bytes short
    putLittle(bytes, test::kRate, 4);                                     // rate
    bytes.push_back(16);                                                  // bits
    bytes.push_back(kChannels);
    putLittle(bytes, 4, 2); // signed 16-bit linear PCM
    putLittle(bytes, 0, 4); // reserved
    for (const short sample : samples) {
        putLittle(bytes, static_cast<uint16_t>(sample), 2);
    }
    bytes.push_back(0); // the terminator block
    test::writeBytes(path, bytes);
}

// Drops the first frame of an MPEG-1 layer III stream, which holds libsndfile's Xing tag: without
// it the length is estimated from the next frame's bitrate, here the low one of a silent start.
void dropXingFrame(Bytes& bytes) {
    constexpr int kKilobitsPerSecond[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    const int padding = (bytes[2] >> 1) & 1;
    const size_t frameSize =
        static_cast<size_t>(144000 * kKilobitsPerSecond[bytes[2] >> 4] / test::kRate + padding);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(frameSize));
}

void writeMp3WithoutXingTag(const std::string& path) {
    constexpr int kSilentStart = 2048; // most of the first two frames
    writeNoisyTone(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kSilentStart);
    Bytes bytes = test::readBytes(path);
    dropXingFrame(bytes);
    test::writeBytes(path, bytes);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    ASSERT_GT(info.frames, static_cast<sf_count_t>(decodeAll(path).size() / kChannels))
        << "the estimate should exceed what decodes";
}

// An AIFF whose COMM chunk, which gives the rate, comes after the samples (SSND).
void moveCommAfterSamples(Bytes& bytes) {
    constexpr size_t kFormHeader = 12;
    for (size_t at = kFormHeader; at + 8 <= bytes.size();) {
        const size_t size = static_cast<size_t>(bytes[at + 4]) << 24 |
                            static_cast<size_t>(bytes[at + 5]) << 16 |
                            static_cast<size_t>(bytes[at + 6]) << 8 | bytes[at + 7];
        const size_t end = at + 8 + size + (size & 1);
        if (std::memcmp(&bytes[at], "COMM", 4) == 0) {
            const Bytes comm(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end));
            bytes.erase(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end));
            bytes.insert(bytes.end(), comm.begin(), comm.end());
            return;
        }
        at = end;
    }
    FAIL() << "no COMM chunk";
}

// ---- Ogg pages ----

constexpr size_t kOggPageHeader = 27;

// Where the segments of the page at `start` begin, after its header and its table of their sizes.
size_t oggBodyStart(const Bytes& bytes, size_t start) {
    return start + kOggPageHeader + bytes[start + kOggPageHeader - 1];
}

size_t oggPageSize(const Bytes& bytes, size_t start) {
    const size_t body = oggBodyStart(bytes, start);
    return body - start +
           std::accumulate(bytes.data() + start + kOggPageHeader, bytes.data() + body, size_t{0});
}

size_t lastOggPageStart(const Bytes& bytes) {
    size_t start = 0;
    while (start + oggPageSize(bytes, start) < bytes.size()) {
        start += oggPageSize(bytes, start);
    }
    return start;
}

// Ogg's CRC-32: polynomial 0x04C11DB7, not reflected, over the page with its checksum field zeroed.
uint32_t oggChecksum(const Bytes& page) {
    uint32_t crc = 0;
    for (const unsigned char byte : page) {
        crc ^= uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// The sizes of the packets a page holds, from its table of segment sizes: a packet ends with the
// first segment shorter than 255 bytes.
std::vector<size_t> oggPacketSizes(const Bytes& bytes, size_t start) {
    const unsigned char segmentCount = bytes[start + kOggPageHeader - 1];
    std::vector<size_t> sizes{0};
    for (size_t index = 0; index < segmentCount; ++index) {
        const unsigned char segment = bytes[start + kOggPageHeader + index];
        sizes.back() += segment;
        if (segment < 255) {
            sizes.push_back(0);
        }
    }
    sizes.pop_back();
    return sizes;
}

// A page of one packet with the capture pattern, flags, granule position and serial number of the
// page at `model`.
Bytes oggPage(const Bytes& bytes, size_t model, uint32_t sequence, const Bytes& packet) {
    constexpr size_t kChecksumAt = 22;
    Bytes page(bytes.begin() + static_cast<long>(model), bytes.begin() + static_cast<long>(model + 18));
    putLittle(page, sequence, 4);
    putLittle(page, 0, 4); // the checksum, over the page with this field zeroed
    page.push_back(static_cast<unsigned char>(packet.size() / 255 + 1));
    page.insert(page.end(), packet.size() / 255, 255);
    page.push_back(static_cast<unsigned char>(packet.size() % 255));
    page.insert(page.end(), packet.begin(), packet.end());
    Bytes checksum;
    putLittle(checksum, oggChecksum(page), 4);
    std::copy(checksum.begin(), checksum.end(), page.begin() + kChecksumAt);
    return page;
}

// libsndfile pages the comment and setup headers of a Vorbis stream together; other muxers give
// each its own page. So paged, the file is cut inside the setup header's page: the comment header
// has been read when the setup header turns out missing.
void cutInsideVorbisSetupPage(Bytes& bytes) {
    const size_t second = oggPageSize(bytes, 0);
    const std::vector<size_t> packets = oggPacketSizes(bytes, second);
    const auto comment = bytes.begin() + static_cast<long>(oggBodyStart(bytes, second));
    const auto setup = comment + static_cast<long>(packets[0]);
    const Bytes commentPage = oggPage(bytes, second, 1, Bytes(comment, setup));
    const Bytes setupPage = oggPage(bytes, second, 2, Bytes(setup, setup + static_cast<long>(packets[1])));
    bytes.resize(second);
    bytes.insert(bytes.end(), commentPage.begin(), commentPage.end());
    bytes.insert(bytes.end(), setupPage.begin(), setupPage.begin() + static_cast<long>(setupPage.size() / 2));
}

// ---- The table ----

using Maker = std::function<void(const std::string& path)>;
using Damage = std::function<void(Bytes& bytes)>;

Maker written(int format) {
    return [format](const std::string& path) {
        writeNoisyTone(path, format);
    };
}

Maker damaged(Maker make, Damage damage) {
    return [make, damage](const std::string& path) {
        make(path);
        Bytes bytes = test::readBytes(path);
        damage(bytes);
        test::writeBytes(path, bytes);
    };
}

void cutAtHalf(Bytes& bytes) {
    bytes.resize(bytes.size() / 2);
}

void cutByOneByte(Bytes& bytes) {
    bytes.pop_back();
}

struct SoundFile {
    std::string name;
    Maker make;
    bool cut;                  // lost samples or a header: refused as an effect, told by music
    bool musicPlays = true;    // a file that lost a header may leave nothing to play
    int wholeFrames = kFrames; // of a whole file; 0 where only decoding tells (an MP3's own delay)
};

std::vector<SoundFile> soundFiles() {
    const std::pair<const char*, int> containers[] = {
        {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},          {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},        {"24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    };
    std::vector<SoundFile> files;
    for (const auto& [extension, format] : containers) {
        files.push_back({std::string("whole.") + extension, written(format), false});
        files.push_back({std::string("cut.") + extension, damaged(written(format), cutAtHalf), true});
    }
    constexpr int kAiff = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    const std::vector<SoundFile> others = {
        // An MP3's length without a Xing tag is an estimate: the sound is what decodes.
        {"estimated-length.mp3", writeMp3WithoutXingTag, false, true, 0},
        {"sox.voc", writeSoxVoc, false},
        {"cut.sox.voc", damaged(writeSoxVoc, cutAtHalf), true},
        // Total samples 0: unknown, as a FLAC written to a pipe says.
        {"unknown-length.flac",
         damaged(written(SF_FORMAT_FLAC | SF_FORMAT_PCM_16),
                 [](Bytes& bytes) { test::setFlacTotalSamples(bytes, 0); }),
         false},
        {"comm-after-samples.aiff", damaged(written(kAiff), moveCommAfterSamples), false},
        // Without all of COMM libsndfile reads the rate as 1 Hz.
        {"comm-after-samples-cut-by-one.aiff",
         damaged(written(kAiff),
                 [](Bytes& bytes) {
                     moveCommAfterSamples(bytes);
                     cutByOneByte(bytes);
                 }),
         true, false},
        {"cut-by-one.caf", damaged(written(SF_FORMAT_CAF | SF_FORMAT_PCM_16), cutByOneByte), true},
        {"cut-by-one.alac.caf", damaged(written(SF_FORMAT_CAF | SF_FORMAT_ALAC_16), cutByOneByte), true},
        {"cut-at-last-page.ogg",
         damaged(written(SF_FORMAT_OGG | SF_FORMAT_VORBIS),
                 [](Bytes& bytes) { bytes.resize(lastOggPageStart(bytes)); }),
         true},
        {"cut-in-setup-header.ogg",
         damaged(written(SF_FORMAT_OGG | SF_FORMAT_VORBIS), cutInsideVorbisSetupPage), true, false},
    };
    files.insert(files.end(), others.begin(), others.end());
    return files;
}

void PrintTo(const SoundFile& file, std::ostream* out) {
    *out << file.name;
}

std::string testName(const ::testing::TestParamInfo<SoundFile>& info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char letter) { return letter == '.' || letter == '-'; }, '_');
    return name;
}

class SoundFileFormatsTest : public ::testing::TestWithParam<SoundFile> {
protected:
    void SetUp() override {
        _device = OpenALDevice::openLoopback();
        ASSERT_NE(_device, nullptr);
        _device->makeCurrent();
    }

    std::string make() {
        const std::string path = _assets.path("music/" + GetParam().name);
        GetParam().make(path);
        return path;
    }

    test::AudioAssets _assets;
    std::unique_ptr<OpenALDevice> _device;
};

// A whole file loads as every sample libsndfile decodes of it; a cut one is refused in one line.
TEST_P(SoundFileFormatsTest, EffectsLoadWholeFilesAndRefuseCutOnes) {
    const std::string path = make();
    test::LogCapture capture;
    const std::optional<KAAudioData> data = KAGetOpenALAudioData(path);
    if (GetParam().cut) {
        EXPECT_FALSE(data);
        EXPECT_EQ(capture.count(path), 1);
        return;
    }
    ASSERT_TRUE(data);
    EXPECT_EQ(capture.lines().size(), 0u);
    EXPECT_EQ(data->format, AL_FORMAT_STEREO16);
    EXPECT_EQ(data->frequency, test::kRate);
    const std::vector<short> expected = decodeAll(path);
    if (GetParam().wholeFrames > 0) {
        ASSERT_EQ(data->bytes.size(),
                  static_cast<size_t>(GetParam().wholeFrames) * kChannels * sizeof(short));
    }
    ASSERT_EQ(expected.size() * sizeof(short), data->bytes.size());
    EXPECT_EQ(std::memcmp(data->bytes.data(), expected.data(), data->bytes.size()), 0);
}

// A whole file plays for its length and logs nothing; a cut one plays for what really decodes of it,
// and says so in one line, or is refused in one line when nothing of it can be played.
TEST_P(SoundFileFormatsTest, MusicLastsAsLongAsWhatTheFileHolds) {
    const std::string path = make();
    const auto heldFrames = static_cast<double>(decodeAll(path).size() / kChannels);
    test::LogCapture capture;
    KAStreamingPlayer player(path, _device.get());
    EXPECT_EQ(capture.count(path), GetParam().cut ? 1 : 0);
    if (!GetParam().musicPlays) {
        EXPECT_FALSE(player.isOpen());
        return;
    }
    ASSERT_TRUE(player.isOpen());
    ASSERT_GT(heldFrames, 0.0);
    EXPECT_DOUBLE_EQ(player.duration(), heldFrames / test::kRate);
    if (!GetParam().cut && GetParam().wholeFrames > 0) {
        EXPECT_DOUBLE_EQ(player.duration(), static_cast<double>(GetParam().wholeFrames) / test::kRate);
    }
    ASSERT_TRUE(player.play());
    const std::vector<float> samples = _device->render(4096);
    EXPECT_GT(test::rms(samples, kChannels, 0, 4096), test::kEnergyFloor);
}

INSTANTIATE_TEST_SUITE_P(WholeAndCut, SoundFileFormatsTest, ::testing::ValuesIn(soundFiles()), testName);

} // namespace
} // namespace kovra
