// Sound-effect recipes: layer tables for the sounds made of a few voices, short functions for the
// ones made of events (bursts, spills, arpeggios), and the table that names them all.
#include "tools/assetgen/SoundEffects.h"

#include "tools/assetgen/SeededRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace kovra::assetgen {
namespace {

// Just under -1 dBFS, so that rounding to 16 bits cannot reach it.
constexpr float kEffectCeiling = 0.88f;
// The limiter may take up to 12 dB off the sharpest transients.
constexpr float kMostLimiting = 4.0f;
constexpr float kFadeIn = 0.0015f;
constexpr float kFadeOut = 0.01f;

// Loudness targets (dBFS over the loudest 50 ms): shots in front, menus a little behind.
constexpr float kShotLevel = -11.0f;
constexpr float kImpactLevel = -12.0f;
constexpr float kRewardLevel = -14.0f;
constexpr float kMenuLevel = -15.0f;

// ---- Takes ----

// One take of a family of sounds: the numbered variants play higher or lower, faster or slower,
// each with its own noise.
struct Take {
    int index = 0;
    float pitch = 1.0f;
    float pace = 1.0f; // scales every time
    uint64_t seed = 0;
};

struct TakeShape {
    float pitch;
    float pace;
};
constexpr std::array<TakeShape, 4> kTakeShapes{
    {{1.0f, 1.0f}, {0.93f, 1.07f}, {1.07f, 0.94f}, {0.97f, 1.03f}}};

// FNV-1a of the name: every effect has noise of its own.
uint64_t seedOf(std::string_view name) {
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (char letter : name) {
        hash = (hash ^ static_cast<unsigned char>(letter)) * 0x100000001B3ULL;
    }
    return hash;
}

// The take a name asks for: its trailing digit numbers the variant from 1.
Take takeOf(std::string_view name) {
    const char last = name.empty() ? '\0' : name.back();
    const int index = last >= '1' && last <= '4' ? last - '1' : 0;
    const TakeShape& shape = kTakeShapes[static_cast<std::size_t>(index)];
    return {index, shape.pitch, shape.pace, seedOf(name)};
}

// The randomness that places a sound's events (shots, drops, coins) draws from its own sequence,
// apart from the layers' noise.
SeededRandom scatter(const Take& take) {
    return SeededRandom(take.seed ^ 0x5CA77E4ULL);
}

// The take of one event of a sound (a shot of a burst, a click): its own noise at its own pitch.
// Layers add their index (under 16) to the seed, so events step by 16.
Take eventTake(const Take& take, std::size_t event, float pitch) {
    return {take.index, pitch, take.pace, take.seed + 16 * (event + 1)};
}

Samples fitted(Samples samples, float seconds) {
    samples.resize(static_cast<std::size_t>(framesFor(seconds)));
    return samples;
}

void addAt(Samples& mix, const Samples& part, float start, float gain) {
    mixInto(mix, part, framesFor(start), gain);
}

// ---- Layers ----

enum class Source { LowNoise, BandNoise, HighNoise, Sine };

// One voice of a layered sound. Frequencies are filter cut-offs for noise and pitches for waves,
// both at the take's pitch 1; times stretch with the take's pace.
struct Layer {
    Source source;
    Glide frequency;
    Hit envelope;
    float start;
    float gain;
    float resonance = 0.707f;
};

Samples renderLayer(const Layer& layer, const Take& take, uint64_t seed, float seconds) {
    const Glide frequency{layer.frequency.from * take.pitch, layer.frequency.to * take.pitch,
                          layer.frequency.time * take.pace};
    const Hit envelope{layer.envelope.attack, layer.envelope.decay * take.pace};
    const float length = std::min(seconds, envelope.attack + 1.1f * envelope.decay);
    switch (layer.source) {
    case Source::LowNoise:
        return noise(seed, {FilterMode::Lowpass, frequency, layer.resonance, envelope}, length);
    case Source::BandNoise:
        return noise(seed, {FilterMode::Bandpass, frequency, layer.resonance, envelope}, length);
    case Source::HighNoise:
        return noise(seed, {FilterMode::Highpass, frequency, layer.resonance, envelope}, length);
    case Source::Sine:
        break;
    }
    return tone(Waveform::Sine, frequency, envelope, length);
}

Samples layered(std::span<const Layer> layers, const Take& take, float seconds) {
    Samples mix(static_cast<std::size_t>(framesFor(seconds)));
    for (std::size_t index = 0; index < layers.size(); ++index) {
        const Layer& layer = layers[index];
        const float start = layer.start * take.pace;
        addAt(mix, renderLayer(layer, take, take.seed + index, seconds - start), start, layer.gain);
    }
    return fitted(std::move(mix), seconds);
}

// A layered sound and how long it lasts.
struct Blend {
    std::span<const Layer> layers;
    float seconds;
};

// ---- Player's guns ----

// A crack, a body of falling noise, a thump and a little of the room.
constexpr Layer kPistol[]{
    {Source::HighNoise, {3000, 3000}, {0.0003, 0.035}, 0.0, 0.7},
    {Source::LowNoise, {5000, 700, 0.06}, {0.0008, 0.13}, 0.0, 0.9, 0.9},
    {Source::Sine, {190, 55, 0.05}, {0.001, 0.12}, 0.0, 0.9},
    {Source::LowNoise, {1400, 300, 0.3}, {0.015, 0.36}, 0.004, 0.22},
};

// The marker's soft "thup" and the hiss of the air behind the ball.
constexpr Layer kPaintball[]{
    {Source::Sine, {270, 95, 0.04}, {0.002, 0.09}, 0.0, 1.0},
    {Source::LowNoise, {1500, 350, 0.05}, {0.001, 0.05}, 0.0, 0.45},
    {Source::HighNoise, {6000, 6000}, {0.0003, 0.006}, 0.0, 0.25},
    {Source::BandNoise, {5200, 2600, 0.2}, {0.008, 0.28}, 0.005, 0.4, 0.8},
};

// A wide blast, a deep thump and a long low tail.
constexpr Layer kShotgun[]{
    {Source::HighNoise, {2000, 2000}, {0.0003, 0.03}, 0.0, 0.7},
    {Source::LowNoise, {6500, 400, 0.15}, {0.0006, 0.26}, 0.0, 1.0, 0.8},
    {Source::Sine, {115, 38, 0.12}, {0.001, 0.35}, 0.0, 1.0},
    {Source::LowNoise, {600, 150, 0.5}, {0.02, 0.62}, 0.005, 0.45},
};

constexpr Layer kUziShot[]{
    {Source::HighNoise, {3500, 3500}, {0.0003, 0.02}, 0.0, 0.7},
    {Source::LowNoise, {4500, 900, 0.04}, {0.0006, 0.06}, 0.0, 0.9, 0.9},
    {Source::Sine, {210, 80, 0.03}, {0.001, 0.06}, 0.0, 0.8},
};

constexpr Layer kUziTail[]{
    {Source::LowNoise, {1200, 300, 0.2}, {0.01, 0.26}, 0.0, 0.3},
};

constexpr std::array<int, 4> kUziShots{4, 3, 4, 3};
constexpr float kUziSpacing = 0.072f;

// The laser's modulator ratio per take: each variant has its own timbre.
constexpr std::array<float, 4> kLaserRatios{0.5f, 1.5f, 0.75f, 2.0f};

Samples pistolShot(const Take& take) {
    Samples shot = layered(kPistol, take, 0.45f);
    softClip(shot, 1.6f);
    return shot;
}

Samples paintballShot(const Take& take) {
    Samples shot = layered(kPaintball, take, 0.4f);
    softClip(shot, 1.2f);
    return shot;
}

Samples shotgunShot(const Take& take) {
    Samples shot = layered(kShotgun, take, 0.75f);
    softClip(shot, 2.5f);
    return shot;
}

// A pitch dive through FM, a buzzing square under it and a tick at the start.
Samples laserShot(const Take& take) {
    const float pitch = take.pitch;
    const float pace = take.pace;
    const float seconds = 0.38f;
    Samples zap = fm({{2600 * pitch, 240 * pitch, 0.26f * pace},
                      kLaserRatios[static_cast<std::size_t>(take.index)],
                      {5.0f, 0.3f, 0.26f * pace},
                      {0.002f, 0.3f * pace}},
                     seconds);
    Samples buzz =
        tone(Waveform::Square, {1300 * pitch, 120 * pitch, 0.24f * pace}, {0.002f, 0.2f * pace}, seconds);
    filter(buzz, FilterMode::Lowpass, 3500.0f);
    addAt(zap, buzz, 0.0f, 0.25f);
    addAt(zap, noise(take.seed, {FilterMode::Highpass, {4000, 4000}, 0.707f, {0.0003f, 0.012f}}, 0.02f), 0.0f,
          0.3f);
    return fitted(std::move(zap), seconds);
}

// Three or four quick shots, each a little different, over one shared tail.
Samples uziBurst(const Take& take) {
    SeededRandom random = scatter(take);
    const int shots = kUziShots[static_cast<std::size_t>(take.index)];
    const float spacing = kUziSpacing * take.pace;
    Samples burst;
    for (int shot = 0; shot < shots; ++shot) {
        const Take each =
            eventTake(take, static_cast<std::size_t>(shot), take.pitch * random.range(0.95f, 1.05f));
        addAt(burst, layered(kUziShot, each, 0.12f), static_cast<float>(shot) * spacing,
              random.range(0.8f, 1.0f));
    }
    addAt(burst, layered(kUziTail, take, 0.3f), static_cast<float>(shots - 1) * spacing, 1.0f);
    softClip(burst, 1.8f);
    return fitted(std::move(burst), 0.55f);
}

// ---- Enemy's guns ----

// The enemy fires from across the scene: lower, duller, a moment later, and with the room's reverb.
// Its gun plays the fourth take (three-shot bursts, its own laser timbre), slower and lower still.
template <Samples (*Shot)(const Take&), int Cutoff> Samples enemyShot(const Take& take) {
    const float seconds = 0.9f;
    Samples dry = Shot({.index = 3, .pitch = 0.86f, .pace = 1.1f, .seed = take.seed});
    filter(dry, FilterMode::Lowpass, static_cast<float>(Cutoff), 0.6f);
    filter(dry, FilterMode::Lowpass, 1.5f * static_cast<float>(Cutoff), 0.6f);
    Samples shot(static_cast<std::size_t>(framesFor(seconds)));
    addAt(shot, dry, 0.012f, 1.0f);
    Reverb room(0.82f, 0.35f);
    mixInto(shot, room.process(shot), 0, 0.5f);
    return fitted(std::move(shot), seconds);
}

// ---- Hits ----

// A dull thud into the body with a slap on top.
constexpr Layer kBulletHit[]{
    {Source::Sine, {150, 60, 0.04}, {0.001, 0.16}, 0.0, 1.0},
    {Source::BandNoise, {1600, 900, 0.03}, {0.0004, 0.04}, 0.0, 0.7, 1.2},
    {Source::LowNoise, {900, 250, 0.1}, {0.002, 0.14}, 0.0, 0.6},
    {Source::HighNoise, {5000, 5000}, {0.0002, 0.008}, 0.0, 0.3},
};

// A wet smack: a band of noise closing fast, and a low plop.
constexpr Layer kPaintSplat[]{
    {Source::BandNoise, {2600, 420, 0.12}, {0.001, 0.16}, 0.0, 1.0, 1.4},
    {Source::Sine, {320, 120, 0.05}, {0.001, 0.07}, 0.0, 0.7},
    {Source::LowNoise, {3000, 800, 0.08}, {0.003, 0.1}, 0.01, 0.4},
};

// The first burst of a laser burning in.
constexpr Layer kLaserHit[]{
    {Source::BandNoise, {3000, 1000, 0.05}, {0.0005, 0.06}, 0.0, 0.6, 1.2},
};

Samples bulletHit(const Take& take) {
    Samples hit = layered(kBulletHit, take, 0.35f);
    softClip(hit, 1.4f);
    return hit;
}

// The splat, then a few droplets landing (short blips whose pitch rises, like water).
Samples paintHit(const Take& take) {
    const float seconds = 0.4f;
    Samples splat = layered(kPaintSplat, take, seconds);
    SeededRandom random = scatter(take);
    for (int drop = 0; drop < 5; ++drop) {
        const float pitch = random.range(700.0f, 1200.0f) * take.pitch;
        const Samples blip = tone(Waveform::Sine, {pitch, 1.8f * pitch, 0.012f}, {0.0008f, 0.03f}, 0.035f);
        addAt(splat, blip, random.range(0.05f, 0.28f) * take.pace, random.range(0.12f, 0.25f));
    }
    return fitted(std::move(splat), seconds);
}

// Crackling: noise through random pops of 1 to 4 ms over a low bed.
Samples crackle(const Take& take, float seconds) {
    Samples samples(static_cast<std::size_t>(framesFor(seconds)));
    SeededRandom random = scatter(take);
    int popLeft = 0;
    float popLevel = 0.0f;
    for (float& sample : samples) {
        if (popLeft == 0 && random.unit() < 0.004f) {
            popLeft = framesFor(random.range(0.001f, 0.004f));
            popLevel = random.range(0.5f, 1.0f);
        }
        const float level = popLeft > 0 ? popLevel : 0.25f;
        popLeft = std::max(popLeft - 1, 0);
        sample = random.signedUnit() * level;
    }
    return samples;
}

// A sizzle: crackling that burns out, a falling whine and the first burst.
Samples laserHit(const Take& take) {
    const float seconds = 0.55f;
    Samples sizzle = crackle(take, seconds);
    filter(sizzle, FilterMode::Highpass, 2500.0f * take.pitch);
    const Hit burnOut{0.004f, 0.45f * take.pace};
    for (std::size_t frame = 0; frame < sizzle.size(); ++frame) {
        sizzle[frame] *= 0.7f * burnOut.at(secondsAt(static_cast<int>(frame)));
    }
    const Samples whine = fm({{1800 * take.pitch, 500 * take.pitch, 0.4f * take.pace},
                              2.0f,
                              {3.0f, 0.5f, 0.4f},
                              {0.002f, 0.3f * take.pace}},
                             seconds);
    addAt(sizzle, whine, 0.0f, 0.35f);
    addAt(sizzle, layered(kLaserHit, take, 0.1f), 0.0f, 1.0f);
    return fitted(std::move(sizzle), seconds);
}

// ---- Coins, chimes and fanfares ----

// A small bright bell: a coin's partials ring out fast above the fundamental.
constexpr Partial kCoinPartials[]{
    {1.0f, 1.0f, 0.45f}, {2.0f, 0.3f, 0.25f}, {3.0f, 0.18f, 0.18f}, {4.2f, 0.2f, 0.12f}, {5.4f, 0.1f, 0.08f},
};

// A glassy chime.
constexpr Partial kChimePartials[]{
    {1.0f, 1.0f, 0.6f},
    {2.0f, 0.25f, 0.3f},
    {3.0f, 0.12f, 0.2f},
    {4.2f, 0.06f, 0.1f},
};

// A coin hitting the floor: short inharmonic ringing.
constexpr Partial kTickPartials[]{
    {1.0f, 1.0f, 0.06f},
    {1.52f, 0.6f, 0.05f},
    {2.37f, 0.4f, 0.035f},
    {3.61f, 0.25f, 0.025f},
};

// A rising major arpeggio of bells, the top note ringing longest.
Samples coinJingle(const Take&) {
    const float seconds = 0.9f;
    constexpr std::array<float, 4> notes{88.0f, 92.0f, 95.0f, 100.0f};
    Samples jingle(static_cast<std::size_t>(framesFor(seconds)));
    for (std::size_t step = 0; step < notes.size(); ++step) {
        const float start = 0.055f * static_cast<float>(step);
        const float gain = step + 1 == notes.size() ? 1.0f : 0.75f;
        addAt(jingle, bell(midiFrequency(notes[step]), kCoinPartials, seconds - start), start, gain);
    }
    return fitted(std::move(jingle), seconds);
}

// Two chime notes a fourth apart over a soft low sine.
Samples popupChime(const Take&) {
    const float seconds = 0.7f;
    Samples chime = bell(midiFrequency(91.0f), kChimePartials, seconds);
    addAt(chime, bell(midiFrequency(96.0f), kChimePartials, seconds - 0.085f), 0.085f, 1.0f);
    addAt(chime, tone(Waveform::Sine, {midiFrequency(79.0f), midiFrequency(79.0f)}, {0.005f, 0.3f}, 0.35f),
          0.0f, 0.25f);
    return fitted(std::move(chime), seconds);
}

// Coins spilling out: ticks close together at first, then the stragglers, each a different coin.
Samples coinSpill(const Take& take) {
    const float seconds = 0.95f;
    SeededRandom random = scatter(take);
    Samples spill(static_cast<std::size_t>(framesFor(seconds)));
    float time = 0.0f;
    for (int coin = 0; coin < 16 && time < 0.8f; ++coin) {
        const float level = random.range(0.6f, 1.0f) - 0.03f * static_cast<float>(coin);
        addAt(spill, bell(random.range(2600.0f, 4200.0f), kTickPartials, 0.12f), time, 0.6f * level);
        addAt(spill,
              noise(eventTake(take, static_cast<std::size_t>(coin), 1.0f).seed,
                    {FilterMode::Highpass, {6000, 6000}, 0.707f, {0.0002f, 0.004f}}, 0.01f),
              time, 0.25f * level);
        time += random.range(0.012f, 0.07f) + 0.006f * static_cast<float>(coin);
    }
    return fitted(std::move(spill), seconds);
}

constexpr SynthPatch kBrass{.wave = Waveform::Saw,
                            .voices = 2,
                            .detune = 0.004f,
                            .envelope = {0.015f, 0.08f, 0.75f, 0.15f},
                            .cutoff = 700.0f,
                            .cutoffOpen = 4000.0f,
                            .resonance = 1.0f,
                            .vibrato = 0.004f,
                            .vibratoDelay = 0.15f};

// A quick brass triplet up the major chord, then the chord held, with sparkles on top.
Samples fanfare(const Take&) {
    const float seconds = 0.95f;
    Samples fanfare(static_cast<std::size_t>(framesFor(seconds)));
    constexpr std::array<float, 3> run{72.0f, 76.0f, 79.0f};
    for (std::size_t step = 0; step < run.size(); ++step) {
        addAt(fanfare, synthNote(kBrass, midiFrequency(run[step]), 0.06f), 0.075f * static_cast<float>(step),
              0.5f);
    }
    constexpr std::array<float, 3> chord{76.0f, 79.0f, 84.0f};
    for (float note : chord) {
        addAt(fanfare, synthNote(kBrass, midiFrequency(note), 0.52f), 0.24f, 0.4f);
    }
    constexpr std::array<float, 3> sparkles{96.0f, 100.0f, 103.0f};
    for (std::size_t step = 0; step < sparkles.size(); ++step) {
        const float start = 0.24f + 0.04f * static_cast<float>(step);
        addAt(fanfare, bell(midiFrequency(sparkles[step]), kChimePartials, seconds - start), start, 0.15f);
    }
    return fitted(std::move(fanfare), seconds);
}

// ---- Menus ----

constexpr Layer kButtonClick[]{
    {Source::Sine, {1900, 1500, 0.02}, {0.0005, 0.03}, 0.0, 0.6},
    {Source::BandNoise, {4200, 4200}, {0.0002, 0.01}, 0.0, 0.6, 2.0},
    {Source::Sine, {420, 300, 0.02}, {0.0008, 0.025}, 0.0, 0.35},
};

// A toy gunshot: a pitched pop more than a bang.
constexpr Layer kButtonShoot[]{
    {Source::Sine, {520, 110, 0.05}, {0.001, 0.1}, 0.0, 1.0},
    {Source::LowNoise, {5000, 900, 0.05}, {0.0005, 0.07}, 0.0, 0.7},
    {Source::HighNoise, {3500, 3500}, {0.0003, 0.015}, 0.0, 0.5},
    {Source::LowNoise, {1500, 400, 0.15}, {0.01, 0.18}, 0.004, 0.15},
};

// Cloth swishes: a band of noise swelling while it sweeps, up, down, or twice.
constexpr Layer kSwishUp[]{
    {Source::BandNoise, {700, 3200, 0.22}, {0.1, 0.2}, 0.0, 1.0, 1.3},
    {Source::LowNoise, {900, 1500, 0.2}, {0.09, 0.18}, 0.0, 0.35},
};
constexpr Layer kSwishDown[]{
    {Source::BandNoise, {3600, 800, 0.2}, {0.06, 0.22}, 0.0, 1.0, 1.6},
    {Source::LowNoise, {1400, 700, 0.2}, {0.05, 0.2}, 0.0, 0.35},
};
constexpr Layer kSwishTwice[]{
    {Source::BandNoise, {1000, 2600, 0.1}, {0.05, 0.1}, 0.0, 0.8, 1.4},
    {Source::BandNoise, {1400, 3400, 0.12}, {0.06, 0.16}, 0.15, 1.0, 1.4},
};

constexpr std::array<Blend, 3> kSwishes{{{kSwishUp, 0.34f}, {kSwishDown, 0.32f}, {kSwishTwice, 0.42f}}};

// A metal part snapping home: a tick, a knock, a low clack and a short ring.
constexpr Layer kClick[]{
    {Source::HighNoise, {4500, 4500}, {0.0002, 0.006}, 0.0, 0.8},
    {Source::BandNoise, {1800, 1200, 0.02}, {0.0005, 0.05}, 0.0, 0.7, 2.0},
    {Source::LowNoise, {700, 700}, {0.001, 0.05}, 0.0, 0.6},
};
constexpr Partial kClickRing[]{{1.0f, 1.0f, 0.08f}, {1.73f, 0.6f, 0.06f}, {2.61f, 0.4f, 0.04f}};
// Metal sliding on metal between the clicks.
constexpr Layer kSlide[]{
    {Source::BandNoise, {2200, 1600, 0.1}, {0.03, 0.08}, 0.0, 1.0, 1.5},
};
// The pump's heavy low knock.
constexpr Layer kPumpKnock[]{
    {Source::LowNoise, {500, 500}, {0.001, 0.06}, 0.0, 1.0},
};

Samples click(const Take& take) {
    Samples part = layered(kClick, take, 0.1f);
    addAt(part, bell(2900.0f * take.pitch, kClickRing, 0.1f), 0.0f, 0.4f);
    return part;
}

// When a click of a gun being handled lands, its pitch and level.
struct ClickEvent {
    float time;
    float pitch;
    float level;
};
// Cocking (a slide between two clicks), a quick double click, a cylinder turning.
constexpr ClickEvent kCockClicks[]{{0.0f, 1.0f, 1.0f}, {0.16f, 1.12f, 0.9f}};
constexpr ClickEvent kDoubleClicks[]{{0.0f, 0.9f, 1.0f}, {0.07f, 1.0f, 1.0f}};
constexpr ClickEvent kCylinderClicks[]{{0.0f, 1.2f, 0.7f}, {0.09f, 1.25f, 0.7f}, {0.2f, 1.0f, 1.0f}};

struct Handling {
    std::span<const ClickEvent> clicks;
    bool slide;
    float seconds;
};
constexpr std::array<Handling, 3> kHandlings{{
    {kCockClicks, true, 0.4f},
    {kDoubleClicks, false, 0.32f},
    {kCylinderClicks, false, 0.45f},
}};

// Pump back, pump forward.
constexpr ClickEvent kPumpClacks[]{{0.03f, 0.8f, 0.9f}, {0.33f, 0.9f, 1.0f}};

Samples buttonClick(const Take& take) {
    return layered(kButtonClick, take, 0.08f);
}

Samples buttonShoot(const Take& take) {
    Samples pop = layered(kButtonShoot, take, 0.3f);
    softClip(pop, 1.3f);
    return pop;
}

Samples clothSwish(const Take& take) {
    const Blend& swish = kSwishes[static_cast<std::size_t>(take.index) % kSwishes.size()];
    return layered(swish.layers, take, swish.seconds);
}

// Cocking or clicking through a gun: two or three clicks, sometimes a slide between them.
Samples weaponHandling(const Take& take) {
    const Handling& handling = kHandlings[static_cast<std::size_t>(take.index) % kHandlings.size()];
    Samples sound(static_cast<std::size_t>(framesFor(handling.seconds)));
    for (std::size_t step = 0; step < handling.clicks.size(); ++step) {
        const ClickEvent& event = handling.clicks[step];
        addAt(sound, click(eventTake(take, step, take.pitch * event.pitch)), event.time * take.pace,
              event.level);
    }
    if (handling.slide) {
        addAt(sound, layered(kSlide, take, 0.15f), 0.02f * take.pace, 0.2f);
    }
    return fitted(std::move(sound), handling.seconds);
}

// Two heavy clacks, each with a low knock, and the long slide between them.
Samples pumpReload(const Take& take) {
    const float seconds = 0.75f;
    Samples pump(static_cast<std::size_t>(framesFor(seconds)));
    for (std::size_t step = 0; step < std::size(kPumpClacks); ++step) {
        const ClickEvent& clack = kPumpClacks[step];
        const Take each = eventTake(take, step, clack.pitch);
        addAt(pump, click(each), clack.time, clack.level);
        addAt(pump, layered(kPumpKnock, each, 0.1f), clack.time, 0.6f * clack.level);
    }
    const Take slow{.index = take.index, .pitch = 0.8f, .pace = 1.6f, .seed = take.seed};
    addAt(pump, layered(kSlide, slow, 0.25f), 0.06f, 0.25f);
    return fitted(std::move(pump), seconds);
}

// ---- Misses ----

// A ricochet: the hit on something hard, then the bullet's whine falling away with a wobble.
struct Ricochet {
    Glide pitch;
    float wobble; // modulator ratio: a few tens of hertz
    float depth;  // FM index of the wobble
    float ping;   // pitch of the struck metal; 0 for none
    float seconds;
};
constexpr std::array<Ricochet, 2> kRicochets{{
    {{3300, 1500, 0.38f}, 0.011f, 2.8f, 0.0f, 0.45f},
    {{2500, 1900, 0.45f}, 0.016f, 2.5f, 3800.0f, 0.48f},
}};

constexpr Layer kRicochetImpact[]{
    {Source::HighNoise, {3000, 3000}, {0.0003, 0.015}, 0.0, 0.6},
    {Source::LowNoise, {1200, 400, 0.05}, {0.001, 0.06}, 0.0, 0.4},
};

// Whiffs: a bullet passing close, or a puff of dirt where it lands.
constexpr Layer kWhiffPast[]{
    {Source::BandNoise, {900, 2600, 0.14}, {0.04, 0.16}, 0.0, 1.0, 1.5},
    {Source::LowNoise, {500, 500}, {0.03, 0.12}, 0.0, 0.3},
};
constexpr Layer kWhiffDirt[]{
    {Source::BandNoise, {2800, 1100, 0.1}, {0.02, 0.12}, 0.0, 1.0, 1.2},
    {Source::LowNoise, {1200, 400, 0.05}, {0.001, 0.07}, 0.0, 0.4},
};
constexpr std::array<Blend, 2> kWhiffs{{{kWhiffPast, 0.3f}, {kWhiffDirt, 0.25f}}};

// The misses alternate: ricochet, whiff, ricochet, whiff.
Samples ricochet(const Take& take) {
    const Ricochet& shape = kRicochets[static_cast<std::size_t>(take.index / 2) % kRicochets.size()];
    const Glide pitch{shape.pitch.from * take.pitch, shape.pitch.to * take.pitch,
                      shape.pitch.time * take.pace};
    Samples sound = layered(kRicochetImpact, take, shape.seconds);
    const Samples whine = fm({pitch, shape.wobble, {shape.depth, shape.depth}, {0.004f, 0.4f * take.pace}},
                             shape.seconds - 0.005f);
    addAt(sound, whine, 0.005f, 0.6f);
    if (shape.ping > 0.0f) {
        addAt(sound, bell(shape.ping * take.pitch, kClickRing, 0.15f), 0.0f, 0.3f);
    }
    return fitted(std::move(sound), shape.seconds);
}

Samples whiff(const Take& take) {
    const Blend& shape = kWhiffs[static_cast<std::size_t>(take.index / 2) % kWhiffs.size()];
    return layered(shape.layers, take, shape.seconds);
}

// ---- The table ----

using Recipe = Samples (*)(const Take&);

struct Effect {
    std::string_view name;
    Recipe recipe;
    float level; // loudness target
};

constexpr Effect kEffects[]{
    {"coinsAwarded", coinJingle, kRewardLevel},
    {"clothesSelect1", clothSwish, kMenuLevel},
    {"clothesSelect2", clothSwish, kMenuLevel},
    {"clothesSelect3", clothSwish, kMenuLevel},
    {"weaponSelect1", weaponHandling, kMenuLevel},
    {"weaponSelect2", weaponHandling, kMenuLevel},
    {"weaponSelect3", weaponHandling, kMenuLevel},
    {"buttonShoot", buttonShoot, kMenuLevel},
    {"buttonClick", buttonClick, kMenuLevel},
    {"thiefCoins", coinSpill, kRewardLevel},
    {"thiefItem", fanfare, kRewardLevel},
    {"itemPopup", popupChime, kRewardLevel},
    {"miss1", ricochet, kImpactLevel},
    {"miss2", whiff, kImpactLevel},
    {"miss3", ricochet, kImpactLevel},
    {"miss4", whiff, kImpactLevel},
    {"pistols1", pistolShot, kShotLevel},
    {"pistols2", pistolShot, kShotLevel},
    {"pistols3", pistolShot, kShotLevel},
    {"paintball1", paintballShot, kShotLevel},
    {"paintball2", paintballShot, kShotLevel},
    {"paintball3", paintballShot, kShotLevel},
    {"shotgun1", shotgunShot, kShotLevel},
    {"shotgun2", shotgunShot, kShotLevel},
    {"shotgun3", shotgunShot, kShotLevel},
    {"lazorz1", laserShot, kShotLevel},
    {"lazorz2", laserShot, kShotLevel},
    {"lazorz3", laserShot, kShotLevel},
    {"uzi1", uziBurst, kShotLevel},
    {"uzi2", uziBurst, kShotLevel},
    {"uzi3", uziBurst, kShotLevel},
    {"shotgunReload", pumpReload, kMenuLevel},
    {"enemyFirePistol", enemyShot<pistolShot, 2200>, kShotLevel},
    {"enemyFirePaintball", enemyShot<paintballShot, 2500>, kShotLevel},
    {"enemyFireShotgun", enemyShot<shotgunShot, 1600>, kShotLevel},
    {"enemyFireLazorz", enemyShot<laserShot, 3000>, kShotLevel},
    {"enemyFireUzi", enemyShot<uziBurst, 2000>, kShotLevel},
    {"enemyHitPistol1", bulletHit, kImpactLevel},
    {"enemyHitPistol2", bulletHit, kImpactLevel},
    {"enemyHitPistol3", bulletHit, kImpactLevel},
    {"enemyHitPaintball1", paintHit, kImpactLevel},
    {"enemyHitPaintball2", paintHit, kImpactLevel},
    {"enemyHitPaintball3", paintHit, kImpactLevel},
    {"enemyHitLazorz1", laserHit, kImpactLevel},
    {"enemyHitLazorz2", laserHit, kImpactLevel},
    {"enemyHitLazorz3", laserHit, kImpactLevel},
};

// Levelled to the target loudness with the peaks limited under the ceiling. The limiter takes some
// loudness away, so the gain is corrected a few times, but it never asks the limiter for more than
// kMostLimiting: a sound that would need more stays quieter. Faded so that nothing clicks.
void finish(Samples& samples, float level) {
    removeDc(samples);
    const float target = decibelsToGain(level);
    const float loudness = loudnessOf(samples);
    const float peak = peakOf(samples);
    if (loudness <= 0.0f) {
        return;
    }
    const float mostGain = kMostLimiting * kEffectCeiling / peak;
    float gain = std::min(target / loudness, mostGain);
    Samples levelled;
    for (int attempt = 0; attempt < 3; ++attempt) {
        levelled = samples;
        applyGain(levelled, gain);
        limitPeaks(levelled, kEffectCeiling);
        const float reached = loudnessOf(levelled);
        if (reached >= 0.97f * target || gain >= mostGain) {
            break;
        }
        gain = std::min(gain * target / reached, mostGain);
    }
    samples = std::move(levelled);
    fadeEdges(samples, kFadeIn, kFadeOut);
}

} // namespace

Samples renderSoundEffect(std::string_view name) {
    const auto effect = std::find_if(std::begin(kEffects), std::end(kEffects),
                                     [&](const Effect& each) { return each.name == name; });
    if (effect == std::end(kEffects)) {
        return {};
    }
    Samples samples = effect->recipe(takeOf(name));
    finish(samples, effect->level);
    return samples;
}

} // namespace kovra::assetgen
