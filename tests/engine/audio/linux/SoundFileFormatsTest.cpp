// Tests for compressed and size-declaring sound files, whole and cut at half, through both readers:
// the effect loader and the music player, heard through OpenAL Soft's loopback device.
#include "engine/audio/linux/KAStreamingPlayer.h"
#include "engine/audio/linux/SoundFileLoader.h"

#include "tests/engine/audio/linux/AudioTestSupport.h"
#include "tests/support/LogCapture.h"

#include <AL/al.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace kovra {
namespace {

namespace fs = std::filesystem;

constexpr int kChannels = 2;
constexpr int kFrames = test::kRate; // one second

struct SoundFile {
    std::string name;
    int format;
    bool cut; // at half its bytes
};

std::vector<SoundFile> soundFiles() {
    const std::pair<const char*, int> containers[] = {
        {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    };
    std::vector<SoundFile> files;
    for (const auto& [extension, format] : containers) {
        files.push_back({std::string("whole.") + extension, format, false});
        files.push_back({std::string("cut.") + extension, format, true});
    }
    return files;
}

void PrintTo(const SoundFile& file, std::ostream* out) {
    *out << file.name;
}

std::string testName(const ::testing::TestParamInfo<SoundFile>& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// A tone under noise: no coder shrinks it to little more than its headers, so half of a compressed
// file still holds sound.
void writeNoisyTone(const std::string& path, int format) {
    SF_INFO info{.samplerate = test::kRate, .channels = kChannels, .format = format};
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    std::minstd_rand noise(7);
    std::uniform_int_distribution<int> noiseLevel(-1000, 1000);
    std::vector<short> samples(static_cast<size_t>(kFrames) * kChannels);
    for (size_t index = 0; index < samples.size(); ++index) {
        const double phase =
            2.0 * std::numbers::pi * 440.0 * static_cast<double>(index / kChannels) / test::kRate;
        samples[index] = static_cast<short>(std::lround(12000.0 * std::sin(phase)) + noiseLevel(noise));
    }
    sf_writef_short(file, samples.data(), kFrames);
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

class SoundFileFormatsTest : public ::testing::TestWithParam<SoundFile> {
protected:
    void SetUp() override {
        _device = OpenALDevice::openLoopback();
        ASSERT_NE(_device, nullptr);
        _device->makeCurrent();
    }

    std::string make() {
        const SoundFile& entry = GetParam();
        const std::string path = _assets.path("music/" + entry.name);
        writeNoisyTone(path, entry.format);
        if (entry.cut) {
            fs::resize_file(path, fs::file_size(path) / 2);
        }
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
    ASSERT_EQ(data->bytes.size(), static_cast<size_t>(kFrames) * kChannels * sizeof(short));
    ASSERT_EQ(expected.size() * sizeof(short), data->bytes.size());
    EXPECT_EQ(std::memcmp(data->bytes.data(), expected.data(), data->bytes.size()), 0);
}

// A whole file plays for its length and logs nothing; a cut one plays for what really decodes of it,
// and says so in one line.
TEST_P(SoundFileFormatsTest, MusicLastsAsLongAsWhatTheFileHolds) {
    const std::string path = make();
    const auto heldFrames = static_cast<double>(decodeAll(path).size() / kChannels);
    ASSERT_GT(heldFrames, 0.0);
    test::LogCapture capture;
    KAStreamingPlayer player(path, _device.get());
    ASSERT_TRUE(player.isOpen());
    EXPECT_EQ(capture.count(path), GetParam().cut ? 1 : 0);
    EXPECT_DOUBLE_EQ(player.duration(), heldFrames / test::kRate);
    if (!GetParam().cut) {
        EXPECT_DOUBLE_EQ(player.duration(), 1.0);
    }
    ASSERT_TRUE(player.play());
    const std::vector<float> samples = _device->render(4096);
    EXPECT_GT(test::rms(samples, kChannels, 0, 4096), test::kEnergyFloor);
}

INSTANTIATE_TEST_SUITE_P(WholeAndCutAtHalf, SoundFileFormatsTest, ::testing::ValuesIn(soundFiles()),
                         testName);

} // namespace
} // namespace kovra
