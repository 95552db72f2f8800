// The synthesiser's building blocks measured on simple signals: pitch, filter responses, envelope
// shapes, seeded noise, loop mixing, limiting and the finishing steps.
#include "tools/assetgen/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace kovra::assetgen {
namespace {

// A sine starting at phase zero, sized with framesFor and timed with secondsAt, so it uses the
// same frame and time conversions as the code under test.
Samples sine(float frequency, float seconds, float level = 1.0f) {
    Samples samples(static_cast<std::size_t>(framesFor(seconds)));
    for (std::size_t frame = 0; frame < samples.size(); ++frame) {
        samples[frame] = level * std::sin(2.0f * std::numbers::pi_v<float> * frequency *
                                          secondsAt(static_cast<int>(frame)));
    }
    return samples;
}

// Counts negative-to-non-negative transitions, one per cycle: one second of a 441 Hz tone gives
// about 441.
int risingZeroCrossings(const Samples& samples) {
    int count = 0;
    for (std::size_t index = 1; index < samples.size(); ++index) {
        count += samples[index - 1] < 0.0f && samples[index] >= 0.0f ? 1 : 0;
    }
    return count;
}

// RMS of the second half, once the filter has settled.
float settledRms(const Samples& samples) {
    // Skips the first half, where a filter is still settling, and measures only the rest.
    return rmsOf(Samples(samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2), samples.end()));
}

TEST(SoundSynthTest, UnitsConvert) {
    // One second is exactly kSampleRate frames, and a negative duration clamps to zero frames.
    EXPECT_EQ(framesFor(1.0f), kSampleRate);
    EXPECT_EQ(framesFor(-1.0f), 0);
    // MIDI note 69 is 440 Hz, every 12 notes doubles the frequency, and note 60 comes out near
    // 261.63 Hz.
    EXPECT_FLOAT_EQ(midiFrequency(69.0f), 440.0f);
    EXPECT_NEAR(midiFrequency(81.0f), 880.0f, 1e-3f);
    EXPECT_NEAR(midiFrequency(60.0f), 261.63f, 0.01f);
    // -6.0206 dB is a gain of one half, and a gain of 0.1 is -20 dB.
    EXPECT_NEAR(decibelsToGain(-6.0206f), 0.5f, 1e-4f);
    EXPECT_NEAR(gainToDecibels(0.1f), -20.0f, 1e-4f);
}

TEST(SoundSynthTest, EveryWaveformPlaysItsPitch) {
    for (Waveform wave : {Waveform::Sine, Waveform::Triangle, Waveform::Saw, Waveform::Square}) {
        SCOPED_TRACE(static_cast<int>(wave));
        Oscillator oscillator(wave, 0.1f);
        Samples samples(kSampleRate);
        for (float& sample : samples) {
            sample = oscillator.next(441.0f);
        }
        // Allows one crossing either way, depending on where the first and last cycles fall.
        EXPECT_NEAR(risingZeroCrossings(samples), 441, 1);
        // A peak between 0.9 and 1.2 accepts waveforms that come near full scale with some
        // overshoot.
        EXPECT_LE(peakOf(samples), 1.2f);
        EXPECT_GE(peakOf(samples), 0.9f);
    }
}

TEST(SoundSynthTest, FiltersPassAndStopWhereTheyShould) {
    struct Case {
        FilterMode mode;
        float probe;
        float low; // expected gain range
        float high;
    };
    // Each filter is set to 1000 Hz and probed a decade below and a decade above. Pass bands keep
    // 0.9 to 1.05 of the input RMS and stop bands at most 0.02, while the band-pass skirts may
    // keep up to 0.15.
    const Case cases[]{
        {FilterMode::Lowpass, 100.0f, 0.9f, 1.05f},    {FilterMode::Lowpass, 10000.0f, 0.0f, 0.02f},
        {FilterMode::Highpass, 100.0f, 0.0f, 0.02f},   {FilterMode::Highpass, 10000.0f, 0.9f, 1.05f},
        {FilterMode::Bandpass, 1000.0f, 0.9f, 1.05f},  {FilterMode::Bandpass, 100.0f, 0.0f, 0.15f},
        {FilterMode::Bandpass, 10000.0f, 0.0f, 0.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " at " << c.probe << " Hz");
        const Samples input = sine(c.probe, 0.5f);
        Samples output = input;
        filter(output, c.mode, 1000.0f);
        // A ratio of settled RMS values, so a gain of 1 means the probe passed through unchanged.
        const float gain = settledRms(output) / settledRms(input);
        EXPECT_GE(gain, c.low);
        EXPECT_LE(gain, c.high);
    }
}

TEST(SoundSynthTest, EnvelopesHaveTheirShapes) {
    // A glide from 1000 Hz to 250 Hz over 0.2 s. Halfway, the exponential curve gives √(1000·250)
    // = 500, and after its time it holds at 250.
    const Glide glide{1000.0f, 250.0f, 0.2f};
    EXPECT_FLOAT_EQ(glide.at(0.0f), 1000.0f);
    EXPECT_NEAR(glide.at(0.1f), 500.0f, 0.5f); // exponential: the geometric mean halfway
    EXPECT_FLOAT_EQ(glide.at(0.5f), 250.0f);

    // The hit is zero before time 0 and rises linearly over 0.01 s, so 0.005 s gives 0.5. It falls
    // to 0.001 (-60 dB) at 0.01 + 0.5 s.
    const Hit hit{0.01f, 0.5f};
    EXPECT_EQ(hit.at(-0.1f), 0.0f);
    EXPECT_NEAR(hit.at(0.005f), 0.5f, 1e-5f);
    EXPECT_NEAR(hit.at(0.01f), 1.0f, 1e-5f);
    EXPECT_NEAR(hit.at(0.51f), 0.001f, 1e-5f); // -60 dB after the decay time

    // Attack 0.1, decay 0.2, sustain 0.5, release 0.4, with 1.0 as the second argument. It peaks
    // at 0.1 s, sustains from 0.3 s, and releases from 1.0 s: 0.25 at 1.2 s and 0 at 1.4 s, which
    // is also its length.
    const Adsr adsr{0.1f, 0.2f, 0.5f, 0.4f};
    EXPECT_NEAR(adsr.at(0.1f, 1.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(adsr.at(0.5f, 1.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(adsr.at(1.2f, 1.0f), 0.25f, 1e-5f);
    EXPECT_NEAR(adsr.at(1.4f, 1.0f), 0.0f, 1e-6f);
    EXPECT_EQ(adsr.at(1.5f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(adsr.length(1.0f), 1.4f);
}

TEST(SoundSynthTest, NoiseFollowsItsSeed) {
    // The same seed gives identical samples and another seed different ones, and the shaped noise
    // is not silent.
    const NoiseShape shape{FilterMode::Lowpass, {4000.0f, 4000.0f}, 0.707f, {0.001f, 0.2f}};
    const Samples first = noise(7, shape, 0.1f);
    EXPECT_EQ(first, noise(7, shape, 0.1f));
    EXPECT_NE(first, noise(8, shape, 0.1f));
    EXPECT_GT(rmsOf(first), 0.01f);
}

TEST(SoundSynthTest, BellPartialsFallSixtyDecibelsOverTheirDecay) {
    // One partial whose decay is 0.2 s. The peak of each 10 ms window is about 1 at the start and
    // 0.001 at 0.2 s.
    const Partial partials[]{{1.0f, 1.0f, 0.2f}};
    const Samples ring = bell(1000.0f, partials, 0.3f);
    EXPECT_EQ(ring.front(), 0.0f); // a sine from phase zero: no click
    const auto window = [&](float start) {
        const auto first = ring.begin() + framesFor(start);
        return peakOf(Samples(first, first + framesFor(0.01f)));
    };
    EXPECT_NEAR(window(0.0f), 1.0f, 0.01f);
    EXPECT_NEAR(window(0.2f), 0.001f, 0.0002f);
}

TEST(SoundSynthTest, LoopMixingWrapsThePastTheEndAndPans) {
    // A 100-frame loop with 20 frames of 1.0 mixed in from frame 90 at pan 0. Frames 90 to 99 take
    // the first ten and frames 0 to 9 the rest, while frame 10 stays silent. Centre pan puts √0.5
    // on each side, keeping equal power.
    StereoSamples loop{Samples(100), Samples(100)};
    mixIntoLoop(loop, Samples(20, 1.0f), 90, 1.0f, 0.0f);
    EXPECT_NEAR(loop.left[95], std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(loop.left[95], loop.right[95]);
    EXPECT_NEAR(loop.left[5], std::sqrt(0.5f), 1e-6f); // wrapped round
    EXPECT_EQ(loop.left[10], 0.0f);

    StereoSamples hardLeft{Samples(10), Samples(10)};
    // Pan -1 at gain 0.5 sends the whole sample left.
    mixIntoLoop(hardLeft, Samples(1, 1.0f), 0, 0.5f, -1.0f);
    EXPECT_NEAR(hardLeft.left[0], 0.5f, 1e-6f);
    EXPECT_NEAR(hardLeft.right[0], 0.0f, 1e-6f);
}

TEST(SoundSynthTest, LimiterHoldsPeaksAndLeavesTheRestAlone) {
    // A sine at level 0.3 with a single 1.5 sample in the middle, so only the spike's
    // neighbourhood needs gain reduction down to 0.8.
    Samples samples = sine(200.0f, 0.5f, 0.3f);
    const Samples original = samples;
    const std::size_t spike = samples.size() / 2;
    samples[spike] = 1.5f;
    limitPeaks(samples, 0.8f);
    EXPECT_LE(peakOf(samples), 0.8f + 1e-6f);
    // Far from the spike nothing changed; the gain came back within a few release times.
    EXPECT_EQ(samples[spike / 2], original[spike / 2]);
    EXPECT_NEAR(samples.back(), original.back(), 1e-4f);
}

TEST(SoundSynthTest, FinishingStepsRemoveOffsetAndFadeTheEdges) {
    // A sine offset by 0.3 must average near zero over its second half after removeDc, once the
    // filter has settled.
    Samples offset = sine(440.0f, 1.0f, 0.5f);
    for (float& sample : offset) {
        sample += 0.3f;
    }
    removeDc(offset);
    const Samples settled(offset.begin() + kSampleRate / 2, offset.end());
    EXPECT_NEAR(std::accumulate(settled.begin(), settled.end(), 0.0) / static_cast<double>(settled.size()),
                0.0, 0.005);

    Samples level(1000, 1.0f);
    // A flat signal of 1.0, faded over 0.001 s at the start and 0.002 s at the end. Both ends
    // reach 0, the middle stays 1, and the fade-in never decreases.
    fadeEdges(level, 0.001f, 0.002f);
    EXPECT_EQ(level.front(), 0.0f);
    EXPECT_EQ(level.back(), 0.0f);
    EXPECT_EQ(level[500], 1.0f);
    EXPECT_TRUE(std::is_sorted(level.begin(), level.begin() + framesFor(0.001f)));
}

TEST(SoundSynthTest, LoudnessIsTheLoudestFiftyMilliseconds) {
    // A 0.1 s full-scale burst in one second of silence. The loudest 50 ms window gives the sine's
    // RMS √0.5 ≈ 0.707, while the RMS of the whole second is √(0.5·0.1) ≈ 0.224. The size check
    // shows mixInto does not lengthen the buffer.
    Samples samples(static_cast<std::size_t>(kSampleRate), 0.0f);
    const Samples burst = sine(1000.0f, 0.1f);
    mixInto(samples, burst, kSampleRate / 2);
    EXPECT_EQ(samples.size(), static_cast<std::size_t>(kSampleRate));
    EXPECT_NEAR(loudnessOf(samples), std::sqrt(0.5f), 0.01f);
    EXPECT_NEAR(rmsOf(samples), std::sqrt(0.5f * 0.1f), 0.01f);
}

} // namespace
} // namespace kovra::assetgen
