// Test helpers for music and effects: a temporary asset folder, tone files written with libsndfile,
// files read and patched as bytes, and measures of what the loopback device rendered.
#pragma once

#include "engine/audio/linux/KANotificationCenter.h"
#include "engine/audio/linux/KASoundEngine.h"
#include "engine/audio/linux/KAStreamingPlayer.h"
#include "engine/audio/linux/OpenALDevice.h"
#include "engine/platform/FileUtils.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kovra::test {

// Music is AIFC (16-bit little-endian samples, "sowt"), effects are CAF.
inline constexpr int kAifcFormat = SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
inline constexpr int kCafFormat = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
inline constexpr int kRate = 44100;
// The loopback device renders stereo; tests read it back in chunks of kChunk frames of kFrame seconds.
inline constexpr int kChannels = 2;
inline constexpr int kChunk = 4096;
inline constexpr double kFrame = 1.0 / kRate;
// Above this a rendered stretch holds sound; below kSilence it is silent.
inline constexpr float kEnergyFloor = 0.05f;
inline constexpr float kSilence = 1e-4f;

struct Tone {
    double frequency = 440.0;
    float amplitude = 0.5f;
    int frames = kRate;
    int channels = 1;
    int silentFrames = 0; // silence before the tone starts
    int rate = kRate;
};

// Writes the tone, the same in every channel.
inline void writeTone(const std::string& path, int format, const Tone& tone) {
    SF_INFO info{};
    info.samplerate = tone.rate;
    info.channels = tone.channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    std::vector<short> samples(static_cast<size_t>(tone.frames) * tone.channels);
    for (int frame = tone.silentFrames; frame < tone.frames; ++frame) {
        const double phase = 2.0 * std::numbers::pi * tone.frequency * frame / tone.rate;
        const auto value = static_cast<short>(std::lround(32767.0 * tone.amplitude * std::sin(phase)));
        for (int channel = 0; channel < tone.channels; ++channel) {
            samples[static_cast<size_t>(frame) * tone.channels + channel] = value;
        }
    }
    sf_writef_short(file, samples.data(), tone.frames);
    sf_close(file);
}

inline std::vector<unsigned char> readBytes(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), {}};
}

// The ids of this process's threads, as the kernel lists them now.
inline std::set<pid_t> processThreads() {
    std::set<pid_t> threads;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        threads.insert(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
    }
    return threads;
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream output(path, std::ios::binary);
    output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void setLittle32(std::vector<unsigned char>& bytes, std::size_t at, uint32_t value) {
    for (int index = 0; index < 4; ++index) {
        bytes[at + index] = static_cast<unsigned char>(value >> (8 * index));
    }
}

inline void setBig32(std::vector<unsigned char>& bytes, std::size_t at, uint32_t value) {
    for (int index = 0; index < 4; ++index) {
        bytes[at + index] = static_cast<unsigned char>(value >> (24 - 8 * index));
    }
}

// Appends to a WAV an INFO list of an odd size, 97 bytes, whose last byte of size reads as a letter:
// a walk that skipped a pad byte the writer left out would take "IST" and that letter for a name.
inline void appendInfoList(std::vector<unsigned char>& bytes, bool padded) {
    constexpr uint32_t kSize = 97;
    const std::size_t at = bytes.size();
    bytes.resize(at + 8 + kSize + (padded ? 1 : 0), 'a');
    std::memcpy(&bytes[at], "LIST", 4);
    setLittle32(bytes, at + 4, kSize);
    std::memcpy(&bytes[at + 8], "INFO", 4);
    if (padded) {
        bytes.back() = 0;
    }
    setLittle32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
}

// An ID3v1 tag appended after a file: "TAG", then 125 bytes of text.
inline void appendId3v1Tag(std::vector<unsigned char>& bytes) {
    const std::size_t at = bytes.size();
    bytes.resize(at + 128, 'x');
    std::memcpy(&bytes[at], "TAG", 3);
}

// Drops the first frame of an MPEG-1 layer III stream at 44.1 kHz, which holds libsndfile's Xing tag:
// without it the length is estimated from the next frame's bitrate.
inline void dropXingFrame(std::vector<unsigned char>& bytes) {
    constexpr int kKilobitsPerSecond[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    const int padding = (bytes[2] >> 1) & 1;
    const size_t frameSize =
        static_cast<size_t>(144000 * kKilobitsPerSecond[bytes[2] >> 4] / kRate + padding);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(frameSize));
}

// Sets the 36-bit total-sample count of a FLAC stream's STREAMINFO block.
inline void setFlacTotalSamples(std::vector<unsigned char>& bytes, uint64_t total) {
    constexpr std::size_t kStreamInfo = 8; // "fLaC" and the block header
    bytes[kStreamInfo + 13] =
        static_cast<unsigned char>((bytes[kStreamInfo + 13] & 0xF0) | ((total >> 32) & 0x0F));
    for (int index = 0; index < 4; ++index) {
        bytes[kStreamInfo + 14 + index] = static_cast<unsigned char>(total >> (24 - 8 * index));
    }
}

// Root-mean-square of the frames [first, last) of an interleaved render, channels averaged.
inline float rms(const std::vector<float>& samples, int channels, int first, int last) {
    double sum = 0.0;
    for (int frame = first; frame < last; ++frame) {
        double mono = 0.0;
        for (int channel = 0; channel < channels; ++channel) {
            mono += samples[static_cast<size_t>(frame) * channels + channel];
        }
        mono /= channels;
        sum += mono * mono;
    }
    return last > first ? static_cast<float>(std::sqrt(sum / (last - first))) : 0.0f;
}

// The amplitude of one frequency in the whole render (a single-bin Fourier transform).
inline float toneAmplitude(const std::vector<float>& samples, int channels, double frequency) {
    const int frames = static_cast<int>(samples.size()) / channels;
    std::complex<double> bin;
    for (int frame = 0; frame < frames; ++frame) {
        double mono = 0.0;
        for (int channel = 0; channel < channels; ++channel) {
            mono += samples[static_cast<size_t>(frame) * channels + channel];
        }
        bin += mono / channels * std::polar(1.0, -2.0 * std::numbers::pi * frequency * frame / kRate);
    }
    return frames > 0 ? static_cast<float>(2.0 * std::abs(bin) / frames) : 0.0f;
}

// Runs the main thread's queued audio work until the condition holds; false once the patience ran out.
inline bool waitFor(const std::function<bool()>& condition) {
    return waitUntil(condition, [] { KANotificationCenter::getInstance()->dispatchPending(); });
}

// What the process writes to stderr while the object lives (the test's own process: a game never
// moves its stderr).
class StderrCapture {
public:
    StderrCapture() : _file(std::tmpfile()), _saved(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        ::dup2(::fileno(_file), STDERR_FILENO);
    }
    ~StderrCapture() {
        restore();
        std::fclose(_file);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text() {
        restore();
        std::string written;
        std::rewind(_file);
        for (int letter = std::fgetc(_file); letter != EOF; letter = std::fgetc(_file)) {
            written.push_back(static_cast<char>(letter));
        }
        return written;
    }

private:
    void restore() {
        if (_saved >= 0) {
            std::fflush(stderr);
            ::dup2(_saved, STDERR_FILENO);
            ::close(_saved);
            _saved = -1;
        }
    }

    std::FILE* _file;
    int _saved;
};

// Waits until the player's worker has opened its file and filled the queue from its position (or
// found the file unplayable): from then on, play starts at once and renders hear it. False once the
// patience ran out.
inline bool settled(const KAStreamingPlayer* player) {
    return waitFor([player] { return player == nullptr || !player->isLoading(); });
}

// A temporary folder serving as the asset root and the home folder for the life of the object,
// with sound engines opening OpenAL Soft's loopback device meanwhile.
class AudioAssets {
public:
    AudioAssets() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kovra-audio-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        _root = pattern;
        std::filesystem::create_directories(_root / "assets" / "music");
        std::filesystem::create_directories(_root / "assets" / "sfx");
        ::setenv("KOVRA_ASSETS", (_root / "assets").c_str(), 1);
        ::setenv("KOVRA_HOME", (_root / "home").c_str(), 1);
        FileUtils::destroyInstance();
        KASoundEngine::setDeviceOpener([] { return OpenALDevice::openLoopback(); });
    }
    ~AudioAssets() {
        KASoundEngine::setDeviceOpener(nullptr);
        FileUtils::destroyInstance();
        ::unsetenv("KOVRA_ASSETS");
        ::unsetenv("KOVRA_HOME");
        std::filesystem::remove_all(_root);
    }
    AudioAssets(const AudioAssets&) = delete;
    AudioAssets& operator=(const AudioAssets&) = delete;

    // The absolute path of an asset name such as "music/title.aifc".
    std::string path(const std::string& name) const { return (_root / "assets" / name).string(); }

private:
    std::filesystem::path _root;
};

} // namespace kovra::test
