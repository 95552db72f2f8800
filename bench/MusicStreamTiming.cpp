// Music on the frame loop: how long starting a track (the player made, then play) and seeking in it
// (a position set, then play) keep the calling thread, how long until the track plays, and how much
// the process grows by the player, for the game's own tracks and for long WAV, FLAC and untagged
// VBR MP3 files generated here. OpenAL Soft's loopback device stands in for a sound card. Each
// track is timed in a process of its own, forked once the files are written, after a short track
// has played there first (as the game's music has before any track it starts). Then what the calling
// thread pays for each of five tracks in turn (the player made, play, the player destroyed) on the
// default device and on the loopback device, and for ending a long GSM 6.10 WAV while its worker
// still judges it. Last, what ended tracks leave behind, each in a process of its own: how long the
// GSM WAV's file is still read once its track ended, and the threads music keeps meanwhile; the most
// threads at once over 1,000 tracks started, sought and stopped, and how long until none is left; and
// the errors 1,000 track ends leave on the effects' context, and the effects then lost. Then what each
// call of the player costs the calling thread (p50, p99, worst) beside an uncontended lock, with the
// music thread idle, busy with 20 players and held 200 ms. Then how far 20 playing tracks fall behind
// while four long files of each kind are judged and sought to their middle (GSM 6.10, FLAC, Vorbis,
// untagged MP3) or cross into the long untagged file of MP3 files back to back; how long such a
// track goes silent at that change and at its loop, and whether its time runs back; how long a
// rewind and a new track take to load while four long untagged MP3s are judged; the threads the
// process makes while tracks play and end; and, after track ends at any moment of their first 50
// ms, how long until no thread music made is left and the next track loads.
//
//   MusicStreamTiming [--tiny]    (KOVRA_ASSETS: the game's tracks are timed too when it is set)
#include "bench/ProcessMemory.h"
#include "engine/audio/linux/KASoundEngine.h"
#include "engine/audio/linux/KAStreamingPlayer.h"
#include "engine/audio/linux/OpenALDevice.h"
#include "engine/audio/linux/SoundSource.h"
#include "engine/platform/linux/Allocator.h"
#include "tests/engine/audio/linux/RandomEnds.h"

#include <AL/al.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sndfile.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Every thread the process makes, whoever makes it, counted on its way to the C library. AddressSanitizer
// intercepts the same call to follow its threads: under it nothing is counted (-1).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVRA_SANITIZED_THREADS
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KOVRA_SANITIZED_THREADS
#endif

#ifdef KOVRA_SANITIZED_THREADS
std::atomic<int> g_threadsMade{-1};
#else
std::atomic<int> g_threadsMade{0};

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) noexcept {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    ++g_threadsMade;
    return create(thread, attributes, start, argument);
}
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr sf_count_t kChunkFrames = 65536;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A tone under loud noise, which no coder shrinks much: a FLAC of it is near the WAV's size.
void writeFrames(SNDFILE* file, sf_count_t frames, int channels) {
    std::minstd_rand noise(7);
    std::uniform_int_distribution<int> level(-12000, 12000);
    std::vector<short> chunk(static_cast<size_t>(kChunkFrames) * static_cast<size_t>(channels));
    for (sf_count_t written = 0; written < frames; written += kChunkFrames) {
        for (size_t index = 0; index < chunk.size(); ++index) {
            const double phase = 2.0 * std::numbers::pi * 440.0 *
                                 static_cast<double>(written + static_cast<sf_count_t>(index) / channels) /
                                 kRate;
            chunk[index] = static_cast<short>(std::lround(12000.0 * std::sin(phase)) + level(noise));
        }
        sf_writef_short(file, chunk.data(), std::min(kChunkFrames, frames - written));
    }
}

bool writeSound(const std::string& path, int format, sf_count_t frames, bool variableBitrate = false,
                int channels = kChannels, int rate = kRate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    if (variableBitrate) {
        int mode = SF_BITRATE_MODE_VARIABLE;
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof(mode));
    }
    writeFrames(file, frames, channels);
    sf_close(file);
    return true;
}

// The bytes of an MPEG layer III frame from its header: MPEG-1 at 32 kHz and above, MPEG-2 below.
std::size_t mpegFrameBytes(const unsigned char* header, int rate) {
    constexpr int kMpeg1Kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    constexpr int kMpeg2Kbps[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    const bool mpeg1 = rate >= 32000;
    const int kbps = (mpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[header[2] >> 4];
    return static_cast<std::size_t>((mpeg1 ? 144000 : 72000) * kbps / rate + ((header[2] >> 1) & 1));
}

// An untagged VBR MP3 of about `bytes`: a minute (or `seconds`) encoded by LAME through libsndfile,
// its first frame (the Xing tag) dropped, the rest repeated; appended to `path` after what it holds
// when `after` is set.
bool writeLongMp3(const std::string& path, std::uintmax_t bytes, int channels = kChannels, int rate = kRate,
                  bool after = false) {
    const std::string minute = path + ".minute";
    if (!writeSound(minute, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, sf_count_t{60} * rate, true, channels,
                    rate)) {
        return false;
    }
    std::ifstream input(minute, std::ios::binary);
    std::vector<char> frames{std::istreambuf_iterator<char>(input), {}};
    fs::remove(minute);
    const std::size_t first = mpegFrameBytes(reinterpret_cast<const unsigned char*>(frames.data()), rate);
    std::ofstream output(path, std::ios::binary | (after ? std::ios::app : std::ios::trunc));
    for (std::uintmax_t written = 0; written < bytes; written += frames.size() - first) {
        output.write(frames.data() + first, static_cast<std::streamsize>(frames.size() - first));
    }
    return static_cast<bool>(output);
}

// MP3 files back to back, both mono at 22.05 kHz: 3 s with LAME's tag, then an untagged VBR file of
// about `bytes` (3 hours' worth: 50 MB).
bool writeBackToBackMp3(const std::string& path, std::uintmax_t bytes) {
    constexpr int kHalfRate = kRate / 2;
    return writeSound(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 3 * kHalfRate, true, 1, kHalfRate) &&
           writeLongMp3(path, bytes, 1, kHalfRate, true);
}

struct Track {
    std::string name;
    std::string path;
};

// Until the worker has judged the file and filled the queue from its position.
void waitUntilLoaded(const kovra::KAStreamingPlayer& player) {
    while (player.isLoading()) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void timeTrack(const Track& track, kovra::OpenALDevice& device) {
    const double before = kovra::bench::residentMb();
    resetPeakResident();
    Clock::time_point start = Clock::now();
    auto player = std::make_unique<kovra::KAStreamingPlayer>(track.path, &device);
    player->play();
    const double startMs = millisecondsSince(start);
    waitUntilLoaded(*player);
    const double playsMs = millisecondsSince(start);
    device.render(4096);

    start = Clock::now();
    player->setCurrentTime(player->duration() / 2);
    player->play();
    const double seekMs = millisecondsSince(start);
    waitUntilLoaded(*player);
    const double seekPlaysMs = millisecondsSince(start);
    device.render(4096);
    const double peakMb = kovra::bench::peakResidentMb() - before;
    const double heldMb = kovra::bench::residentMb() - before;
    std::printf("| %s | %.1f | %.1f | %.3f | %.1f | %.3f | %.1f | %.1f | %.1f |\n", track.name.c_str(),
                static_cast<double>(fs::file_size(track.path)) / 1e6, player->duration(), startMs, playsMs,
                seekMs, seekPlaysMs, peakMb, heldMb);
}

// The loopback device, its context current, in a process of its own, which ends without one.
std::unique_ptr<kovra::OpenALDevice> loopbackOrExit() {
    std::unique_ptr<kovra::OpenALDevice> device = kovra::OpenALDevice::openLoopback();
    if (!device || !device->makeCurrent()) {
        std::fprintf(stderr, "no OpenAL loopback device\n");
        ::_exit(1);
    }
    return device;
}

// In a process of its own, after a short track has played.
bool timeTrackAlone(const Track& track, const std::string& warmUp) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        std::unique_ptr<kovra::OpenALDevice> device = loopbackOrExit();
        {
            kovra::KAStreamingPlayer first(warmUp, device.get());
            first.play();
            waitUntilLoaded(first);
            device->render(4096);
        }
        timeTrack(track, *device);
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// What the calling thread pays for a track: the player made, play asked, the player destroyed.
struct TurnCosts {
    double madeMs = 0.0;
    double playMs = 0.0;
    double endMs = 0.0;
};

// A track started, heard for a moment and ended, as the game changes its music.
TurnCosts timeTurn(const std::string& path, kovra::OpenALDevice& device, Clock::duration heard) {
    TurnCosts costs;
    Clock::time_point start = Clock::now();
    auto player = std::make_unique<kovra::KAStreamingPlayer>(path, &device);
    costs.madeMs = millisecondsSince(start);
    start = Clock::now();
    player->play();
    costs.playMs = millisecondsSince(start);
    std::this_thread::sleep_for(heard);
    device.render(4096);
    start = Clock::now();
    player.reset();
    costs.endMs = millisecondsSince(start);
    return costs;
}

void printTurn(const char* deviceName, const std::string& track, const TurnCosts& costs) {
    std::printf("| %s | %s | %.3f | %.3f | %.3f |\n", deviceName, track.c_str(), costs.madeMs, costs.playMs,
                costs.endMs);
}

// In a process of its own, on a device opened as the sound engine opens it: five tracks in turn, each
// played once loaded, then the long file ended 100 ms after its start, while its worker judges it.
bool timeTurnsAlone(const char* deviceName, bool loopback, const std::string& track,
                    const std::string& longTrack) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        std::unique_ptr<kovra::OpenALDevice> device =
            loopback ? kovra::OpenALDevice::openLoopback() : kovra::OpenALDevice::openDefault();
        if (!device || !device->makeCurrent()) {
            std::fprintf(stderr, "no OpenAL %s device\n", deviceName);
            ::_exit(1);
        }
        constexpr int kTurns = 5;
        for (int turn = 1; turn <= kTurns; ++turn) {
            const TurnCosts costs = timeTurn(track, *device, std::chrono::milliseconds(50));
            if (turn == 1 || turn == kTurns) {
                printTurn(deviceName, turn == 1 ? "first track" : "fifth track", costs);
            }
        }
        printTurn(deviceName, fs::path(longTrack).filename().string() + " ended while judged",
                  timeTurn(longTrack, *device, std::chrono::milliseconds(100)));
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// ---- What ended tracks leave behind ----

int threadCount() {
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// Milliseconds from `since` until the condition holds, looked at every millisecond; -1 after a minute.
template <class Condition> double millisecondsUntil(Clock::time_point since, Condition holds) {
    while (!holds()) {
        if (Clock::now() - since > std::chrono::minutes(1)) {
            return -1.0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return millisecondsSince(since);
}

// A file that says when it is closed: nothing reads it any more.
class WatchedSource : public kovra::SoundSource {
public:
    WatchedSource(std::unique_ptr<kovra::SoundSource> file, std::atomic<bool>& closed)
        : _file(std::move(file)), _closed(closed) {}
    ~WatchedSource() override { _closed = true; }
    WatchedSource(const WatchedSource&) = delete;
    WatchedSource& operator=(const WatchedSource&) = delete;

    int64_t size() const override { return _file->size(); }
    int64_t read(int64_t offset, void* out, int64_t count) const override {
        return _file->read(offset, out, count);
    }

private:
    std::unique_ptr<kovra::SoundSource> _file;
    std::atomic<bool>& _closed;
};

void printFigure(const char* name, double value) {
    std::printf("| %s | %.1f |\n", name, value);
}

// The GSM WAV ended 100 ms after its start, while its file is judged.
void timeLongDecodeEnded(const std::string& gsmTrack, kovra::OpenALDevice& device) {
    const int before = threadCount();
    std::atomic<bool> closed{false};
    auto player = std::make_unique<kovra::KAStreamingPlayer>(
        std::make_unique<WatchedSource>(kovra::SoundSource::openFile(gsmTrack), closed), gsmTrack, &device);
    player->play();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    player.reset();
    const Clock::time_point ended = Clock::now();
    printFigure("gsm_threads_at_end=", threadCount() - before);
    printFigure("gsm_read_after_end_ms=", millisecondsUntil(ended, [&closed] { return closed.load(); }));
    printFigure("gsm_threads_gone_ms=",
                millisecondsUntil(ended, [before] { return threadCount() <= before; }));
}

// Tracks started, sought and stopped as fast as the calling thread goes.
void timeTrackChanges(const std::string& track, kovra::OpenALDevice& device, int changes) {
    const int before = threadCount();
    int most = 0;
    const Clock::time_point start = Clock::now();
    for (int change = 0; change < changes; ++change) {
        kovra::KAStreamingPlayer player(track, &device);
        player.play();
        player.setCurrentTime(0.05);
        player.stop();
        most = std::max(most, threadCount() - before);
    }
    const double loopsMs = millisecondsSince(start);
    const Clock::time_point ended = Clock::now();
    printFigure("loops_ms=", loopsMs);
    printFigure("loops_most_threads=", most);
    printFigure("loops_threads_gone_ms=",
                millisecondsUntil(ended, [before] { return threadCount() <= before; }));
}

// Tracks played and ended beside the sound engine, whose context is current, each followed by an
// effect loaded and played.
void countEffectsContextErrors(const std::string& track, int ends) {
    auto* engine = new kovra::KASoundEngine([] { return kovra::OpenALDevice::openLoopback(); });
    kovra::OpenALDevice& device = *engine->openALContext();
    const std::vector<short> effect(1024, 8000);
    int errors = 0;
    int lost = 0;
    for (int end = 0; end < ends; ++end) {
        {
            kovra::KAStreamingPlayer player(track, &device);
            player.play();
            waitUntilLoaded(player);
            device.render(256);
        }
        errors += alGetError() != AL_NO_ERROR ? 1 : 0;
        const bool loaded = engine->loadBufferFromData(
            0, effect.data(), AL_FORMAT_MONO16, static_cast<int>(effect.size() * sizeof(short)), kRate);
        const unsigned int played = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
        lost +=
            loaded && played != kovra::KA_SOUND_SILENCED && played != kovra::KA_SOURCE_UNAVAILABLE ? 0 : 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    errors += alGetError() != AL_NO_ERROR ? 1 : 0;
    printFigure("effects_context_errors=", errors);
    printFigure("effects_lost=", lost);
    engine->release();
}

// Each in a process of its own, so that what one leaves does not count in the next.
bool inProcessOfItsOwn(const std::function<void()>& work) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool timeWhatEndsLeave(const std::string& track, const std::string& gsmTrack) {
    constexpr int kChanges = 1000;
    std::printf("\n| figure | value |\n");
    std::printf("|---|---|\n");
    const auto onLoopback = [](const std::function<void(kovra::OpenALDevice&)>& work) {
        return [work] {
            work(*loopbackOrExit());
        };
    };
    bool timed = inProcessOfItsOwn(
        onLoopback([&](kovra::OpenALDevice& device) { timeLongDecodeEnded(gsmTrack, device); }));
    timed = inProcessOfItsOwn(onLoopback(
                [&](kovra::OpenALDevice& device) { timeTrackChanges(track, device, kChanges); })) &&
            timed;
    return inProcessOfItsOwn([&] { countEffectsContextErrors(track, kChanges); }) && timed;
}

// ---- What each call costs the caller ----

// Renders the loopback mix on a thread of its own at the pace a sound card takes it, and measures the
// longest run of silent renders since it was last asked (a track that plays sound throughout went
// dry for that long).
class PacedRender {
public:
    static constexpr int kFrames = kRate / 100;

    explicit PacedRender(kovra::OpenALDevice& device)
        : _thread([this, &device] {
              Clock::time_point next = Clock::now();
              int silentRun = 0;
              while (!_stop) {
                  const std::vector<float> samples = device.render(kFrames);
                  const bool silent =
                      std::ranges::all_of(samples, [](float sample) { return std::abs(sample) < 1e-4f; });
                  silentRun = silent ? silentRun + 1 : 0;
                  _longestSilentRun = std::max(_longestSilentRun.load(), silentRun);
                  _frames += kFrames;
                  next += std::chrono::milliseconds(10);
                  std::this_thread::sleep_until(next);
              }
          }) {}
    ~PacedRender() {
        _stop = true;
        _thread.join();
    }
    PacedRender(const PacedRender&) = delete;
    PacedRender& operator=(const PacedRender&) = delete;

    double seconds() const { return static_cast<double>(_frames.load()) / kRate; }
    // Milliseconds of the longest silence since the last call.
    double takeLongestSilenceMs() { return 1000.0 * _longestSilentRun.exchange(0) * kFrames / kRate; }

private:
    std::atomic<bool> _stop{false};
    std::atomic<int64_t> _frames{0};
    std::atomic<int> _longestSilentRun{0};
    std::thread _thread;
};

// Players started at once and played until loaded, on a device rendered at a sound card's pace.
std::vector<std::unique_ptr<kovra::KAStreamingPlayer>> playingPlayers(const std::string& track, int count,
                                                                      kovra::OpenALDevice& device) {
    std::vector<std::unique_ptr<kovra::KAStreamingPlayer>> players;
    for (int player = 0; player < count; ++player) {
        players.push_back(std::make_unique<kovra::KAStreamingPlayer>(track, &device));
        players.back()->play();
    }
    for (const auto& player : players) {
        waitUntilLoaded(*player);
    }
    return players;
}

struct Call {
    const char* name;
    std::function<void(std::unique_ptr<kovra::KAStreamingPlayer>&)> make;
};

// Every call of the player the frame loop makes, in the order a track goes through them, and an
// uncontended lock beside them.
std::vector<Call> playerCalls(const std::string& track, kovra::OpenALDevice& device, std::mutex& lock) {
    return {
        {"new",
         [&](auto& player) {
             player = std::make_unique<kovra::KAStreamingPlayer>(track, &device);
         }},
        {"play",
         [](auto& player) {
             player->play();
         }},
        {"setVolume",
         [](auto& player) {
             player->setVolume(0.5f);
         }},
        {"setCurrentTime",
         [](auto& player) {
             player->setCurrentTime(0.5);
         }},
        {"isPlaying",
         [](auto& player) {
             (void)player->isPlaying();
         }},
        {"currentTime",
         [](auto& player) {
             (void)player->currentTime();
         }},
        {"duration",
         [](auto& player) {
             (void)player->duration();
         }},
        {"isLoading",
         [](auto& player) {
             (void)player->isLoading();
         }},
        {"pause",
         [](auto& player) {
             player->pause();
         }},
        {"stop",
         [](auto& player) {
             player->stop();
         }},
        {"end",
         [](auto& player) {
             player.reset();
         }},
        {"uncontended lock",
         [&lock](auto&) {
             lock.lock();
             lock.unlock();
         }},
    };
}

void printSpread(const char* condition, const char* call, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double share) {
        return ms[std::min(ms.size() - 1, static_cast<size_t>(share * static_cast<double>(ms.size())))];
    };
    std::printf("| %s | %s | %zu | %.4f | %.4f | %.4f |\n", condition, call, ms.size(), at(0.5), at(0.99),
                ms.back());
}

// Rounds of every call on a player of the track: the music thread idle, busy with 20 players, or held
// 200 ms at each round's start by a refill of a 21st player (a slow OpenAL call), each round then
// starting with the next call.
void timeCalls(const char* condition, const std::string& track, const std::string& longTrack, int busy,
               bool held, int rounds) {
    std::unique_ptr<kovra::OpenALDevice> device = loopbackOrExit();
    std::vector<std::unique_ptr<kovra::KAStreamingPlayer>> players = playingPlayers(longTrack, busy, *device);
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
    if (held) {
        players.back()->setRefillHook([&] {
            if (hold.exchange(false)) {
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                holding = false;
            }
        });
    }
    std::unique_ptr<PacedRender> render = busy > 0 ? std::make_unique<PacedRender>(*device) : nullptr;
    std::mutex lock;
    const std::vector<Call> calls = playerCalls(track, *device, lock);
    std::vector<std::vector<double>> ms(calls.size());
    for (int round = 0; round < rounds; ++round) {
        const size_t first = held ? static_cast<size_t>(round) % calls.size() : 0;
        std::unique_ptr<kovra::KAStreamingPlayer> player;
        if (first != 0) {
            calls[0].make(player);
        }
        if (held) {
            hold = true;
            while (!holding) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        for (size_t turn = 0; turn < calls.size(); ++turn) {
            const size_t call = (turn + first) % calls.size();
            if (call != 0 && !player) {
                calls[0].make(player);
            }
            const Clock::time_point start = Clock::now();
            calls[call].make(player);
            ms[call].push_back(millisecondsSince(start));
        }
        while (holding) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    render.reset();
    for (size_t call = 0; call < calls.size(); ++call) {
        printSpread(condition, calls[call].name, ms[call]);
    }
    if (held) {
        players.back()->setRefillHook(nullptr);
    }
}

bool timeEveryCall(const std::string& track, const std::string& longTrack, bool tiny) {
    const int rounds = tiny ? 12 : 240;
    std::printf("\n| music thread | call | calls | p50_ms= | p99_ms= | worst_ms= |\n");
    std::printf("|---|---|---|---|---|---|\n");
    bool timed = inProcessOfItsOwn([&] { timeCalls("idle", track, longTrack, 0, false, rounds); });
    timed =
        inProcessOfItsOwn([&] { timeCalls("busy with 20 players", track, longTrack, 20, false, rounds); }) &&
        timed;
    return inProcessOfItsOwn([&] { timeCalls("held 200 ms", track, longTrack, 21, true, tiny ? 12 : 48); }) &&
           timed;
}

// ---- No long work starves the tracks that play ----

// 20 tracks play on a device rendered at a sound card's pace while four long files start, each set
// to `seekTo` seconds before it is judged (`judgedFirst`: judged and loaded before the tracks start,
// so that what the window holds is their play from there): how far each track fell behind what was
// rendered meanwhile, and how many fell more than 0.1 s behind.
void timeLongWork(const char* work, const std::string& track, const std::string& longTrack, double seekTo,
                  bool judgedFirst, double windowSeconds) {
    std::unique_ptr<kovra::OpenALDevice> device = loopbackOrExit();
    std::vector<std::unique_ptr<kovra::KAStreamingPlayer>> slow;
    for (int file = 0; judgedFirst && file < 4; ++file) {
        slow.push_back(std::make_unique<kovra::KAStreamingPlayer>(longTrack, device.get()));
        slow.back()->setCurrentTime(seekTo);
        waitUntilLoaded(*slow.back());
    }
    std::vector<std::unique_ptr<kovra::KAStreamingPlayer>> players = playingPlayers(track, 20, *device);
    PacedRender render(*device);
    std::vector<double> ahead;
    for (const auto& player : players) {
        ahead.push_back(render.seconds() - player->currentTime());
    }
    for (int file = 0; !judgedFirst && file < 4; ++file) {
        slow.push_back(std::make_unique<kovra::KAStreamingPlayer>(longTrack, device.get()));
        slow.back()->setCurrentTime(seekTo);
    }
    for (const auto& player : slow) {
        player->play();
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(windowSeconds));
    const double rendered = render.seconds();
    int behind = 0;
    double most = 0.0;
    for (size_t player = 0; player < players.size(); ++player) {
        const double lag = rendered - players[player]->currentTime() - ahead[player];
        behind += lag > 0.1 ? 1 : 0;
        most = std::max(most, lag);
    }
    int slowLoaded = 0;
    for (const auto& player : slow) {
        slowLoaded += player->isLoading() ? 0 : 1;
    }
    std::printf("| %s | %.1f | %d | %d | %.1f |\n", work, windowSeconds, slowLoaded, behind, most * 1000.0);
}

// ---- MP3 files back to back ----

// The track's time sampled while `seconds` are rendered: the largest step back that is no loop's
// restart (from its last second to its first).
double mostBackMs(const kovra::KAStreamingPlayer& player, double seconds) {
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    double last = player.currentTime();
    double most = 0.0;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double now = player.currentTime();
        const bool restart = last > player.duration() - 1.0 && now < 1.0;
        most = restart ? most : std::max(most, last - now);
        last = now;
    }
    return most * 1000.0;
}

// The back-to-back MP3 alone, rendered at a sound card's pace: the longest silence while it crosses
// into its long untagged file, then while it crosses its loop's restart (and into that file again),
// and the largest step back of its time.
void timeBackToBack(const std::string& track) {
    std::unique_ptr<kovra::OpenALDevice> device = loopbackOrExit();
    kovra::KAStreamingPlayer player(track, device.get());
    player.setNumberOfLoops(1);
    player.play();
    waitUntilLoaded(player);
    PacedRender render(*device);
    render.takeLongestSilenceMs();
    double back = mostBackMs(player, 5.0);
    const double changeGap = render.takeLongestSilenceMs();
    player.setCurrentTime(player.duration() - 2.0);
    waitUntilLoaded(player);
    render.takeLongestSilenceMs();
    back = std::max(back, mostBackMs(player, 6.0));
    printFigure("change_gap_ms=", changeGap);
    printFigure("loop_gap_ms=", render.takeLongestSilenceMs());
    printFigure("time_back_ms=", back);
}

// ---- Starts and rewinds beside files judged whole ----

double millisecondsUntilLoaded(const kovra::KAStreamingPlayer& player) {
    const Clock::time_point start = Clock::now();
    waitUntilLoaded(player);
    return millisecondsSince(start);
}

// A playing track, then four long untagged MP3s started (each judged by reading every frame header):
// 300 ms later the track rewound, then a new track and a small MP3 started, each timed until it plays.
void timeBesideWholeJudges(const std::string& track, const std::string& longMp3, const std::string& newTrack,
                           const std::string& smallMp3) {
    std::unique_ptr<kovra::OpenALDevice> device = loopbackOrExit();
    kovra::KAStreamingPlayer playing(track, device.get());
    playing.play();
    waitUntilLoaded(playing);
    PacedRender render(*device);
    std::vector<std::unique_ptr<kovra::KAStreamingPlayer>> judged;
    for (int file = 0; file < 4; ++file) {
        judged.push_back(std::make_unique<kovra::KAStreamingPlayer>(longMp3, device.get()));
        judged.back()->play();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    playing.setCurrentTime(0.0);
    printFigure("rewind_loads_ms=", millisecondsUntilLoaded(playing));
    const auto started = [&device](const std::string& path) {
        kovra::KAStreamingPlayer player(path, device.get());
        player.play();
        return millisecondsUntilLoaded(player);
    };
    printFigure("new_track_loads_ms=", started(newTrack));
    printFigure("new_small_mp3_loads_ms=", started(smallMp3));
}

// ---- Threads made, and what track ends at any moment leave ----

// The threads the process makes: one track playing, then 20, for `seconds` each on a device rendered
// at a sound card's pace; then `ends` tracks ended at random moments of their first 50 ms.
void timeThreadsMade(const std::string& track, const std::string& shortTrack, double seconds, int ends) {
    const auto madeSince = [](int before) {
        return g_threadsMade < 0 ? -1 : g_threadsMade - before;
    };
    std::unique_ptr<kovra::OpenALDevice> device = loopbackOrExit();
    PacedRender render(*device);
    for (const int count : {1, 20}) {
        const int before = g_threadsMade;
        {
            std::vector<std::unique_ptr<kovra::KAStreamingPlayer>> players =
                playingPlayers(track, count, *device);
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        }
        const int made = madeSince(before);
        std::printf("| %d playing for %.0f s | %d | %.1f |\n", count, seconds, made, made / seconds);
    }
    const int before = g_threadsMade;
    const Clock::time_point start = Clock::now();
    std::minstd_rand random(87);
    kovra::test::endPlayersAtRandomMoments(shortTrack, *device, ends, random);
    const int made = madeSince(before);
    std::printf("| %d ended in their first 50 ms | %d | %.1f |\n", ends, made,
                made < 0 ? -1.0 : made / (millisecondsSince(start) / 1000.0));
}

// `ends` tracks of the file ended at random moments of their first 50 ms: how long until no thread
// music made is left, and then how long a new track takes to load.
void timeEndsAtAnyMoment(const std::string& kind, const std::string& path, const std::string& nextTrack,
                         int ends) {
    std::unique_ptr<kovra::OpenALDevice> device = loopbackOrExit();
    const int before = threadCount();
    std::minstd_rand random(87);
    kovra::test::endPlayersAtRandomMoments(path, *device, ends, random);
    const Clock::time_point ended = Clock::now();
    const double goneMs = millisecondsUntil(ended, [before] { return threadCount() <= before; });
    kovra::KAStreamingPlayer next(nextTrack, device.get());
    next.play();
    std::printf("| %s | %d | %.1f | %.1f |\n", kind.c_str(), ends, goneMs, millisecondsUntilLoaded(next));
}

} // namespace

int main(int argc, char** argv) {
    kovra::tuneAllocatorForFrames();
    const bool tiny = argc > 1 && std::strcmp(argv[1], "--tiny") == 0;
    std::string pattern = (fs::temp_directory_path() / "kovra-music-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    const fs::path folder = pattern;
    std::vector<Track> tracks;
    if (const char* assets = std::getenv("KOVRA_ASSETS")) {
        for (const char* name : {"title.aifc", "store.aifc"}) {
            const fs::path path = fs::path(assets) / "music" / name;
            if (fs::exists(path)) {
                tracks.push_back({std::string("game ") + name, path.string()});
            }
        }
    }
    const std::vector<int> sizesMb = tiny ? std::vector<int>{1} : std::vector<int>{5, 50, 300};
    for (const int megabytes : sizesMb) {
        const std::uintmax_t bytes = static_cast<std::uintmax_t>(megabytes) * 1000 * 1000;
        const sf_count_t frames = static_cast<sf_count_t>(bytes / (2 * kChannels));
        const std::string stem = (folder / std::to_string(megabytes)).string();
        // Loud noise keeps FLAC near nine tenths of the PCM.
        if (writeSound(stem + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames) &&
            writeSound(stem + ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, frames * 10 / 9) &&
            writeLongMp3(stem + ".mp3", bytes)) {
            for (const char* kind : {".wav", ".flac", ".mp3"}) {
                tracks.push_back({std::to_string(megabytes) + " MB" + kind, stem + kind});
            }
        }
    }
    const std::string warmUp = (folder / "warm-up.wav").string();
    writeSound(warmUp, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate / 10);
    std::printf(
        "| file | MB | s | start_ms= | plays_ms= | seek_ms= | seek_plays_ms= | peak_mb= | held_mb= |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    int status = 0;
    for (const Track& track : tracks) {
        status = timeTrackAlone(track, warmUp) ? status : 1;
    }
    const std::string turnTrack = (folder / "turn.wav").string();
    const int gsmMinutes = tiny ? 1 : 15;
    const std::string gsmTrack = (folder / (std::to_string(gsmMinutes) + "-minute-gsm.wav")).string();
    if (!writeSound(turnTrack, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2 * kRate) ||
        !writeSound(gsmTrack, SF_FORMAT_WAV | SF_FORMAT_GSM610, sf_count_t{gsmMinutes} * 60 * kRate, false,
                    1)) {
        return 1;
    }
    std::printf("\n| device | track | new_ms= | play_ms= | end_ms= |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const bool loopback : {false, true}) {
        status =
            timeTurnsAlone(loopback ? "loopback" : "default", loopback, turnTrack, gsmTrack) ? status : 1;
    }
    const std::string shortTrack = (folder / "short.wav").string();
    status = writeSound(shortTrack, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate / 10) &&
                     timeWhatEndsLeave(shortTrack, gsmTrack)
                 ? status
                 : 1;
    const std::string minuteTrack = (folder / "minute.wav").string();
    status = writeSound(minuteTrack, SF_FORMAT_WAV | SF_FORMAT_PCM_16, sf_count_t{60} * kRate) &&
                     timeEveryCall(turnTrack, minuteTrack, tiny)
                 ? status
                 : 1;
    const int slowMinutes = tiny ? gsmMinutes : 60;
    const std::string slowTrack = (folder / (std::to_string(slowMinutes) + "-minute-gsm.wav")).string();
    const std::string largest = (folder / std::to_string(sizesMb.back())).string();
    const int vorbisMinutes = tiny ? 1 : 10;
    const std::string vorbisTrack = (folder / (std::to_string(vorbisMinutes) + "-minute.ogg")).string();
    const std::string backToBack = (folder / "back-to-back.mp3").string();
    const std::string judgedMp3 = (folder / "judged.mp3").string();
    const std::string smallMp3 = (folder / "small.mp3").string();
    constexpr std::uintmax_t kMb = 1000 * 1000;
    if ((slowMinutes != gsmMinutes && !writeSound(slowTrack, SF_FORMAT_WAV | SF_FORMAT_GSM610,
                                                  sf_count_t{slowMinutes} * 60 * kRate, false, 1)) ||
        !writeSound(vorbisTrack, SF_FORMAT_OGG | SF_FORMAT_VORBIS, sf_count_t{vorbisMinutes} * 60 * kRate,
                    false, 1) ||
        !writeBackToBackMp3(backToBack, (tiny ? 1 : 50) * kMb) ||
        !writeLongMp3(judgedMp3, (tiny ? 5 : 100) * kMb) || !writeLongMp3(smallMp3, kMb)) {
        return 1;
    }
    const double window = tiny ? 1.0 : 10.0;
    struct LongWork {
        std::string name;
        std::string path;
        double seekTo;
        bool judgedFirst = false;
    };
    const LongWork longWork[] = {
        {std::to_string(slowMinutes) + "-minute GSM 6.10 WAV, sought to its middle", slowTrack,
         slowMinutes * 30.0},
        {std::to_string(sizesMb.back()) + " MB FLAC, sought to its middle", largest + ".flac", 900.0},
        {std::to_string(vorbisMinutes) + "-minute Vorbis, sought to its middle", vorbisTrack,
         vorbisMinutes * 30.0},
        {std::to_string(sizesMb.back()) + " MB untagged MP3, sought to its middle", largest + ".mp3", 900.0},
        {"back-to-back MP3 crossing into its untagged file", backToBack, 2.0, true},
    };
    std::printf("\n| long work (four files) | window_s= | long_files_playing= | tracks_behind_over_100_ms= | "
                "most_behind_ms= |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const LongWork& work : longWork) {
        status = inProcessOfItsOwn([&] {
            timeLongWork(work.name.c_str(), minuteTrack, work.path, work.seekTo, work.judgedFirst, window);
        })
                     ? status
                     : 1;
    }
    std::printf("\n| figure | value |\n");
    std::printf("|---|---|\n");
    status = inProcessOfItsOwn([&] { timeBackToBack(backToBack); }) && inProcessOfItsOwn([&] {
                 timeBesideWholeJudges(minuteTrack, judgedMp3, turnTrack, smallMp3);
             })
                 ? status
                 : 1;
    std::printf("\n| shape | threads_made= | per_second= |\n");
    std::printf("|---|---|---|\n");
    status = inProcessOfItsOwn(
                 [&] { timeThreadsMade(minuteTrack, shortTrack, tiny ? 1.0 : 10.0, tiny ? 30 : 300); })
                 ? status
                 : 1;
    const std::pair<const char*, std::string> kinds[] = {
        {"WAV", turnTrack},
        {"GSM 6.10 WAV", gsmTrack},
        {"FLAC", (folder / std::to_string(sizesMb.front())).string() + ".flac"},
        {"Vorbis", vorbisTrack},
        {"untagged MP3", smallMp3},
        {"back-to-back MP3", backToBack},
    };
    std::printf("\n| kind | ends | threads_gone_ms= | next_loads_ms= |\n");
    std::printf("|---|---|---|---|\n");
    for (const auto& kind : kinds) {
        status = inProcessOfItsOwn(
                     [&] { timeEndsAtAnyMoment(kind.first, kind.second, turnTrack, tiny ? 50 : 1000); })
                     ? status
                     : 1;
    }
    fs::remove_all(folder);
    return status;
}
