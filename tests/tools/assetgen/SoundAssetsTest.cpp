// The sound files as the game gets them: every effect and loop decodes through libsndfile and the
// engine's own loader in the agreed layout, fits its length, is audible but never clipped, starts
// and ends quietly (loops join without a jump), the numbered variants differ, and every run writes
// the same bytes.
#include "tools/assetgen/SoundAssets.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/AssetWriter.h"

#include "engine/audio/linux/SoundFileLoader.h"
#include "tests/support/TempAssetRoot.h"
#include "tests/tools/assetgen/GeneratedFiles.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

namespace kovra::assetgen {
namespace {

namespace fs = std::filesystem;

// Every file in both folders is checked against this sample rate, and the window and step lengths
// below are fractions of it.
constexpr int kRate = 44100;
// -1 dBFS.
const float kCeiling = std::pow(10.0f, -1.0f / 20.0f);

// The longest each effect may last, by name (a name takes the entry of its longest prefix).
struct LengthLimit {
    std::string_view prefix;
    // Upper bound in seconds; the length test truncates seconds × kRate to whole frames, so 0.2
    // allows at most 8820 frames.
    float seconds;
};
// Names are matched by prefix, so a numbered variant shares its family's entry. Where prefixes
// overlap the longer one wins: a name like "shotgunReload2" matches both "shotgun" (0.8 s) and
// "shotgunReload" (1.0 s) and gets 1.0.
constexpr LengthLimit kLengthLimits[]{
    {"coinsAwarded", 1.0f},   {"clothesSelect", 0.5f},  {"weaponSelect", 0.6f},
    {"buttonShoot", 0.4f},    {"buttonClick", 0.2f},    {"thiefCoins", 1.0f},
    {"thiefItem", 1.0f},      {"itemPopup", 1.0f},      {"miss", 0.5f},
    {"pistols", 0.5f},        {"paintball", 0.5f},      {"shotgun", 0.8f},
    {"shotgunReload", 1.0f},  {"lazorz", 0.5f},         {"uzi", 0.6f},
    {"enemyFire", 1.0f},      {"enemyHitPistol", 0.6f}, {"enemyHitPaintball", 0.5f},
    {"enemyHitLazorz", 0.6f},
};

// Scans every entry and keeps the one with the longest matching prefix. An empty optional means no
// entry matched, which the length test reports as a failure.
std::optional<float> lengthLimit(std::string_view name) {
    std::optional<float> limit;
    std::size_t longest = 0;
    for (const LengthLimit& entry : kLengthLimits) {
        // The strict > keeps the first of two equally long matches.
        if (name.starts_with(entry.prefix) && entry.prefix.size() > longest) {
            longest = entry.prefix.size();
            limit = entry.seconds;
        }
    }
    return limit;
}

// A file as libsndfile reads it, samples interleaved at full scale ±1.
struct Decoded {
    // Zero-initialised before sf_open fills in frames, channels, rate and format.
    SF_INFO info{};
    std::vector<float> samples;

    // One channel's samples.
    std::vector<float> channel(int which) const {
        // Takes every info.channels-th sample starting at offset which. For stereo, channel 0
        // reads indices 0, 2, 4… and channel 1 reads 1, 3, 5….
        std::vector<float> one;
        for (std::size_t index = static_cast<std::size_t>(which); index < samples.size();
             index += static_cast<std::size_t>(info.channels)) {
            one.push_back(samples[index]);
        }
        return one;
    }
};

// Returns nothing when the file will not open or when fewer frames are read than the header
// declares, so callers can ASSERT on the optional alone.
std::optional<Decoded> decode(const fs::path& path) {
    Decoded decoded;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &decoded.info);
    if (file == nullptr) {
        return std::nullopt;
    }
    // Interleaved storage needs frames × channels floats: a 2-second stereo loop at 44100 Hz is
    // 176400 values.
    decoded.samples.resize(static_cast<std::size_t>(decoded.info.frames * decoded.info.channels));
    // sf_readf_float counts frames, not samples, and returns the 16-bit PCM as floats in ±1.
    const sf_count_t read = sf_readf_float(file, decoded.samples.data(), decoded.info.frames);
    // Closed before the length check so the handle is released on both paths.
    sf_close(file);
    if (read != decoded.info.frames) {
        return std::nullopt;
    }
    return decoded;
}

// Largest absolute sample; 0 for an empty vector.
float peakOf(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float sample : samples) {
        peak = std::max(peak, std::fabs(sample));
    }
    return peak;
}

// Root mean square over [from, from + count), clipped to the vector's end; the default count
// reaches the end. Capping count at size() before adding keeps the default SIZE_MAX from
// overflowing: with size 10 and from 8, end = min(10, 18) = 10, so two samples are used.
float rmsOf(const std::vector<float>& samples, std::size_t from = 0, std::size_t count = SIZE_MAX) {
    const std::size_t end = std::min(samples.size(), from + std::min(count, samples.size()));
    double sum = 0.0;
    for (std::size_t index = from; index < end; ++index) {
        sum += static_cast<double>(samples[index]) * samples[index];
    }
    // An empty range, with from at or past the end, gives 0 instead of a division by zero.
    return end > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(end - from))) : 0.0f;
}

// The loudest RMS over 50 ms windows, stepping 10 ms.
float loudestWindow(const std::vector<float>& samples) {
    // 2205 samples per window; the loop below steps by 441.
    const std::size_t window = kRate / 20;
    // Seeded with the first window so that a signal shorter than one window, where the loop never
    // runs, still gets its clipped RMS.
    float loudest = rmsOf(samples, 0, window);
    for (std::size_t from = 0; from + window <= samples.size(); from += kRate / 100) {
        loudest = std::max(loudest, rmsOf(samples, from, window));
    }
    return loudest;
}

float decibels(float gain) {
    // Gain is floored at 1e-9 so silence gives -180 dB, not -infinity from log10(0). Example: 0.1
    // gives -20 dB.
    return 20.0f * std::log10(std::max(gain, 1e-9f));
}

// The name without its variant digit: "miss3" belongs to "miss".
std::string familyOf(std::string_view name) {
    // Strips every trailing digit, so "miss12" would also map to "miss"; a name without digits is
    // its own family.
    while (!name.empty() && name.back() >= '0' && name.back() <= '9') {
        name.remove_suffix(1);
    }
    return std::string(name);
}

// One generated tree shared by the suite: rendering it is the slow part.
class SoundAssetsTest : public ::testing::Test {
protected:
    // Runs once before the suite's tests. Every test reads the files written here, and the written
    // list is copied out because the writer ends with this function.
    static void SetUpTestSuite() {
        _assets = new test::TempAssetRoot("kovra-sound");
        AssetWriter writer(_assets->path());
        // Stored rather than asserted, so a failed write shows up in
        // WritesEveryEffectAndLoopByName while the other tests still check whatever was written.
        _succeeded = writeSoundAssets(writer);
        _written = new std::vector<std::string>(writer.written());
    }

    static void TearDownTestSuite() {
        delete _assets;
        delete _written;
    }

    // Effects live under sfx/ as .caf and loops under music/ as .aifc, the same paths the
    // write-order test expects.
    static fs::path effectPath(std::string_view name) {
        return _assets->fullPath("sfx/" + std::string(name) + ".caf");
    }
    static fs::path musicPath(std::string_view name) {
        return _assets->fullPath("music/" + std::string(name) + ".aifc");
    }

    static inline test::TempAssetRoot* _assets = nullptr;
    static inline std::vector<std::string>* _written = nullptr;
    static inline bool _succeeded = false;
};

TEST_F(SoundAssetsTest, WritesEveryEffectAndLoopByName) {
    ASSERT_FALSE(_assets->path().empty());
    EXPECT_TRUE(_succeeded);
    std::vector<std::string> expected;
    for (std::string_view name : soundEffectNames()) {
        expected.push_back("sfx/" + std::string(name) + ".caf");
    }
    for (std::string_view name : kMusicNames) {
        expected.push_back("music/" + std::string(name) + ".aifc");
    }
    // Compared as ordered lists: the effects in soundEffectNames() order, then the loops in
    // kMusicNames order, with nothing extra and nothing missing.
    EXPECT_EQ(*_written, expected);
}

TEST_F(SoundAssetsTest, EveryFileIsPcm16InItsContainerForBothReaders) {
    struct Layout {
        fs::path path;
        int container;
        int channels;
        int openAlFormat;
    };
    std::vector<Layout> layouts;
    for (std::string_view name : soundEffectNames()) {
        // Effects are mono CAF and the loops below are stereo AIFF. Both are 16-bit at kRate.
        layouts.push_back({effectPath(name), SF_FORMAT_CAF, 1, AL_FORMAT_MONO16});
    }
    for (std::string_view name : kMusicNames) {
        layouts.push_back({musicPath(name), SF_FORMAT_AIFF, 2, AL_FORMAT_STEREO16});
    }
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.path.filename().string());
        const std::optional<Decoded> decoded = decode(layout.path);
        ASSERT_TRUE(decoded);
        // The type mask isolates the container, while the sub mask holds the sample encoding.
        EXPECT_EQ(decoded->info.format & SF_FORMAT_TYPEMASK, layout.container);
        EXPECT_EQ(decoded->info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
        EXPECT_EQ(decoded->info.channels, layout.channels);
        EXPECT_EQ(decoded->info.samplerate, kRate);

        // The same file read through the engine's loader, which yields an OpenAL format constant
        // and raw PCM bytes.
        const std::optional<KAAudioData> engine = KAGetOpenALAudioData(layout.path.string());
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->format, layout.openAlFormat);
        EXPECT_EQ(engine->frequency, kRate);
        // Two bytes per 16-bit sample per channel: a 0.5 s mono effect of 22050 frames must give
        // 44100 bytes. The engine therefore reads exactly as much audio as libsndfile does.
        EXPECT_EQ(engine->bytes.size(), static_cast<std::size_t>(decoded->info.frames * 2 * layout.channels));
    }
}

TEST_F(SoundAssetsTest, EffectsFitTheirLengthsAndAreAudibleButUnclipped) {
    for (std::string_view name : soundEffectNames()) {
        SCOPED_TRACE(name);
        const std::optional<float> limit = lengthLimit(name);
        // Every effect name must match a prefix in kLengthLimits.
        ASSERT_TRUE(limit) << "no length limit for this name";
        const std::optional<Decoded> decoded = decode(effectPath(name));
        ASSERT_TRUE(decoded);
        // The upper limit is truncated to whole frames. The lower bound of 2205 frames (50 ms)
        // means every effect spans at least one loudness window.
        EXPECT_LE(decoded->info.frames, static_cast<sf_count_t>(*limit * kRate));
        EXPECT_GE(decoded->info.frames, kRate / 20);
        const float peak = peakOf(decoded->samples);
        // The peak stays at or under -1 dBFS (about 0.891) yet reaches at least 0.25, about -12
        // dBFS.
        EXPECT_LE(peak, kCeiling);
        EXPECT_GE(peak, 0.25f);
        // Levelled together: no effect stands far out of the others.
        const float loudness = decibels(loudestWindow(decoded->samples));
        // The loudest 50 ms window of each effect lies between -22 and -8 dBFS.
        EXPECT_GE(loudness, -22.0f);
        EXPECT_LE(loudness, -8.0f);
    }
}

TEST_F(SoundAssetsTest, EffectsStartAndEndAtRestWithoutOffset) {
    // About -54 dBFS. A first and last sample within this counts as silence, so playback starts
    // and stops without a click.
    constexpr float kAtRest = 0.002f;
    for (std::string_view name : soundEffectNames()) {
        SCOPED_TRACE(name);
        const std::optional<Decoded> decoded = decode(effectPath(name));
        ASSERT_TRUE(decoded);
        const std::vector<float>& samples = decoded->samples;
        ASSERT_FALSE(samples.empty());
        EXPECT_LE(std::fabs(samples.front()), kAtRest);
        EXPECT_LE(std::fabs(samples.back()), kAtRest);
        double sum = 0.0;
        for (float sample : samples) {
            sum += sample;
        }
        // The mean of all samples measures any DC offset, which must stay within 0.01 of zero.
        EXPECT_LE(std::fabs(sum / static_cast<double>(samples.size())), 0.01);
    }
}

TEST_F(SoundAssetsTest, NumberedVariantsSoundDifferent) {
    // Ordered map from family to its names; within a family, names keep their soundEffectNames()
    // order.
    std::map<std::string, std::vector<std::string_view>> families;
    for (std::string_view name : soundEffectNames()) {
        families[familyOf(name)].push_back(name);
    }
    int compared = 0;
    for (const auto& [family, names] : families) {
        // Each unordered pair is compared once. A family of n gives n(n−1)/2 comparisons: three
        // variants give 3, four give 6, and a single name gives none.
        for (std::size_t first = 0; first < names.size(); ++first) {
            for (std::size_t second = first + 1; second < names.size(); ++second) {
                SCOPED_TRACE(std::string(names[first]) + " against " + std::string(names[second]));
                const std::optional<Decoded> a = decode(effectPath(names[first]));
                const std::optional<Decoded> b = decode(effectPath(names[second]));
                ASSERT_TRUE(a && b);
                // Compared over the shorter length only; the tail of the longer file is ignored.
                const std::size_t length = std::min(a->samples.size(), b->samples.size());
                std::vector<float> difference(length);
                std::transform(a->samples.begin(), a->samples.begin() + static_cast<std::ptrdiff_t>(length),
                               b->samples.begin(), difference.begin(), std::minus<>());
                // The difference must carry more than half the RMS of the louder variant.
                // Identical files give 0, and two unrelated signals of equal level give about √2
                // times either one.
                EXPECT_GT(rmsOf(difference), 0.5f * std::max(rmsOf(a->samples), rmsOf(b->samples)));
                ++compared;
            }
        }
    }
    // Ten families of three and the four misses.
    EXPECT_EQ(compared, 10 * 3 + 6);
}

TEST_F(SoundAssetsTest, MusicIsAiffCOfHalfAMinuteOrMoreAudibleButUnclipped) {
    for (std::string_view name : kMusicNames) {
        SCOPED_TRACE(name);
        // AIFF-C, not plain AIFF: the form type says which.
        const std::string bytes = fileBytes(musicPath(name));
        // A FORM header is the four bytes "FORM", then a four-byte size, then the four-byte form
        // type at offset 8.
        ASSERT_GE(bytes.size(), 12u);
        EXPECT_EQ(bytes.substr(0, 4), "FORM");
        EXPECT_EQ(bytes.substr(8, 4), "AIFC");

        const std::optional<Decoded> decoded = decode(musicPath(name));
        ASSERT_TRUE(decoded);
        // 30 to 90 seconds, which is 1323000 to 3969000 frames.
        EXPECT_GE(decoded->info.frames, 30 * kRate);
        EXPECT_LE(decoded->info.frames, 90 * kRate);
        EXPECT_LE(peakOf(decoded->samples), kCeiling);
        // The RMS over the whole loop, not just its loudest window, must reach -30 dBFS.
        EXPECT_GE(decibels(rmsOf(decoded->samples)), -30.0f);
    }
}

TEST_F(SoundAssetsTest, MusicLoopsWithoutAJumpOrAGapAtTheSeam) {
    // Steps are sampled on both sides of the seam: 1024 at the start and 1024 at the end, 2048 in
    // all.
    constexpr std::size_t kNeighbours = 1024;
    for (std::string_view name : kMusicNames) {
        const std::optional<Decoded> decoded = decode(musicPath(name));
        ASSERT_TRUE(decoded);
        // The layout test requires two channels, and each is checked on its own.
        for (int channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE(testing::Message() << name << " channel " << channel);
            const std::vector<float> samples = decoded->channel(channel);
            const std::size_t count = samples.size();
            // More than 2048 samples are needed so the two sides of the seam never overlap.
            ASSERT_GT(count, 2 * kNeighbours);
            // Tails cut at the end instead of wrapped to the start leave a step at the seam several
            // times the usual step between neighbouring samples there; hi-hats make the usual step
            // vary a lot, hence the median.
            std::vector<float> steps;
            for (std::size_t index = 0; index < kNeighbours; ++index) {
                steps.push_back(std::fabs(samples[index + 1] - samples[index]));
                steps.push_back(std::fabs(samples[count - 1 - index] - samples[count - 2 - index]));
            }
            // Partially sorts so that index 1024 holds the upper of the two middle values of the
            // 2048 steps, taken as the median, without a full sort.
            std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(kNeighbours),
                             steps.end());
            // The wrap step from the last sample to the first may be at most twice that median:
            // with a median step of 0.01, a jump of 0.03 fails.
            EXPECT_LE(std::fabs(samples.front() - samples.back()), 2.0f * steps[kNeighbours]);
            // Nor does the loop fade out and in again.
            EXPECT_GT(rmsOf(samples, 0, kRate / 50), 0.01f);
            EXPECT_GT(rmsOf(samples, count - kRate / 50), 0.01f);
        }
    }
}

TEST_F(SoundAssetsTest, EveryRunWritesTheSameBytes) {
    // A second root under another name. Each path from the suite's run is then compared byte for
    // byte under both roots.
    const test::TempAssetRoot again("kovra-sound-again");
    ASSERT_FALSE(again.path().empty());
    AssetWriter writer(again.path());
    EXPECT_TRUE(writeSoundAssets(writer));
    expectSameFiles(*_written, _assets->path(), again.path());
}

} // namespace
} // namespace kovra::assetgen
