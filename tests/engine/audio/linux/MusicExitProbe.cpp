// A program that ends music every way a game can at its end, once per child process: players
// playing, being judged or just ended when the device closes, the audio manager ended, a device left
// open; then the child exits. It prints how many children ended otherwise than by exiting with 0,
// and exits with 1 when any did.
//
//   music-exit-probe <runs> <folder to write its tracks in>
#include "engine/audio/linux/KAAudioManager.h"
#include "engine/audio/linux/KAStreamingPlayer.h"
#include "engine/audio/linux/OpenALDevice.h"

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A child ends with objects that only its threads still reach; leaks are the unit tests' concern,
// aborts this program's.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kChildrenAtOnce = 2;

struct Tracks {
    std::string playing; // 2 s of Vorbis
    std::string judged;  // a minute of GSM 6.10, which its decoding job reads whole to judge it
};

bool writeTrack(const std::string& path, int format, int seconds) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    std::vector<short> second(kRate);
    for (int frame = 0; frame < kRate; ++frame) {
        second[static_cast<std::size_t>(frame)] = static_cast<short>((frame * 601) % 16000 - 8000);
    }
    for (int written = 0; written < seconds; ++written) {
        sf_writef_short(file, second.data(), kRate);
    }
    sf_close(file);
    return true;
}

// Runs differ in how long the players play before the end, up to 3 ms.
void pause(int run) {
    std::this_thread::sleep_for(std::chrono::microseconds(500 * (run % 7)));
}

// A device opened as the sound engine opens it: its own context current, for the effects.
std::unique_ptr<kovra::OpenALDevice> openDevice() {
    std::unique_ptr<kovra::OpenALDevice> device = kovra::OpenALDevice::openDefault();
    if (!device) {
        std::_Exit(3);
    }
    device->makeCurrent();
    return device;
}

std::unique_ptr<kovra::KAStreamingPlayer> playing(const std::string& path, kovra::OpenALDevice& device) {
    auto player = std::make_unique<kovra::KAStreamingPlayer>(path, &device);
    player->play();
    return player;
}

// Two players that have played for a while on a device of their own.
struct TwoPlaying {
    std::unique_ptr<kovra::OpenALDevice> device;
    std::unique_ptr<kovra::KAStreamingPlayer> first;
    std::unique_ptr<kovra::KAStreamingPlayer> second;
};

TwoPlaying twoPlaying(const Tracks& tracks, int run) {
    TwoPlaying music{openDevice(), nullptr, nullptr};
    music.first = playing(tracks.playing, *music.device);
    music.second = playing(tracks.playing, *music.device);
    pause(run);
    return music;
}

// Both players end; the device closes at once.
void endThenClose(const Tracks& tracks, int run) {
    TwoPlaying music = twoPlaying(tracks, run);
    music.first.reset();
    music.second.reset();
    music.device.reset();
}

// The device closes under both players: one ends after it, the other never does.
void closeUnderPlayers(const Tracks& tracks, int run) {
    TwoPlaying music = twoPlaying(tracks, run);
    music.device.reset();
    music.first.reset();
    (void)music.second.release();
}

// The process exits with both players playing on a device that stays open.
void exitWhilePlaying(const Tracks& tracks, int run) {
    TwoPlaying music = twoPlaying(tracks, run);
    (void)music.first.release();
    (void)music.second.release();
    (void)music.device.release();
}

// The device closes while a player's file is judged; the player never ends.
void closeWhileJudged(const Tracks& tracks, int run) {
    std::unique_ptr<kovra::OpenALDevice> device = openDevice();
    auto judged = playing(tracks.judged, *device);
    pause(run);
    device.reset();
    (void)judged.release();
}

// The audio manager plays a track and ends, as the game does at its end.
void managerEnds(const Tracks& tracks, int run) {
    kovra::KAAudioManager::sharedManager()->playBackgroundMusic(tracks.playing, true);
    pause(run);
    kovra::KAAudioManager::end();
}

using Scenario = void (*)(const Tracks&, int);
constexpr Scenario kScenarios[] = {endThenClose, closeUnderPlayers, closeWhileJudged, managerEnds,
                                   exitWhilePlaying};

pid_t startChild(const Tracks& tracks, int run) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        kScenarios[static_cast<std::size_t>(run) % std::size(kScenarios)](tracks, run);
        std::exit(0);
    }
    return child;
}

bool endedCleanly(pid_t child) {
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: music-exit-probe <runs> <folder>\n");
        return 2;
    }
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    kovra::OpenALDevice::quietOutputSearch();
    const int runs = std::atoi(argv[1]);
    const std::string folder = argv[2];
    const Tracks tracks{folder + "/playing.ogg", folder + "/judged.wav"};
    if (!writeTrack(tracks.playing, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2) ||
        !writeTrack(tracks.judged, SF_FORMAT_WAV | SF_FORMAT_GSM610, 60)) {
        std::fprintf(stderr, "cannot write the tracks in %s\n", folder.c_str());
        return 2;
    }
    int abnormal = 0;
    std::vector<pid_t> children;
    for (int run = 0; run < runs || !children.empty();) {
        if (run < runs && children.size() < kChildrenAtOnce) {
            children.push_back(startChild(tracks, run++));
            continue;
        }
        abnormal += endedCleanly(children.front()) ? 0 : 1;
        children.erase(children.begin());
    }
    std::printf("%d runs, %d ended abnormally\n", runs, abnormal);
    return abnormal == 0 ? 0 : 1;
}
