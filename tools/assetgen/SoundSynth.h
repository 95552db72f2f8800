// The synthesiser's building blocks, shared by the sound effects and the music: oscillators, seeded
// noise, filters, envelopes, a small reverb, mixing and the finishing steps every sound goes through.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kovra::assetgen {

inline constexpr int kSampleRate = 44100;

// Mono samples at kSampleRate, full scale at ±1.
using Samples = std::vector<float>;

struct StereoSamples {
    Samples left;
    Samples right;
};

// ---- Units ----

int framesFor(float seconds);
float secondsAt(int frame);
// Equal temperament with A4 = MIDI note 69 = 440 Hz.
float midiFrequency(float note);
float decibelsToGain(float decibels);
float gainToDecibels(float gain);

// ---- Envelopes ----

// An exponential glide from `from` to `to` over `time` seconds, then held: pitch and cutoff sweeps.
struct Glide {
    float from = 0.0f;
    float to = 0.0f;
    float time = 0.0f;

    float at(float t) const;
};

// A percussive envelope: a linear rise over `attack`, then a fall of 60 dB over `decay`.
struct Hit {
    float attack = 0.001f;
    float decay = 0.1f;

    float at(float t) const;
};

// A held-note envelope; the release starts when the gate closes.
struct Adsr {
    float attack = 0.01f;
    float decay = 0.1f;
    float sustain = 0.7f;
    float release = 0.1f;

    float at(float t, float gate) const;
    // How long the note sounds in all, release included.
    float length(float gate) const { return gate + release; }
};

// ---- Oscillators ----

enum class Waveform { Sine, Triangle, Saw, Square };

// A phase-accumulating oscillator; the saw and square are band-limited (polyBLEP) so sweeps
// do not alias.
class Oscillator {
public:
    explicit Oscillator(Waveform wave, float phase = 0.0f) : _wave(wave), _phase(phase) {}

    float next(float frequency);

private:
    Waveform _wave;
    float _phase; // 0 to 1
};

// ---- Filters ----

enum class FilterMode { Lowpass, Bandpass, Highpass };

// A state-variable filter (topology-preserving form), stable under fast cutoff changes.
class Filter {
public:
    Filter(FilterMode mode, float cutoff, float resonance = 0.707f);

    void setCutoff(float cutoff);
    float process(float input);

private:
    FilterMode _mode;
    float _damping; // 1 / resonance
    float _a1 = 0.0f;
    float _a2 = 0.0f;
    float _a3 = 0.0f;
    float _state1 = 0.0f;
    float _state2 = 0.0f;
};

void filter(Samples& samples, FilterMode mode, float cutoff, float resonance = 0.707f);

// A Schroeder reverb (damped combs into all-passes); `spread` offsets the delays so that two
// instances make a decorrelated stereo pair.
class Reverb {
public:
    Reverb(float feedback, float damping, int spread = 0);

    // The reverberation of a block, wet only; what still rings carries on into the next block.
    Samples process(std::span<const float> input);

private:
    struct Line {
        std::vector<float> buffer;
        std::size_t position = 0;
        float memory = 0.0f; // the comb's damping filter
    };

    void comb(Line& line, const float* input, float* output, std::size_t count) const;
    static void allPass(Line& line, float* samples, std::size_t count);

    std::vector<Line> _combs;
    std::vector<Line> _allPasses;
    float _feedback;
    float _damping;
};

// ---- Voices ----

// A wave whose pitch glides, shaped by a percussive envelope.
Samples tone(Waveform wave, const Glide& pitch, const Hit& envelope, float seconds);

// Seeded noise through a filter whose cutoff glides, shaped by a percussive envelope.
struct NoiseShape {
    FilterMode mode = FilterMode::Lowpass;
    Glide cutoff;
    float resonance = 0.707f;
    Hit envelope;
};
Samples noise(uint64_t seed, const NoiseShape& shape, float seconds);

// One sine partial of a struck, bell-like sound: frequency ratio to the fundamental, level, and the
// time it takes to fall by 60 dB.
struct Partial {
    float ratio;
    float level;
    float decay;
};
Samples bell(float fundamental, std::span<const Partial> partials, float seconds);

// Two-operator FM: a sine carrier whose pitch glides, modulated at `ratio` times the carrier
// frequency with an index that glides too.
struct FmShape {
    Glide pitch;
    float ratio = 1.0f;
    Glide index;
    Hit envelope;
};
Samples fm(const FmShape& shape, float seconds);

// A subtractive voice: detuned oscillators into a low-pass filter that opens with the envelope,
// with a vibrato that fades in.
struct SynthPatch {
    Waveform wave = Waveform::Saw;
    int voices = 1;
    float detune = 0.0f; // the outer voices' pitch offset, as a fraction of the pitch
    Adsr envelope;
    float cutoff = 2000.0f;  // with the envelope at zero
    float cutoffOpen = 0.0f; // added at the envelope's peak
    float resonance = 0.707f;
    float vibrato = 0.0f;      // depth, as a fraction of the pitch
    float vibratoDelay = 0.2f; // seconds before it has faded in
};
// A note held for `gate` seconds; the samples run on through the release.
Samples synthNote(const SynthPatch& patch, float frequency, float gate);

// ---- Mixing and finishing ----

// Adds `source * gain` into `target` from `offset` on, growing the target as needed.
void mixInto(Samples& target, const Samples& source, int offset, float gain = 1.0f);
// Adds a panned source (-1 left to 1 right, equal power) into a loop; what runs past the end comes
// round to the start so that the loop has no seam.
void mixIntoLoop(StereoSamples& loop, const Samples& source, int offset, float gain, float pan);

void applyGain(Samples& samples, float gain);
// A smooth saturation that keeps small signals as they are and rounds off the peaks.
void softClip(Samples& samples, float drive);
// A look-ahead peak limiter: the gain dips smoothly (1 ms in, 20 ms back) wherever the signal
// would pass the ceiling, and is left alone elsewhere.
void limitPeaks(Samples& samples, float ceiling);
// A 20 Hz high-pass: no DC offset and no sub-audible rumble.
void removeDc(Samples& samples);
// Raised-cosine fades so that the sound starts and ends at zero.
void fadeEdges(Samples& samples, float fadeIn, float fadeOut);

float peakOf(const Samples& samples);
float rmsOf(const Samples& samples);
// The loudest RMS over any 50 ms window, with the lows under 80 Hz counting less as they do to the
// ear: how loud a short sound is heard.
float loudnessOf(const Samples& samples);

} // namespace kovra::assetgen
