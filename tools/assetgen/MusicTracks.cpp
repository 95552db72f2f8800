// The music: notation, the instruments, a session that places sounds in the loop and mixes it down,
// and the two scores.
#include "tools/assetgen/MusicTracks.h"

#include "tools/assetgen/SeededRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <span>
#include <utility>

namespace kovra::assetgen {
namespace {

// Just under -1 dBFS, so that rounding to 16 bits cannot reach it.
constexpr float kCeiling = 0.87f;
constexpr int kBeatsPerBar = 4;
constexpr int kStepsPerBeat = 4;
constexpr int kStepsPerBar = kBeatsPerBar * kStepsPerBeat;
constexpr float kWarmUp = 3.0f;
// The right reverb's delays are this much longer than the left's: a wide, decorrelated room.
constexpr int kStereoSpread = 23;

// ---- Notation ----

// The MIDI number of a note name: a letter, an optional '#' or 'b', an octave ("C4" is 60).
constexpr int n(std::string_view name) {
    constexpr std::array<int, 7> letters{9, 11, 0, 2, 4, 5, 7}; // A to G
    int semitone = letters[static_cast<std::size_t>(name[0] - 'A')];
    std::size_t at = 1;
    if (name[at] == '#' || name[at] == 'b') {
        semitone += name[at] == '#' ? 1 : -1;
        ++at;
    }
    return semitone + 12 * (name[at] - '0' + 1);
}
static_assert(n("A4") == 69 && n("C4") == 60 && n("G#4") == 68 && n("Bb3") == 58);

// A note of a phrase: its bar counted from the phrase's first (0), its beat within that bar.
struct Note {
    int bar;
    float beat;
    float beats;
    int pitch;
};

// Where a phrase is played: the loop's bar it starts on, counted from 1.
struct Phrase {
    std::span<const Note> notes;
    int bar;
};

// A chord held over part of the loop (bars counted from 1): the pad's voicing and the bass's root.
struct Chord {
    int bar;
    float beat;
    float beats;
    std::array<int, 4> tones;
    int root;
};

// A note of a pattern repeated under every chord, as far as the chord lasts: bass lines and comping.
struct Step {
    float beat;
    float beats;
    int interval; // above the chord's root
};

// One bar of drums: a character per sixteenth, 'X' accent, 'x' normal, 'o' soft, anything else rest.
struct Groove {
    std::string_view kick;
    std::string_view snare;
    std::string_view hat;
    std::string_view openHat;
    std::string_view crash;
};

float velocityOf(char step) {
    switch (step) {
    case 'X':
        return 1.0f;
    case 'x':
        return 0.75f;
    case 'o':
        return 0.45f;
    default:
        return 0.0f;
    }
}

float beatOf(int bar, float beat) {
    return static_cast<float>((bar - 1) * kBeatsPerBar) + beat;
}

// ---- Session ----

// How a part sits in the mix: level, place left to right, and how much of it goes to the reverb.
struct Channel {
    float gain;
    float pan;
    float send;
};

// The loop's last seconds: effects run over them first, so that the tail they leave at the loop's
// end is already sounding at its start. The reverb's tail is gone (-60 dB) within about a second.
std::span<const float> warmUp(const Samples& loop) {
    const auto frames = std::min(loop.size(), static_cast<std::size_t>(framesFor(kWarmUp)));
    return {loop.data() + loop.size() - frames, frames};
}

// A loop being played: sounds are placed by beat, and whatever runs past the end wraps to the start.
class Session {
public:
    Session(float tempo, int bars) : _tempo(tempo) {
        const auto frames =
            static_cast<std::size_t>(framesFor(seconds(static_cast<float>(bars * kBeatsPerBar))));
        _dry = {Samples(frames), Samples(frames)};
        _send = {Samples(frames), Samples(frames)};
    }

    float seconds(float beats) const { return beats * 60.0f / _tempo; }

    // Places a sound `beat` beats after the loop's start.
    void play(const Samples& sound, float beat, const Channel& channel, float velocity = 1.0f) {
        const int offset = framesFor(seconds(beat));
        mixIntoLoop(_dry, sound, offset, channel.gain * velocity, channel.pan);
        if (channel.send > 0.0f) {
            mixIntoLoop(_send, sound, offset, channel.gain * velocity * channel.send, channel.pan);
        }
    }

    // The dry mix with the reverb's return, free of DC, brought to the ceiling. Ends the session.
    StereoSamples mixdown(float wet) {
        mixReturn(_send.left, _dry.left, wet, 0);
        mixReturn(_send.right, _dry.right, wet, kStereoSpread);
        const float peak = std::max(peakOf(_dry.left), peakOf(_dry.right));
        if (peak > 0.0f) {
            applyGain(_dry.left, kCeiling / peak);
            applyGain(_dry.right, kCeiling / peak);
        }
        return std::move(_dry);
    }

private:
    static void mixReturn(const Samples& send, Samples& dry, float wet, int spread) {
        Reverb room(0.84f, 0.3f, spread);
        room.process(warmUp(send));
        mixInto(dry, room.process(send), 0, wet);
        Filter dc(FilterMode::Highpass, 20.0f);
        for (float sample : warmUp(dry)) {
            dc.process(sample);
        }
        for (float& sample : dry) {
            sample = dc.process(sample);
        }
    }

    float _tempo;
    StereoSamples _dry;
    StereoSamples _send; // what goes to the reverb
};

// ---- Instruments ----

struct Drum {
    Samples sound;
    Channel channel;
};

struct Kit {
    Drum kick;
    Drum snare;
    Drum hat;
    Drum openHat;
    Drum crash;
};

// A sine dropping in pitch, with a click on the beater's hit.
Samples kickDrum(const Glide& pitch, float decay) {
    Samples kick = tone(Waveform::Sine, pitch, {0.002f, decay}, decay + 0.05f);
    mixInto(kick, noise(11, {FilterMode::Highpass, {3000, 3000}, 0.707f, {0.0002f, 0.006f}}, 0.01f), 0,
            0.25f);
    softClip(kick, 1.5f);
    return kick;
}

// A drum head's tone under the rattle of the wires.
Samples snareDrum(float pitch, float decay) {
    Samples snare = tone(Waveform::Triangle, {1.3f * pitch, pitch, 0.03f}, {0.001f, 0.1f}, decay);
    mixInto(snare, noise(12, {FilterMode::Highpass, {1200, 1200}, 0.707f, {0.001f, decay}}, decay), 0, 0.8f);
    return snare;
}

// A side-stick: short, woody, high.
Samples rimShot() {
    Samples rim = tone(Waveform::Sine, {1700, 1700}, {0.0005f, 0.03f}, 0.04f);
    mixInto(rim, noise(13, {FilterMode::Bandpass, {2500, 2500}, 1.5f, {0.0005f, 0.035f}}, 0.04f), 0, 0.6f);
    return rim;
}

Samples cymbal(uint64_t seed, float cutoff, float decay) {
    return noise(seed, {FilterMode::Highpass, {cutoff, cutoff}, 0.707f, {0.0005f, decay}}, decay);
}

// Marimba bars ring at about 1, 4 and 9.2 times the fundamental, the upper partials dying fast.
constexpr Partial kMarimba[]{{1.0f, 1.0f, 0.9f}, {3.93f, 0.3f, 0.12f}, {9.2f, 0.08f, 0.035f}};

// An FM electric piano: the bright attack mellows while the note rings.
Samples electricPiano(float frequency, float gate) {
    const float release = 0.12f;
    Samples note = fm({{frequency, frequency}, 1.0f, {1.6f, 0.2f, 0.8f}, {0.002f, 2.0f}}, gate + release);
    for (std::size_t frame = 0; frame < note.size(); ++frame) {
        const float after = secondsAt(static_cast<int>(frame)) - gate;
        note[frame] *= std::clamp(1.0f - after / release, 0.0f, 1.0f);
    }
    return note;
}

// ---- Parts ----

// How a part's notes sound: a synthesiser patch, or an instrument of its own. A note of the
// frequency held for `gate` seconds, release included.
struct Voice {
    const SynthPatch* patch = nullptr;
    Samples (*instrument)(float frequency, float gate) = nullptr;

    Samples play(float frequency, float gate) const {
        return patch != nullptr ? synthNote(*patch, frequency, gate) : instrument(frequency, gate);
    }
};

// A part's notes, each distinct pitch and length rendered once: most notes of a loop repeat.
class NoteCache {
public:
    explicit NoteCache(const Voice& voice) : _voice(voice) {}

    const Samples& note(int pitch, float gate) {
        const auto [at, added] = _notes.try_emplace({pitch, gate});
        if (added) {
            at->second = _voice.play(midiFrequency(static_cast<float>(pitch)), gate);
        }
        return at->second;
    }

private:
    Voice _voice;
    std::map<std::pair<int, float>, Samples> _notes;
};

void playGroove(Session& session, const Kit& kit, const Groove& groove, int bar, float swing,
                SeededRandom& random) {
    const struct {
        std::string_view pattern;
        const Drum& drum;
    } parts[]{
        {groove.kick, kit.kick},       {groove.snare, kit.snare}, {groove.hat, kit.hat},
        {groove.openHat, kit.openHat}, {groove.crash, kit.crash},
    };
    for (const auto& drum : parts) {
        for (std::size_t step = 0; step < drum.pattern.size() && step < kStepsPerBar; ++step) {
            const float velocity = velocityOf(drum.pattern[step]);
            if (velocity == 0.0f) {
                continue;
            }
            // The off-beat eighths lean late when the groove swings.
            const float lean = step % kStepsPerBeat == 2 ? swing : 0.0f;
            const float beat = beatOf(bar, static_cast<float>(step) / kStepsPerBeat + lean);
            session.play(drum.drum.sound, beat, drum.drum.channel, velocity * random.range(0.9f, 1.0f));
        }
    }
}

void playMelody(Session& session, std::span<const Phrase> phrases, const Channel& channel,
                const Voice& voice) {
    NoteCache notes(voice);
    for (const Phrase& phrase : phrases) {
        for (const Note& note : phrase.notes) {
            const float gate = session.seconds(note.beats) * 0.92f;
            session.play(notes.note(note.pitch, gate), beatOf(phrase.bar + note.bar, note.beat), channel);
        }
    }
}

// How long a step sounds under a chord: cut short where the chord ends.
float stepBeats(const Chord& chord, const Step& step) {
    return std::min(step.beats, chord.beats - step.beat);
}

// A line on the chords' roots: the bass.
void playRoots(Session& session, std::span<const Chord> chords, std::span<const Step> steps,
               const Channel& channel, const Voice& voice) {
    NoteCache notes(voice);
    for (const Chord& chord : chords) {
        for (const Step& step : steps) {
            if (step.beat >= chord.beats) {
                continue;
            }
            const float gate = session.seconds(stepBeats(chord, step));
            session.play(notes.note(chord.root + step.interval, gate),
                         beatOf(chord.bar, chord.beat + step.beat), channel);
        }
    }
}

// Whole chords, `transpose` semitones up, each tone `spread` wide across the stereo field: pads
// and comping.
void playChords(Session& session, std::span<const Chord> chords, std::span<const Step> steps, Channel channel,
                const Voice& voice, int transpose, float spread) {
    NoteCache notes(voice);
    const float centre = channel.pan;
    for (const Chord& chord : chords) {
        for (const Step& step : steps) {
            if (step.beat >= chord.beats) {
                continue;
            }
            const float gate = session.seconds(stepBeats(chord, step));
            for (std::size_t tone = 0; tone < chord.tones.size(); ++tone) {
                const float place =
                    static_cast<float>(tone) / static_cast<float>(chord.tones.size() - 1) - 0.5f;
                channel.pan = centre + spread * place;
                session.play(notes.note(chord.tones[tone] + transpose, gate),
                             beatOf(chord.bar, chord.beat + step.beat), channel);
            }
        }
    }
}

// A pad holds each chord for as long as it lasts.
constexpr Step kHeld[]{{0.0f, 4.0f, 0}};

// ---- "title": A minor, 128 bpm, 16 bars (30 s) ----

constexpr float kTitleTempo = 128.0f;
constexpr int kTitleBars = 16;

constexpr Chord kTitleChords[]{
    {1, 0, 4, {n("E3"), n("A3"), n("C4"), n("E4")}, n("A1")},
    {2, 0, 4, {n("F3"), n("A3"), n("C4"), n("F4")}, n("F1")},
    {3, 0, 4, {n("E3"), n("G3"), n("C4"), n("E4")}, n("C2")},
    {4, 0, 4, {n("D3"), n("G3"), n("B3"), n("D4")}, n("G1")},
    {5, 0, 4, {n("E3"), n("A3"), n("C4"), n("E4")}, n("A1")},
    {6, 0, 4, {n("F3"), n("A3"), n("C4"), n("F4")}, n("F1")},
    {7, 0, 4, {n("D3"), n("G3"), n("B3"), n("D4")}, n("G1")},
    {8, 0, 4, {n("E3"), n("G#3"), n("B3"), n("E4")}, n("E1")},
    {9, 0, 4, {n("D3"), n("F3"), n("A3"), n("D4")}, n("D2")},
    {10, 0, 4, {n("E3"), n("A3"), n("C4"), n("E4")}, n("A1")},
    {11, 0, 4, {n("F3"), n("A3"), n("C4"), n("F4")}, n("F1")},
    {12, 0, 4, {n("D3"), n("G3"), n("B3"), n("D4")}, n("G1")},
    {13, 0, 4, {n("D3"), n("F3"), n("A3"), n("D4")}, n("D2")},
    {14, 0, 4, {n("E3"), n("A3"), n("C4"), n("E4")}, n("A1")},
    {15, 0, 4, {n("E3"), n("G#3"), n("B3"), n("E4")}, n("E1")},
    {16, 0, 4, {n("E3"), n("G#3"), n("B3"), n("E4")}, n("E1")},
};

// The hook: up the A minor chord to the octave and back down over F.
constexpr Note kTitleHook[]{
    {0, 0.0f, 0.5f, n("A4")}, {0, 0.5f, 0.5f, n("C5")}, {0, 1.0f, 0.5f, n("E5")},  {0, 1.5f, 1.0f, n("A5")},
    {0, 2.5f, 0.5f, n("G5")}, {0, 3.0f, 1.0f, n("E5")}, {1, 0.0f, 0.75f, n("F5")}, {1, 0.75f, 0.75f, n("E5")},
    {1, 1.5f, 0.5f, n("C5")}, {1, 2.0f, 1.0f, n("A4")}, {1, 3.0f, 1.0f, n("C5")},
};
constexpr Note kTitleRise[]{
    {0, 0.0f, 0.5f, n("G4")}, {0, 0.5f, 0.5f, n("C5")}, {0, 1.0f, 0.5f, n("E5")}, {0, 1.5f, 1.0f, n("G5")},
    {0, 2.5f, 0.5f, n("F5")}, {0, 3.0f, 1.0f, n("E5")}, {1, 0.0f, 1.5f, n("D5")}, {1, 1.5f, 0.5f, n("B4")},
    {1, 2.0f, 1.0f, n("G4")}, {1, 3.0f, 0.5f, n("B4")}, {1, 3.5f, 0.5f, n("D5")},
};
// Over G and E: the leading tone pulls back to the hook.
constexpr Note kTitleTurn[]{
    {0, 0.0f, 0.5f, n("D5")}, {0, 0.5f, 0.5f, n("E5")}, {0, 1.0f, 0.5f, n("F5")}, {0, 1.5f, 1.0f, n("G5")},
    {0, 2.5f, 0.5f, n("F5")}, {0, 3.0f, 1.0f, n("D5")}, {1, 0.0f, 1.5f, n("E5")}, {1, 1.5f, 0.5f, n("G#4")},
    {1, 2.0f, 0.5f, n("B4")}, {1, 2.5f, 0.5f, n("D5")}, {1, 3.0f, 1.0f, n("E5")},
};
// Longer notes, higher, over Dm Am F G Dm Am E E.
constexpr Note kTitleBridge[]{
    {0, 0.0f, 1.5f, n("F5")}, {0, 1.5f, 0.5f, n("E5")},  {0, 2.0f, 2.0f, n("D5")}, {1, 0.0f, 1.5f, n("E5")},
    {1, 1.5f, 0.5f, n("C5")}, {1, 2.0f, 2.0f, n("A4")},  {2, 0.0f, 1.5f, n("A5")}, {2, 1.5f, 0.5f, n("G5")},
    {2, 2.0f, 1.0f, n("F5")}, {2, 3.0f, 1.0f, n("C5")},  {3, 0.0f, 1.0f, n("D5")}, {3, 1.0f, 1.0f, n("G5")},
    {3, 2.0f, 2.0f, n("B5")}, {4, 0.0f, 1.5f, n("A5")},  {4, 1.5f, 0.5f, n("G5")}, {4, 2.0f, 1.0f, n("F5")},
    {4, 3.0f, 1.0f, n("D5")}, {5, 0.0f, 1.5f, n("E5")},  {5, 1.5f, 0.5f, n("C5")}, {5, 2.0f, 0.5f, n("E5")},
    {5, 2.5f, 1.5f, n("A5")}, {6, 0.0f, 2.0f, n("G#5")}, {6, 2.0f, 1.0f, n("B5")}, {6, 3.0f, 1.0f, n("G#5")},
    {7, 0.0f, 2.0f, n("E5")},
};
constexpr Phrase kTitleMelody[]{
    {kTitleHook, 1}, {kTitleRise, 3}, {kTitleHook, 5}, {kTitleTurn, 7}, {kTitleBridge, 9},
};

// Driving, slightly detached eighths on the root, jumping the octave.
constexpr Step kTitleBassLine[]{
    {0.0f, 0.42f, 0}, {0.5f, 0.42f, 0}, {1.0f, 0.42f, 12}, {1.5f, 0.42f, 0},
    {2.0f, 0.42f, 0}, {2.5f, 0.42f, 0}, {3.0f, 0.42f, 12}, {3.5f, 0.42f, 7},
};

constexpr Groove kTitleDrop{"X...X...X...X...", "....X.......X...", "o.X.o.X.o.X.o..o", "..............X.",
                            "X..............."};
constexpr Groove kTitleBeat{"X...X...X...X...", "....X.......X...", "o.X.o.X.o.X.o..o", "..............X.",
                            ""};
constexpr Groove kTitleFill{"X...X...X.X.X...", "....X...X.xxXxXX", "o.X.o.X.o.......", "", ""};

// Sixteenths through the chord an octave up, from the fifth bar on.
constexpr std::array<std::size_t, 8> kTitleArpeggio{0, 1, 2, 3, 1, 2, 3, 2};
constexpr int kTitleArpeggioFrom = 5;

constexpr SynthPatch kTitleLead{.wave = Waveform::Square,
                                .voices = 2,
                                .detune = 0.004f,
                                .envelope = {0.005f, 0.2f, 0.65f, 0.08f},
                                .cutoff = 1500.0f,
                                .cutoffOpen = 2500.0f,
                                .resonance = 1.0f,
                                .vibrato = 0.006f,
                                .vibratoDelay = 0.25f};
constexpr SynthPatch kTitleBass{.wave = Waveform::Saw,
                                .voices = 2,
                                .detune = 0.003f,
                                .envelope = {0.003f, 0.12f, 0.55f, 0.03f},
                                .cutoff = 250.0f,
                                .cutoffOpen = 1400.0f,
                                .resonance = 1.3f};
constexpr SynthPatch kTitlePad{.wave = Waveform::Saw,
                               .voices = 3,
                               .detune = 0.006f,
                               .envelope = {0.08f, 0.4f, 0.7f, 0.3f},
                               .cutoff = 900.0f,
                               .cutoffOpen = 900.0f};
constexpr SynthPatch kTitlePluck{
    .wave = Waveform::Saw, .envelope = {0.002f, 0.12f, 0.0f, 0.03f}, .cutoff = 600.0f, .cutoffOpen = 3500.0f};

void playTitleArpeggio(Session& session, const Channel& channel) {
    NoteCache notes({&kTitlePluck});
    const float gate = session.seconds(0.2f);
    for (const Chord& chord : kTitleChords) {
        if (chord.bar < kTitleArpeggioFrom) {
            continue;
        }
        const int steps = static_cast<int>(chord.beats) * kStepsPerBeat;
        for (int step = 0; step < steps; ++step) {
            const int pitch =
                chord.tones[kTitleArpeggio[static_cast<std::size_t>(step) % kTitleArpeggio.size()]] + 12;
            session.play(notes.note(pitch, gate),
                         beatOf(chord.bar, chord.beat + static_cast<float>(step) / kStepsPerBeat), channel);
        }
    }
}

StereoSamples renderTitle() {
    Session session(kTitleTempo, kTitleBars);
    const Kit kit{
        .kick = {kickDrum({160, 48, 0.09f}, 0.35f), {0.9f, 0.0f, 0.0f}},
        .snare = {snareDrum(190.0f, 0.2f), {0.5f, 0.05f, 0.2f}},
        .hat = {cymbal(21, 7500.0f, 0.05f), {0.16f, 0.3f, 0.05f}},
        .openHat = {cymbal(22, 7000.0f, 0.3f), {0.13f, 0.3f, 0.1f}},
        .crash = {cymbal(23, 5000.0f, 1.5f), {0.2f, -0.3f, 0.2f}},
    };
    SeededRandom random(0x7171E);
    for (int bar = 1; bar <= kTitleBars; ++bar) {
        const Groove& groove = bar % 8 == 0 ? kTitleFill : bar % 8 == 1 ? kTitleDrop : kTitleBeat;
        playGroove(session, kit, groove, bar, 0.0f, random);
    }
    playRoots(session, kTitleChords, kTitleBassLine, {0.4f, 0.0f, 0.0f}, {&kTitleBass});
    playChords(session, kTitleChords, kHeld, {0.1f, 0.0f, 0.35f}, {&kTitlePad}, 0, 1.0f);
    playTitleArpeggio(session, {0.1f, 0.45f, 0.3f});
    playMelody(session, kTitleMelody, {0.3f, -0.1f, 0.3f}, {&kTitleLead});
    return session.mixdown(0.9f);
}

// ---- "store": C major, 96 bpm, 12 bars (30 s), swung ----

constexpr float kStoreTempo = 96.0f;
constexpr int kStoreBars = 12;
constexpr float kStoreSwing = 0.09f;

constexpr Chord kStoreChords[]{
    {1, 0, 4, {n("E3"), n("G3"), n("C4"), n("E4")}, n("C2")},
    {2, 0, 4, {n("E3"), n("G3"), n("A3"), n("C4")}, n("A1")},
    {3, 0, 4, {n("F3"), n("A3"), n("C4"), n("E4")}, n("F2")},
    {4, 0, 4, {n("F3"), n("G3"), n("B3"), n("D4")}, n("G2")},
    {5, 0, 4, {n("E3"), n("G3"), n("C4"), n("E4")}, n("C2")},
    {6, 0, 4, {n("E3"), n("G3"), n("A3"), n("C4")}, n("A1")},
    {7, 0, 4, {n("F3"), n("A3"), n("C4"), n("E4")}, n("F2")},
    {8, 0, 4, {n("F3"), n("G3"), n("B3"), n("D4")}, n("G2")},
    {9, 0, 4, {n("F3"), n("A3"), n("C4"), n("E4")}, n("F2")},
    {10, 0, 4, {n("F3"), n("G3"), n("B3"), n("D4")}, n("G2")},
    {11, 0, 2, {n("E3"), n("G3"), n("B3"), n("D4")}, n("E2")},
    {11, 2, 2, {n("E3"), n("G3"), n("A3"), n("C4")}, n("A1")},
    {12, 0, 2, {n("F3"), n("A3"), n("C4"), n("D4")}, n("D2")},
    {12, 2, 2, {n("F3"), n("G3"), n("B3"), n("D4")}, n("G2")},
};

// The hook: a skip up the chord to the top and back down, over C, Am and F.
constexpr Note kStoreHook[]{
    {0, 0.0f, 0.5f, n("E5")}, {0, 0.5f, 0.5f, n("G5")}, {0, 1.0f, 1.0f, n("C6")}, {0, 2.0f, 0.5f, n("B5")},
    {0, 2.5f, 0.5f, n("G5")}, {0, 3.0f, 1.0f, n("E5")}, {1, 0.0f, 0.5f, n("C5")}, {1, 0.5f, 0.5f, n("E5")},
    {1, 1.0f, 1.5f, n("A5")}, {1, 2.5f, 0.5f, n("G5")}, {1, 3.0f, 1.0f, n("E5")}, {2, 0.0f, 0.5f, n("F5")},
    {2, 0.5f, 0.5f, n("A5")}, {2, 1.0f, 1.0f, n("C6")}, {2, 2.0f, 0.5f, n("A5")}, {2, 2.5f, 0.5f, n("F5")},
    {2, 3.0f, 1.0f, n("A5")},
};
constexpr Note kStoreAsk[]{
    {0, 0.0f, 1.5f, n("G5")},
    {0, 1.5f, 0.5f, n("F5")},
    {0, 2.0f, 1.0f, n("D5")},
    {0, 3.0f, 1.0f, n("B4")},
};
constexpr Note kStoreAnswer[]{
    {0, 0.0f, 0.5f, n("D5")}, {0, 0.5f, 0.5f, n("G5")}, {0, 1.0f, 1.0f, n("B5")},
    {0, 2.0f, 1.0f, n("A5")}, {0, 3.0f, 1.0f, n("G5")},
};
// Over F, G, Em Am, Dm G: walking home to C.
constexpr Note kStoreBridge[]{
    {0, 0.0f, 1.0f, n("A5")}, {0, 1.0f, 1.0f, n("C6")}, {0, 2.0f, 0.5f, n("A5")}, {0, 2.5f, 0.5f, n("G5")},
    {0, 3.0f, 1.0f, n("F5")}, {1, 0.0f, 1.0f, n("G5")}, {1, 1.0f, 1.0f, n("B5")}, {1, 2.0f, 1.0f, n("D6")},
    {1, 3.0f, 1.0f, n("B5")}, {2, 0.0f, 1.0f, n("G5")}, {2, 1.0f, 1.0f, n("E5")}, {2, 2.0f, 1.0f, n("C6")},
    {2, 3.0f, 1.0f, n("A5")}, {3, 0.0f, 1.0f, n("F5")}, {3, 1.0f, 1.0f, n("A5")}, {3, 2.0f, 2.0f, n("G5")},
};
constexpr Phrase kStoreMelody[]{
    {kStoreHook, 1}, {kStoreAsk, 4}, {kStoreHook, 5}, {kStoreAnswer, 8}, {kStoreBridge, 9},
};

// Root, fifth, octave, fifth: a relaxed walk.
constexpr Step kStoreBassLine[]{{0.0f, 1.3f, 0}, {1.5f, 0.45f, 7}, {2.0f, 0.9f, 12}, {3.0f, 0.9f, 7}};
// Piano stabs: on the one, the and of two, the and of three.
constexpr Step kStoreComping[]{{0.0f, 1.25f, 0}, {1.5f, 0.4f, 0}, {2.5f, 1.0f, 0}};

constexpr Groove kStoreBeat{"X.....x...X.....", "....x.......x...", "x.o.x.o.x.o.x.o.", "", ""};
constexpr Groove kStoreFill{"X.....x...X...x.", "....x.......x.oo", "x.o.x.o.x.o.x...", "", ""};

constexpr SynthPatch kStoreBass{
    .wave = Waveform::Triangle, .envelope = {0.005f, 0.2f, 0.6f, 0.05f}, .cutoff = 900.0f};
constexpr SynthPatch kStorePad{.wave = Waveform::Triangle,
                               .voices = 2,
                               .detune = 0.003f,
                               .envelope = {0.3f, 0.5f, 0.8f, 0.6f},
                               .cutoff = 1800.0f};

Samples marimba(float frequency, float) {
    return bell(frequency, kMarimba, 1.0f);
}

StereoSamples renderStore() {
    Session session(kStoreTempo, kStoreBars);
    const Kit kit{
        .kick = {kickDrum({110, 50, 0.07f}, 0.3f), {0.7f, 0.0f, 0.0f}},
        .snare = {rimShot(), {0.3f, -0.1f, 0.15f}},
        .hat = {cymbal(31, 8000.0f, 0.04f), {0.1f, 0.35f, 0.05f}},
        .openHat = {cymbal(32, 7000.0f, 0.25f), {0.1f, 0.35f, 0.1f}},
        .crash = {},
    };
    SeededRandom random(0x5708E);
    for (int bar = 1; bar <= kStoreBars; ++bar) {
        playGroove(session, kit, bar % 4 == 0 ? kStoreFill : kStoreBeat, bar, kStoreSwing, random);
    }
    playRoots(session, kStoreChords, kStoreBassLine, {0.28f, 0.0f, 0.0f}, {&kStoreBass});
    playChords(session, kStoreChords, kHeld, {0.07f, 0.0f, 0.4f}, {&kStorePad}, 0, 1.0f);
    playChords(session, kStoreChords, kStoreComping, {0.12f, -0.35f, 0.25f}, {.instrument = electricPiano},
               12, 0.3f);
    playMelody(session, kStoreMelody, {0.5f, 0.2f, 0.3f}, {.instrument = marimba});
    return session.mixdown(0.8f);
}

struct Track {
    std::string_view name;
    StereoSamples (*render)();
};
constexpr Track kTracks[]{{"title", renderTitle}, {"store", renderStore}};

} // namespace

StereoSamples renderMusicTrack(std::string_view name) {
    const auto track = std::find_if(std::begin(kTracks), std::end(kTracks),
                                    [&](const Track& each) { return each.name == name; });
    return track == std::end(kTracks) ? StereoSamples{} : track->render();
}

} // namespace kovra::assetgen
