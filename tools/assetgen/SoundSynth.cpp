// The synthesiser's building blocks: units, envelopes, oscillators, filters, reverb, voices, mixing.
#include "tools/assetgen/SoundSynth.h"

#include "tools/assetgen/SeededRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

namespace kovra::assetgen {
namespace {

constexpr float kTwoPiF = 2.0f * std::numbers::pi_v<float>;
// ln(1000): an exponential falls by 60 dB when its exponent reaches this.
constexpr float kSixtyDecibels = 6.9077553f;
// 19845 Hz. Cutoffs are clamped below this, which keeps the filter's tan() well short of its pole
// at half the rate, and bell partials at or above it are dropped.
constexpr float kHighestFrequency = 0.45f * kSampleRate;
// In cycles per second; sineOf takes turns, so kVibratoRate * t is the vibrato's phase directly.
constexpr float kVibratoRate = 5.5f;
// Envelope-driven filter cut-offs are recomputed this often: smooth to the ear, a sixteenth of the cost.
constexpr std::size_t kControlFrames = 16;

// Freeverb's tunings at 44.1 kHz: mutually prime lengths keep the echoes from lining up.
constexpr std::array<int, 6> kCombLengths{1116, 1188, 1277, 1356, 1422, 1557};
constexpr std::array<int, 3> kAllPassLengths{556, 441, 341};
// The gain on each comb's input; the six combs' outputs are summed, so this keeps the wet signal
// small.
constexpr float kReverbInput = 0.02f;

// A sine table read with linear interpolation (error under 1e-6): sin() per sample was most of
// the music's render time.
constexpr std::size_t kSineSize = 4096;

const std::array<float, kSineSize + 1>& sineTable() {
    // Built once on first use; the extra entry at kSineSize holds the sine of a full turn, so
    // interpolating from the last index needs no wrap.
    static const std::array<float, kSineSize + 1> table = [] {
        std::array<float, kSineSize + 1> values{};
        for (std::size_t index = 0; index <= kSineSize; ++index) {
            values[index] =
                static_cast<float>(std::sin(2.0 * std::numbers::pi * static_cast<double>(index) / kSineSize));
        }
        return values;
    }();
    return table;
}

// The sine of a phase given in turns, any value.
float sineOf(float turns) {
    // Only the fractional part of the phase counts, so any phase wraps: -0.25 turns becomes 0.75,
    // position 3072, where the table holds -1.
    const float position = (turns - std::floor(turns)) * kSineSize;
    // The min guards against rounding that would make position reach kSineSize exactly.
    const auto index = std::min(static_cast<std::size_t>(position), kSineSize - 1);
    const float fraction = position - static_cast<float>(index);
    const std::array<float, kSineSize + 1>& table = sineTable();
    return table[index] + fraction * (table[index + 1] - table[index]);
}

// The correction that takes the corner off a step of a phase-driven wave (polyBLEP).
float blep(float phase, float step) {
    // In the step just after the wrap, t runs from 0 to 1 and the correction goes from -1 to 0.
    if (phase < step) {
        const float t = phase / step;
        return t + t - t * t - 1.0f;
    }
    // In the step just before the wrap, t runs from -1 to 0 and the correction goes from 0 to 1,
    // meeting the other side of the jump.
    if (phase > 1.0f - step) {
        const float t = (phase - 1.0f) / step;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// +1 at phase 0.25 and -1 at 0.75, and zero at 0, 0.5 and 1, so it starts at zero like the sine.
float triangle(float phase) {
    if (phase < 0.25f) {
        return 4.0f * phase;
    }
    return phase < 0.75f ? 2.0f - 4.0f * phase : 4.0f * phase - 4.0f;
}

} // namespace

// ---- Units ----

int framesFor(float seconds) {
    // Negative durations give zero frames; rounding means 0.001 s, which is 44.1 frames, gives 44.
    return static_cast<int>(std::lround(std::max(seconds, 0.0f) * kSampleRate));
}

float secondsAt(int frame) {
    return static_cast<float>(frame) / kSampleRate;
}

float midiFrequency(float note) {
    // Fractional notes give pitches between semitones; note 81, an octave up, gives 880 Hz.
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}

float decibelsToGain(float decibels) {
    return std::pow(10.0f, decibels / 20.0f);
}

float gainToDecibels(float gain) {
    // The floor at 1e-9 makes silence -180 dB instead of minus infinity.
    return 20.0f * std::log10(std::max(gain, 1e-9f));
}

// ---- Envelopes ----

float Glide::at(float t) const {
    // A zero time, or a time already past, gives the target at once.
    if (time <= 0.0f || t >= time) {
        return to;
    }
    // Geometric interpolation, even in octaves: from 100 to 400 over 1 s gives 200 at 0.5 s.
    return from * std::pow(to / from, std::max(t, 0.0f) / time);
}

float Hit::at(float t) const {
    if (t < 0.0f) {
        return 0.0f;
    }
    // An attack of 0 never takes this branch and goes straight to the fall.
    if (t < attack) {
        return t / attack;
    }
    // At t = attack + decay the exponent is -ln(1000), a gain of 0.001 (-60 dB); the fall carries
    // on past it toward zero.
    return std::exp(-kSixtyDecibels * (t - attack) / decay);
}

float Adsr::at(float t, float gate) const {
    // After the gate closes, the attack and decay stop where the gate left them, so a short note
    // releases from whatever level it had reached.
    const float held = std::clamp(t, 0.0f, gate);
    float level = sustain;
    if (held < attack) {
        level = held / attack;
    } else if (held < attack + decay) {
        level = 1.0f - (1.0f - sustain) * (held - attack) / decay;
    }
    if (t <= gate) {
        return level;
    }
    // A linear release from that level to zero: with sustain 0.7 and release 0.1, 0.05 s after the
    // gate gives 0.35.
    return level * std::max(0.0f, 1.0f - (t - gate) / release);
}

// ---- Oscillators ----

float Oscillator::next(float frequency) {
    // Capped at half a cycle per sample; at that step the two correction regions of blep meet
    // without overlapping.
    const float step = std::min(frequency / kSampleRate, 0.5f);
    float value = 0.0f;
    switch (_wave) {
    case Waveform::Sine:
        value = sineOf(_phase);
        break;
    case Waveform::Triangle:
        value = triangle(_phase);
        break;
    case Waveform::Saw:
        value = 2.0f * _phase - 1.0f - blep(_phase, step);
        break;
    case Waveform::Square: {
        // The falling edge sits at phase 0.5; shifting the phase by half a turn moves that edge to
        // the wrap, where blep can correct it.
        const float half = _phase + 0.5f >= 1.0f ? _phase - 0.5f : _phase + 0.5f;
        value = (_phase < 0.5f ? 1.0f : -1.0f) + blep(_phase, step) - blep(half, step);
        break;
    }
    }
    _phase += step;
    // One subtraction suffices because the step never exceeds 0.5.
    if (_phase >= 1.0f) {
        _phase -= 1.0f;
    }
    return value;
}

// ---- Filters ----

Filter::Filter(FilterMode mode, float cutoff, float resonance) : _mode(mode), _damping(1.0f / resonance) {
    // The coefficients depend on _damping, which the initialiser list has already set when
    // setCutoff reads it.
    setCutoff(cutoff);
}

void Filter::setCutoff(float cutoff) {
    // The prewarped integrator gain: at 1 kHz, tan(pi * 1000 / 44100) is about 0.0714.
    const float g =
        std::tan(std::numbers::pi_v<float> * std::clamp(cutoff, 10.0f, kHighestFrequency) / kSampleRate);
    _a1 = 1.0f / (1.0f + g * (g + _damping));
    _a2 = g * _a1;
    _a3 = g * _a2;
}

float Filter::process(float input) {
    // Band and low outputs are solved directly from the two integrator states; each state then
    // becomes twice its output minus its old value (trapezoidal integration).
    const float v3 = input - _state2;
    const float band = _a1 * _state1 + _a2 * v3;
    const float low = _state2 + _a2 * _state1 + _a3 * v3;
    _state1 = 2.0f * band - _state1;
    _state2 = 2.0f * low - _state2;
    switch (_mode) {
    case FilterMode::Lowpass:
        return low;
    case FilterMode::Bandpass:
        return _damping * band; // unity gain at the centre whatever the resonance
    case FilterMode::Highpass:
        break;
    }
    // High-pass is what is left of the input once the damped band and the low parts are taken
    // away.
    return input - _damping * band - low;
}

// A fresh filter per call, so its state starts at zero and nothing carries over from earlier
// buffers.
void filter(Samples& samples, FilterMode mode, float cutoff, float resonance) {
    Filter pass(mode, cutoff, resonance);
    for (float& sample : samples) {
        sample = pass.process(sample);
    }
}

Reverb::Reverb(float feedback, float damping, int spread) : _feedback(feedback), _damping(damping) {
    for (int length : kCombLengths) {
        // Each line is its tuned length plus the spread, so instances with different spreads echo
        // at different delays.
        _combs.push_back({std::vector<float>(static_cast<std::size_t>(length + spread))});
    }
    for (int length : kAllPassLengths) {
        _allPasses.push_back({std::vector<float>(static_cast<std::size_t>(length + spread))});
    }
}

Samples Reverb::process(std::span<const float> input) {
    Samples output(input.size());
    // Line by line over the whole block: the same sums as sample by sample, in tight loops.
    for (Line& line : _combs) {
        comb(line, input.data(), output.data(), output.size());
    }
    for (Line& line : _allPasses) {
        allPass(line, output.data(), output.size());
    }
    return output;
}

void Reverb::comb(Line& line, const float* input, float* output, std::size_t count) const {
    float* buffer = line.buffer.data();
    const std::size_t length = line.buffer.size();
    std::size_t position = line.position;
    float memory = line.memory;
    for (std::size_t index = 0; index < count; ++index) {
        const float delayed = buffer[position];
        memory = delayed * (1.0f - _damping) + memory * _damping;
        // The damped echo goes back in scaled by the feedback, so it recurs once per line length
        // and shrinks on every pass.
        buffer[position] = input[index] * kReverbInput + memory * _feedback;
        position = position + 1 == length ? 0 : position + 1;
        output[index] += delayed;
    }
    line.position = position;
    line.memory = memory;
}

void Reverb::allPass(Line& line, float* samples, std::size_t count) {
    float* buffer = line.buffer.data();
    const std::size_t length = line.buffer.size();
    std::size_t position = line.position;
    for (std::size_t index = 0; index < count; ++index) {
        const float delayed = buffer[position];
        // A fixed all-pass gain of 0.5 on the delayed signal: it smears the echoes in time without
        // changing the level of any frequency.
        buffer[position] = samples[index] + delayed * 0.5f;
        position = position + 1 == length ? 0 : position + 1;
        samples[index] = delayed - samples[index];
    }
    line.position = position;
}

// ---- Voices ----

Samples tone(Waveform wave, const Glide& pitch, const Hit& envelope, float seconds) {
    Samples samples(static_cast<std::size_t>(framesFor(seconds)));
    Oscillator oscillator(wave);
    for (std::size_t frame = 0; frame < samples.size(); ++frame) {
        // Pitch and envelope are read at each frame's own time, so glides and decays follow
        // seconds, not frame counts.
        const float t = secondsAt(static_cast<int>(frame));
        samples[frame] = oscillator.next(pitch.at(t)) * envelope.at(t);
    }
    return samples;
}

Samples noise(uint64_t seed, const NoiseShape& shape, float seconds) {
    Samples samples(static_cast<std::size_t>(framesFor(seconds)));
    SeededRandom random(seed);
    Filter pass(shape.mode, shape.cutoff.from, shape.resonance);
    const int sweepFrames = framesFor(shape.cutoff.time);
    for (std::size_t frame = 0; frame < samples.size(); ++frame) {
        const float t = secondsAt(static_cast<int>(frame));
        // The cutoff is recomputed only while the glide moves; after its time it holds at `to`,
        // and new coefficients would be the same.
        if (static_cast<int>(frame) <= sweepFrames) {
            pass.setCutoff(shape.cutoff.at(t));
        }
        samples[frame] = pass.process(random.signedUnit()) * shape.envelope.at(t);
    }
    return samples;
}

Samples bell(float fundamental, std::span<const Partial> partials, float seconds) {
    Samples samples(static_cast<std::size_t>(framesFor(seconds)));
    for (const Partial& partial : partials) {
        const double frequency = static_cast<double>(fundamental) * partial.ratio;
        // Partials at or above 0.45 of the rate are dropped rather than aliased: a 3 kHz
        // fundamental with ratio 7, 21 kHz, is skipped.
        if (frequency >= kHighestFrequency) {
            continue;
        }
        // A rotating phasor with a shrinking radius: a decaying sine without a sin() per sample.
        const double angle = 2.0 * std::numbers::pi * frequency / kSampleRate;
        // The radius shrinks per sample so that after `decay` seconds it is 0.001 of the start,
        // the 60 dB fall the Partial describes.
        const double shrink = std::exp(-kSixtyDecibels / (static_cast<double>(partial.decay) * kSampleRate));
        const double turnCos = std::cos(angle) * shrink;
        const double turnSin = std::sin(angle) * shrink;
        double re = partial.level;
        double im = 0.0;
        for (float& sample : samples) {
            // The imaginary part starts at zero, so each partial is a sine that starts at zero and
            // peaks at its level.
            sample += static_cast<float>(im);
            const double nextRe = re * turnCos - im * turnSin;
            im = re * turnSin + im * turnCos;
            re = nextRe;
        }
    }
    return samples;
}

Samples fm(const FmShape& shape, float seconds) {
    Samples samples(static_cast<std::size_t>(framesFor(seconds)));
    float carrier = 0.0f;
    float modulator = 0.0f;
    for (std::size_t frame = 0; frame < samples.size(); ++frame) {
        const float t = secondsAt(static_cast<int>(frame));
        const float frequency = shape.pitch.at(t);
        const float modulation = shape.index.at(t) * sineOf(modulator);
        // The index is a phase deviation in radians; dividing by 2π turns it into turns for
        // sineOf.
        samples[frame] = sineOf(carrier + modulation / kTwoPiF) * shape.envelope.at(t);
        carrier += frequency / kSampleRate;
        modulator += shape.ratio * frequency / kSampleRate;
        // Both phases wrap every sample and stay in [0, 1), so float precision holds over long
        // notes.
        carrier -= std::floor(carrier);
        modulator -= std::floor(modulator);
    }
    return samples;
}

Samples synthNote(const SynthPatch& patch, float frequency, float gate) {
    // The buffer spans gate plus release, and the envelope reaches zero exactly at its end.
    Samples samples(static_cast<std::size_t>(framesFor(patch.envelope.length(gate))));
    std::vector<Oscillator> oscillators;
    std::vector<float> ratios;
    for (int voice = 0; voice < patch.voices; ++voice) {
        // Voices spread evenly from -1 to 1: three voices with detune 0.01 play at 0.99, 1.00 and
        // 1.01 times the pitch.
        const float spread =
            patch.voices > 1 ? 2.0f * static_cast<float>(voice) / static_cast<float>(patch.voices - 1) - 1.0f
                             : 0.0f;
        // Starting phases are staggered by 1/voices so the voices do not start in phase.
        oscillators.emplace_back(patch.wave, static_cast<float>(voice) / static_cast<float>(patch.voices));
        ratios.push_back(1.0f + patch.detune * spread);
    }
    Filter lowpass(FilterMode::Lowpass, patch.cutoff, patch.resonance);
    // Dividing by the voice count keeps the sum of the oscillators near the range of a single one.
    const float voiceLevel = 1.0f / static_cast<float>(std::max(patch.voices, 1));
    for (std::size_t frame = 0; frame < samples.size(); ++frame) {
        const float t = secondsAt(static_cast<int>(frame));
        const float level = patch.envelope.at(t, gate);
        float pitch = frequency;
        if (patch.vibrato > 0.0f) {
            // The vibrato depth ramps linearly from zero: with a delay of 0.2 s it is at half
            // depth at 0.1 s.
            const float fadeIn = std::min(t / patch.vibratoDelay, 1.0f);
            pitch *= 1.0f + patch.vibrato * fadeIn * sineOf(kVibratoRate * t);
        }
        float mix = 0.0f;
        for (std::size_t voice = 0; voice < oscillators.size(); ++voice) {
            mix += oscillators[voice].next(pitch * ratios[voice]);
        }
        mix *= voiceLevel;
        // Every 16 frames the cutoff follows the envelope: cutoff + cutoffOpen at the attack peak,
        // then back down with the decay and release.
        if (patch.cutoffOpen > 0.0f && frame % kControlFrames == 0) {
            lowpass.setCutoff(patch.cutoff + patch.cutoffOpen * level);
        }
        // The envelope is applied after the filter, so the filter always works on the full-level
        // mix.
        samples[frame] = lowpass.process(mix) * level;
    }
    return samples;
}

// ---- Mixing and finishing ----

void mixInto(Samples& target, const Samples& source, int offset, float gain) {
    // A negative offset counts as 0 and places the whole source at the start.
    const std::size_t start = static_cast<std::size_t>(std::max(offset, 0));
    if (target.size() < start + source.size()) {
        target.resize(start + source.size());
    }
    float* into = target.data() + start;
    const float* from = source.data();
    for (std::size_t index = 0; index < source.size(); ++index) {
        into[index] += from[index] * gain;
    }
}

void mixIntoLoop(StereoSamples& loop, const Samples& source, int offset, float gain, float pan) {
    const std::size_t length = loop.left.size();
    if (length == 0) {
        return;
    }
    // Pan from -1 to 1 maps to an angle from 0 to π/2; cos and sin keep left² + right² = gain², so
    // the centre gives 0.707 of the gain on each side.
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    const float left = std::cos(angle) * gain;
    const float right = std::sin(angle) * gain;
    float* leftSamples = loop.left.data();
    float* rightSamples = loop.right.data();
    const float* from = source.data();
    // The start wraps into the loop, and so does every later sample, so a source longer than the
    // loop overlaps itself.
    std::size_t position = static_cast<std::size_t>(offset) % length;
    for (std::size_t index = 0; index < source.size(); ++index) {
        leftSamples[position] += from[index] * left;
        rightSamples[position] += from[index] * right;
        position = position + 1 == length ? 0 : position + 1;
    }
}

void applyGain(Samples& samples, float gain) {
    for (float& sample : samples) {
        sample *= gain;
    }
}

void softClip(Samples& samples, float drive) {
    for (float& sample : samples) {
        // tanh(x·d)/d has slope 1 at zero, so quiet samples pass almost unchanged, and it never
        // exceeds 1/drive: a drive of 2 caps the output at 0.5.
        sample = std::tanh(sample * drive) / drive;
    }
}

void limitPeaks(Samples& samples, float ceiling) {
    const std::size_t count = samples.size();
    // 44 frames (1 ms): both the look-ahead and the half-width of the smoothing window.
    const std::size_t reach = static_cast<std::size_t>(framesFor(0.001f));
    // The gain each sample allows, spread to its neighbours within `reach`: the average of such
    // gains over a window of the same reach is then a smooth ramp that still respects every peak.
    std::vector<float> lowest(count + 2 * reach, 1.0f);
    for (std::size_t index = 0; index < count; ++index) {
        const float magnitude = std::fabs(samples[index]);
        if (magnitude <= ceiling) {
            continue;
        }
        const auto first = lowest.begin() + static_cast<std::ptrdiff_t>(index);
        // Sample index sits at lowest[index + reach]; the 2 reach + 1 entries from index cover
        // reach on either side of it.
        std::for_each(first, first + static_cast<std::ptrdiff_t>(2 * reach + 1),
                      [&](float& gain) { gain = std::min(gain, ceiling / magnitude); });
    }
    const double window = static_cast<double>(2 * reach + 1);
    // A 20 ms time constant: each sample closes about 1/882 of the gap back to unity.
    const float recovery = 1.0f - std::exp(-1.0f / (0.02f * kSampleRate));
    // Primes the running sum with the first 2 reach entries; each step adds the newest entry and
    // drops the oldest, keeping a window 2 reach + 1 wide.
    double sum =
        std::accumulate(lowest.begin(), lowest.begin() + static_cast<std::ptrdiff_t>(2 * reach), 0.0);
    float gain = 1.0f;
    for (std::size_t index = 0; index < count; ++index) {
        // `lowest` is offset by `reach`: the window around this sample is [index, index + 2 reach].
        sum += lowest[index + 2 * reach];
        // The gain falls as fast as the average demands but rises only at the recovery rate; for a
        // lone peak of 2 under a ceiling of 1, all 89 entries around it are 0.5, so the peak lands
        // exactly on the ceiling.
        gain = std::min(static_cast<float>(sum / window), gain + (1.0f - gain) * recovery);
        samples[index] *= gain;
        sum -= lowest[index];
    }
}

void removeDc(Samples& samples) {
    // With the filter's default 0.707 resonance, a flat pass band above 20 Hz.
    filter(samples, FilterMode::Highpass, 20.0f);
}

void fadeEdges(Samples& samples, float fadeIn, float fadeOut) {
    const std::size_t count = samples.size();
    // Each fade is capped at the sound's length; in a very short sound the two fades overlap and
    // both apply.
    const std::size_t inFrames = std::min<std::size_t>(static_cast<std::size_t>(framesFor(fadeIn)), count);
    const std::size_t outFrames = std::min<std::size_t>(static_cast<std::size_t>(framesFor(fadeOut)), count);
    // 0 at step 0 and just under 1 at the last step, so the first and last samples become exactly
    // zero.
    const auto ramp = [](std::size_t step, std::size_t steps) {
        return 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * static_cast<float>(step) /
                                      static_cast<float>(steps));
    };
    for (std::size_t index = 0; index < inFrames; ++index) {
        samples[index] *= ramp(index, inFrames);
    }
    for (std::size_t index = 0; index < outFrames; ++index) {
        samples[count - 1 - index] *= ramp(index, outFrames);
    }
}

float peakOf(const Samples& samples) {
    float peak = 0.0f;
    for (float sample : samples) {
        peak = std::max(peak, std::fabs(sample));
    }
    return peak;
}

float rmsOf(const Samples& samples) {
    if (samples.empty()) {
        return 0.0f;
    }
    double sum = 0.0;
    for (float sample : samples) {
        // Summed in double so that the small squares of a long buffer are not lost to rounding.
        sum += static_cast<double>(sample) * sample;
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

float loudnessOf(const Samples& samples) {
    const std::size_t window = static_cast<std::size_t>(framesFor(0.05f));
    Samples weighted = samples;
    // The 80 Hz high-pass gives the lows less weight before measuring.
    filter(weighted, FilterMode::Highpass, 80.0f);
    double sum = 0.0;
    double loudest = 0.0;
    // A running sum of squares over the last 50 ms (2205 frames); `loudest` keeps its maximum.
    for (std::size_t index = 0; index < weighted.size(); ++index) {
        sum += static_cast<double>(weighted[index]) * weighted[index];
        if (index >= window) {
            sum -= static_cast<double>(weighted[index - window]) * weighted[index - window];
        }
        loudest = std::max(loudest, sum);
    }
    // Always divided by the full window, so a sound shorter than 50 ms measures below its own RMS;
    // the max with 0 stops rounding drift in the running sum from going negative.
    return static_cast<float>(std::sqrt(std::max(loudest, 0.0) / static_cast<double>(window)));
}

} // namespace kovra::assetgen
