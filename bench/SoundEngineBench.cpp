// Sound-effect costs on the main thread: loading twelve one-second 16-bit effects from files and
// starting them, and one frame's engine work (two effects started) while 32 sources play. The
// loopback device mixes only when asked, so no mixer thread runs and the times are the engine's.
#include "engine/audio/linux/KASoundEngine.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kEffects = 12;
constexpr int kFrameStarts = 2; // effects a busy game frame starts

kovra::KASoundEngine* makeEngine() {
    return new kovra::KASoundEngine([] { return kovra::OpenALDevice::openLoopback(); });
}

// One second of a mono 16-bit tone per effect, written as CAF into a temporary folder that is
// removed when the program ends.
class EffectFiles {
public:
    EffectFiles() {
        char pattern[] = "/tmp/kovra-soundbench-XXXXXX";
        _folder = mkdtemp(pattern);
        std::vector<short> samples(kRate);
        for (int effect = 0; effect < kEffects; ++effect) {
            for (int index = 0; index < kRate; ++index) {
                samples[index] = static_cast<short>(12000.0 * std::sin(index * 0.02 * (effect + 1)));
            }
            _paths.push_back(_folder + "/effect" + std::to_string(effect) + ".caf");
            SF_INFO info{};
            info.samplerate = kRate;
            info.channels = 1;
            info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
            SNDFILE* file = sf_open(_paths.back().c_str(), SFM_WRITE, &info);
            sf_writef_short(file, samples.data(), kRate);
            sf_close(file);
        }
    }
    ~EffectFiles() { std::filesystem::remove_all(_folder); }

    const std::string& operator[](int effect) const { return _paths[effect]; }

private:
    std::string _folder;
    std::vector<std::string> _paths;
};

const EffectFiles& effectFiles() {
    static const EffectFiles files;
    return files;
}

void BM_LoadAndStartTwelveEffects(benchmark::State& state) {
    const EffectFiles& files = effectFiles();
    kovra::KASoundEngine* engine = makeEngine();
    for (auto _ : state) {
        for (int effect = 0; effect < kEffects; ++effect) {
            engine->loadBuffer(effect, files[effect]);
        }
        for (int effect = 0; effect < kEffects; ++effect) {
            benchmark::DoNotOptimize(engine->playSound(effect, 0, 1.0f, 0.0f, 1.0f, false));
        }
    }
    if (!engine->validateBufferId(kEffects - 1)) {
        state.SkipWithError("the effects did not load");
    }
    engine->release();
}
BENCHMARK(BM_LoadAndStartTwelveEffects)->Unit(benchmark::kMillisecond);

void BM_FrameWithThirtyTwoSourcesPlaying(benchmark::State& state) {
    const EffectFiles& files = effectFiles();
    kovra::KASoundEngine* engine = makeEngine();
    for (int effect = 0; effect < kEffects; ++effect) {
        engine->loadBuffer(effect, files[effect]);
    }
    for (int source = 0; source < engine->sourceTotal(); ++source) {
        engine->playSound(source % kEffects, 0, 1.0f, 0.0f, 1.0f, true);
    }
    int next = 0;
    for (auto _ : state) {
        for (int start = 0; start < kFrameStarts; ++start) {
            benchmark::DoNotOptimize(engine->playSound(next, 0, 1.0f, 0.0f, 1.0f, true));
            next = (next + 1) % kEffects;
        }
    }
    state.counters["sources"] = engine->sourceTotal();
    engine->release();
}
BENCHMARK(BM_FrameWithThirtyTwoSourcesPlaying)->Unit(benchmark::kMicrosecond);

} // namespace
