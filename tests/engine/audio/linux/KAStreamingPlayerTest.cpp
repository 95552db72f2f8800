// Tests for the streaming music player, heard through OpenAL Soft's loopback device: transport,
// loops, seeking, files it cannot play, files that lie about their length, and its worker thread.
#include "engine/audio/linux/KAStreamingPlayer.h"

#include "engine/audio/linux/KASoundEngine.h"
#include "engine/audio/linux/SoundFile.h"
#include "engine/audio/linux/SoundSource.h"
#include "tests/engine/audio/linux/AudioTestSupport.h"
#include "tests/engine/audio/linux/RandomEnds.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TemporaryFolder.h"

#include <AL/al.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

extern char** environ;

namespace kovra {
namespace {

namespace fs = std::filesystem;

using test::kChannels;
using test::kChunk;
using test::kFrame;

struct DelegateLog : KAStreamingPlayerDelegate {
    void audioPlayerDidFinishPlaying(KAStreamingPlayer*, bool successfully) override {
        finished += successfully ? 1 : 100;
    }
    void audioPlayerBeginInterruption(KAStreamingPlayer*) override { ++began; }
    void audioPlayerEndInterruption(KAStreamingPlayer*) override { ++ended; }

    int finished = 0;
    int began = 0;
    int ended = 0;
};

// What a test does to the reads of a file in memory, counted from 1, and what it sees of them.
struct ReadGate {
    int64_t failFrom = std::numeric_limits<int64_t>::max(); // these reads and all later ones fail
    int64_t holdAt = std::numeric_limits<int64_t>::max();   // this read waits until released
    std::chrono::microseconds eachRead{0};                  // every read takes at least this long

    std::mutex mutex;
    std::condition_variable changed;
    int64_t reads = 0;
    int64_t bytesRead = 0;
    bool holding = false;
    bool released = false;
    bool closed = false; // the file is closed: nothing reads it any more

    void release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool isHolding() {
        const std::lock_guard lock(mutex);
        return holding;
    }
    void holdNextRead() {
        const std::lock_guard lock(mutex);
        holdAt = reads + 1;
    }
    int64_t bytes() {
        const std::lock_guard lock(mutex);
        return bytesRead;
    }
    // Whether the file closes before a deadline that only a hang reaches.
    bool closes() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, test::kPatience, [this] { return closed; });
    }
};

class GatedSource : public SoundSource {
public:
    GatedSource(std::unique_ptr<SoundSource> file, std::shared_ptr<ReadGate> gate)
        : _bytes(std::move(file)), _gate(std::move(gate)) {}
    GatedSource(std::vector<unsigned char> bytes, std::shared_ptr<ReadGate> gate)
        : GatedSource(SoundSource::inMemory(std::move(bytes)), std::move(gate)) {}
    ~GatedSource() override {
        const std::lock_guard lock(_gate->mutex);
        _gate->closed = true;
        _gate->changed.notify_all();
    }
    GatedSource(const GatedSource&) = delete;
    GatedSource& operator=(const GatedSource&) = delete;

    int64_t size() const override { return _bytes->size(); }
    int64_t read(int64_t offset, void* out, int64_t count) const override {
        std::this_thread::sleep_for(_gate->eachRead);
        std::unique_lock lock(_gate->mutex);
        const int64_t read = ++_gate->reads;
        if (read == _gate->holdAt) {
            _gate->holding = true;
            _gate->changed.wait(lock, [this] { return _gate->released; });
            _gate->holding = false;
        }
        const int64_t got = read >= _gate->failFrom ? -1 : _bytes->read(offset, out, count);
        _gate->bytesRead += std::max<int64_t>(got, 0);
        return got;
    }

private:
    std::unique_ptr<SoundSource> _bytes;
    std::shared_ptr<ReadGate> _gate;
};

// The size of an AIFC tone of ours cut to keep its first `frames` (mono, 16-bit): the sound chunk's
// header, offset and block size come before the samples.
size_t aifcSizeKeeping(const std::vector<unsigned char>& bytes, int frames) {
    const size_t sound = std::string(bytes.begin(), bytes.end()).find("SSND");
    EXPECT_NE(sound, std::string::npos);
    return sound + 16 + static_cast<size_t>(frames) * 2;
}

int threadCount() {
    return static_cast<int>(test::processThreads().size());
}

// The thread count once it has held for a second, longer than any thread an earlier player left
// lingers waiting for work; -1 when it never held that long within the patience.
int steadyThreadCount() {
    constexpr auto kHeld = std::chrono::seconds(1);
    int count = threadCount();
    auto since = std::chrono::steady_clock::now();
    const bool held = test::waitUntil([&] {
        const int now = threadCount();
        if (now != count) {
            count = now;
            since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since >= kHeld;
    });
    return held ? count : -1;
}

class KAStreamingPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        _device = OpenALDevice::openLoopback();
        ASSERT_NE(_device, nullptr);
        _device->makeCurrent();
    }

    std::string music(const std::string& name, const test::Tone& tone) {
        const std::string path = _assets.path("music/" + name);
        test::writeTone(path, test::kAifcFormat, tone);
        return path;
    }

    std::vector<float> render(int frames) { return _device->render(frames); }
    // The sound of the next chunk, leaving out its first half, where OpenAL fades a gain change in.
    float nextChunk() { return test::rms(render(kChunk), kChannels, kChunk / 2, kChunk); }

    test::AudioAssets _assets;
    std::unique_ptr<OpenALDevice> _device;
};

// ---- Transport ----

TEST_F(KAStreamingPlayerTest, TransportIsHeard) {
    KAStreamingPlayer player(music("two-seconds.aifc", {.frames = 2 * test::kRate}), _device.get());
    ASSERT_TRUE(test::settled(&player));
    ASSERT_TRUE(player.isOpen());
    struct Step {
        const char* name;
        void (*act)(KAStreamingPlayer&);
        bool heard;
        bool playing;
    };
    const Step steps[] = {
        {"nothing yet", [](KAStreamingPlayer&) {}, false, false},
        {"play", [](KAStreamingPlayer& p) { EXPECT_TRUE(p.play()); }, true, true},
        {"play again", [](KAStreamingPlayer& p) { EXPECT_TRUE(p.play()); }, true, true},
        {"pause", [](KAStreamingPlayer& p) { p.pause(); }, false, false},
        {"play after pause", [](KAStreamingPlayer& p) { p.play(); }, true, true},
        {"stop", [](KAStreamingPlayer& p) { p.stop(); }, false, false},
        {"play after stop", [](KAStreamingPlayer& p) { p.play(); }, true, true},
        {"volume 0", [](KAStreamingPlayer& p) { p.setVolume(0.0f); }, false, true},
        {"volume 1", [](KAStreamingPlayer& p) { p.setVolume(1.0f); }, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(player);
        ASSERT_TRUE(test::settled(&player));
        const float sound = nextChunk();
        if (step.heard) {
            EXPECT_GT(sound, test::kEnergyFloor);
        } else {
            EXPECT_LT(sound, test::kSilence);
        }
        EXPECT_EQ(player.isPlaying(), step.playing);
    }
}

// A track of floating-point samples (full scale 1.0) plays at its own level, as loud as the same
// tone in 16 bits, not as silence.
TEST_F(KAStreamingPlayerTest, FloatingPointTracksAreHeardAtTheirLevel) {
    const std::string path = _assets.path("music/track");
    const auto level = [&] {
        KAStreamingPlayer player(path, _device.get());
        EXPECT_TRUE(test::settled(&player));
        EXPECT_TRUE(player.play());
        return test::toneAmplitude(render(test::kRate / 4), kChannels, 440.0);
    };
    const test::Tone tone{.frames = test::kRate / 2};
    test::writeTone(path, test::kAifcFormat, tone);
    const float sixteenBits = level();
    ASSERT_GT(sixteenBits, test::kEnergyFloor);
    for (const int format : {SF_FORMAT_AIFF | SF_FORMAT_FLOAT, SF_FORMAT_CAF | SF_FORMAT_FLOAT}) {
        SCOPED_TRACE(format);
        SF_INFO info{.samplerate = test::kRate, .channels = 1, .format = format};
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        for (int frame = 0; frame < tone.frames; ++frame) {
            const float sample =
                tone.amplitude * std::sin(2.0f * std::numbers::pi_v<float> *
                                          static_cast<float>(tone.frequency) * frame / test::kRate);
            sf_writef_float(file, &sample, 1);
        }
        sf_close(file);
        EXPECT_NEAR(level(), sixteenBits, 0.01f);
    }
}

TEST_F(KAStreamingPlayerTest, VolumeIsClampedToZeroToOne) {
    KAStreamingPlayer player(music("volume.aifc", {}), _device.get());
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {1.5f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const auto& [given, kept] : cases) {
        SCOPED_TRACE(given);
        player.setVolume(given);
        EXPECT_EQ(player.volume(), kept);
    }
}

// A 0.1 s track: once, twice, or for ever, all within the buffers queued by play.
TEST_F(KAStreamingPlayerTest, LoopsRestartTheTrack) {
    const int length = test::kRate / 10;
    struct Case {
        int64_t loops;
        bool secondPass;
        bool laterPasses;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {-1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        KAStreamingPlayer player(music("short.aifc", {.frames = length}), _device.get());
        player.setNumberOfLoops(c.loops);
        ASSERT_TRUE(test::settled(&player));
        ASSERT_TRUE(player.play());
        const std::vector<float> samples = render(5 * length);
        EXPECT_GT(test::rms(samples, kChannels, 100, length - 100), test::kEnergyFloor);
        const float second = test::rms(samples, kChannels, length + 100, 2 * length - 100);
        const float later = test::rms(samples, kChannels, 2 * length + 100, 5 * length);
        EXPECT_EQ(second > test::kEnergyFloor, c.secondPass) << second;
        EXPECT_EQ(later > test::kEnergyFloor, c.laterPasses) << later;
        EXPECT_EQ(second < test::kSilence, !c.secondPass) << second;
    }
}

// A loop count set after the track was queued to its end still loops it.
TEST_F(KAStreamingPlayerTest, LoopCountAppliesToATrackAlreadyQueued) {
    const int length = test::kRate / 10;
    KAStreamingPlayer player(music("short.aifc", {.frames = length}), _device.get());
    ASSERT_TRUE(player.prepareToPlay());
    ASSERT_TRUE(test::settled(&player));
    player.setNumberOfLoops(-1);
    ASSERT_TRUE(test::settled(&player));
    player.play();
    const std::vector<float> samples = render(3 * length);
    EXPECT_GT(test::rms(samples, kChannels, 2 * length + 100, 3 * length), test::kEnergyFloor);
}

// ---- Position ----

// One second of silence, then one second of tone.
class KAStreamingPlayerSeekTest : public KAStreamingPlayerTest {
protected:
    void SetUp() override {
        KAStreamingPlayerTest::SetUp();
        _player = std::make_unique<KAStreamingPlayer>(
            music("late.aifc", {.frames = 2 * test::kRate, .silentFrames = test::kRate}), _device.get());
        ASSERT_TRUE(test::settled(_player.get()));
        ASSERT_TRUE(_player->isOpen());
    }
    void TearDown() override { _player.reset(); }

    std::unique_ptr<KAStreamingPlayer> _player;
};

TEST_F(KAStreamingPlayerSeekTest, TimeFollowsWhatWasRendered) {
    EXPECT_DOUBLE_EQ(_player->duration(), 2.0);
    EXPECT_DOUBLE_EQ(_player->currentTime(), 0.0);
    _player->play();
    render(test::kRate / 10);
    EXPECT_NEAR(_player->currentTime(), 0.1, kFrame);
}

TEST_F(KAStreamingPlayerSeekTest, SeekingWhilePlayingGoesOnFromThere) {
    _player->play();
    EXPECT_LT(nextChunk(), test::kSilence);
    _player->setCurrentTime(1.5);
    EXPECT_NEAR(_player->currentTime(), 1.5, kFrame);
    ASSERT_TRUE(test::settled(_player.get()));
    EXPECT_GT(nextChunk(), test::kEnergyFloor);
    EXPECT_NEAR(_player->currentTime(), 1.5 + kChunk * kFrame, kFrame);
}

TEST_F(KAStreamingPlayerSeekTest, SeekingWhilePausedWaitsForPlay) {
    _player->play();
    _player->pause();
    _player->setCurrentTime(1.5);
    ASSERT_TRUE(test::settled(_player.get()));
    EXPECT_LT(nextChunk(), test::kSilence);
    EXPECT_FALSE(_player->isPlaying());
    _player->play();
    EXPECT_GT(nextChunk(), test::kEnergyFloor);
}

TEST_F(KAStreamingPlayerSeekTest, SeekTimesOutsideTheTrackAreClamped) {
    const std::pair<double, double> cases[] = {{-3.0, 0.0}, {NAN, 0.0}, {50.0, 2.0}};
    for (const auto& [given, kept] : cases) {
        SCOPED_TRACE(given);
        _player->setCurrentTime(given);
        EXPECT_NEAR(_player->currentTime(), kept, kFrame);
    }
}

TEST_F(KAStreamingPlayerSeekTest, StopKeepsThePosition) {
    _player->setCurrentTime(1.0);
    _player->play();
    ASSERT_TRUE(test::settled(_player.get()));
    render(test::kRate / 5);
    _player->stop();
    EXPECT_NEAR(_player->currentTime(), 1.2, kFrame);
    EXPECT_LT(nextChunk(), test::kSilence);
    EXPECT_NEAR(_player->currentTime(), 1.2, kFrame);
    _player->play();
    ASSERT_TRUE(test::settled(_player.get()));
    render(test::kRate / 10);
    EXPECT_NEAR(_player->currentTime(), 1.3, kFrame);
}

// A position set at any moment of the judge, each read of it held in turn, is where the track plays
// from once judged: the decoding takes it for the judge or flushes to it, under one lock.
TEST_F(KAStreamingPlayerTest, APositionSetWhileTheFileIsJudgedIsWhereItPlays) {
    const std::string path = music("judged.aifc", {.frames = 2 * test::kRate, .silentFrames = test::kRate});
    auto counting = std::make_shared<ReadGate>();
    {
        KAStreamingPlayer whole(std::make_unique<GatedSource>(SoundSource::openFile(path), counting), path,
                                _device.get());
        ASSERT_TRUE(test::settled(&whole));
    }
    for (int64_t held = 1; held <= counting->reads; ++held) {
        SCOPED_TRACE(held);
        auto gate = std::make_shared<ReadGate>();
        gate->holdAt = held;
        KAStreamingPlayer player(std::make_unique<GatedSource>(SoundSource::openFile(path), gate), path,
                                 _device.get());
        ASSERT_TRUE(test::waitFor([&] { return gate->isHolding(); }));
        player.setCurrentTime(1.5);
        gate->release();
        ASSERT_TRUE(test::settled(&player));
        EXPECT_NEAR(player.currentTime(), 1.5, kFrame);
        player.play();
        EXPECT_GT(nextChunk(), test::kEnergyFloor);
    }
}

// A track whose decoding falls behind (a read of its file held) runs dry: until it is fed again its
// time stays where play stopped, at the end of the last buffer played, not where decoding started.
TEST_F(KAStreamingPlayerTest, ATrackThatRunsDryKeepsItsTime) {
    constexpr int kQueued = 4 * 8192; // the frames a full queue holds
    const std::string path = music("starved.aifc", {.frames = 3 * test::kRate});
    auto gate = std::make_shared<ReadGate>();
    KAStreamingPlayer player(std::make_unique<GatedSource>(SoundSource::openFile(path), gate), path,
                             _device.get());
    ASSERT_TRUE(test::settled(&player));
    ASSERT_TRUE(player.play());
    gate->holdNextRead();
    render(kQueued + kChunk);
    ASSERT_TRUE(test::waitFor([&] { return gate->isHolding(); }));
    EXPECT_NEAR(player.currentTime(), kQueued * kFrame, kFrame);
    render(kChunk);
    EXPECT_NEAR(player.currentTime(), kQueued * kFrame, kFrame);
    gate->release();
    ASSERT_TRUE(test::settled(&player));
    render(kChunk);
    EXPECT_GT(player.currentTime(), kQueued * kFrame);
}

// ---- The end of the track ----

TEST_F(KAStreamingPlayerTest, TheDelegateHearsTheEndOnTheMainThread) {
    KAStreamingPlayer player(music("short.aifc", {.frames = test::kRate / 10}), _device.get());
    DelegateLog delegate;
    player.setDelegate(&delegate);
    ASSERT_TRUE(test::settled(&player));
    player.play();
    render(test::kRate / 5);
    EXPECT_TRUE(test::waitFor([&] { return delegate.finished > 0; }));
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.0);
    // A finished track plays again from the start.
    EXPECT_TRUE(player.play());
    ASSERT_TRUE(test::settled(&player));
    EXPECT_GT(nextChunk(), test::kEnergyFloor);
}

// ---- Files it cannot play ----

TEST_F(KAStreamingPlayerTest, AFileThatFailsToOpenLeavesAnEmptyPlayer) {
    const std::string garbage = _assets.path("music/garbage.aifc");
    std::ofstream(garbage) << "FORM this is not a sound file at all";
    const std::string fifo = _assets.path("music/fifo.aifc");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0); // never waited on: nothing writes to it
    const std::string folder = _assets.path("music/folder.aifc");
    fs::create_directory(folder);
    struct Case {
        const char* name;
        std::string path;
        bool withDevice;
        int linesLogged; // naming the file; without a device the sound engine has said it once
        const char* why; // what the line says of the file
    };
    const Case cases[] = {
        {"missing", _assets.path("music/missing.aifc"), true, 1, ": it is missing"},
        {"garbage", garbage, true, 1, ": "},
        {"a FIFO", fifo, true, 1, ": it is not a regular file"},
        {"a folder", folder, true, 1, ": it is a folder"},
        {"three channels", music("surround.aifc", {.channels = 3}), true, 1, ": "},
        {"no device", music("fine.aifc", {}), false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture capture;
        KAStreamingPlayer player(c.path, c.withDevice ? _device.get() : nullptr);
        ASSERT_TRUE(test::settled(&player));
        EXPECT_FALSE(player.isOpen());
        EXPECT_EQ(capture.count(c.path), c.linesLogged);
        EXPECT_EQ(capture.count(c.path + c.why), c.linesLogged);
        EXPECT_FALSE(player.prepareToPlay());
        EXPECT_FALSE(player.play());
        player.setNumberOfLoops(-1);
        player.setVolume(0.5f);
        player.setCurrentTime(1.0);
        player.pause();
        player.stop();
        EXPECT_FALSE(player.isPlaying());
        EXPECT_EQ(player.currentTime(), 0.0);
        EXPECT_EQ(player.duration(), 0.0);
        EXPECT_EQ(player.numberOfLoops(), 0);
        EXPECT_LT(nextChunk(), test::kSilence);
    }
}

// The header promises two seconds; the file holds `kept` frames of them. One that holds none is
// refused, in the one line that also says it is cut.
TEST_F(KAStreamingPlayerTest, LoopsTurnAtTheRealEndOfATruncatedFile) {
    struct Case {
        int kept;
        bool heard;
    };
    const Case cases[] = {{test::kRate / 10, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        const std::string path = music("cut.aifc", {.frames = 2 * test::kRate});
        fs::resize_file(path, aifcSizeKeeping(test::readBytes(path), c.kept));

        test::LogCapture capture;
        KAStreamingPlayer player(path, _device.get());
        ASSERT_TRUE(test::settled(&player));
        EXPECT_EQ(capture.count("truncated"), 1);
        ASSERT_EQ(player.isOpen(), c.heard);
        if (!c.heard) {
            continue;
        }
        player.setNumberOfLoops(-1);
        ASSERT_TRUE(test::settled(&player));
        EXPECT_TRUE(player.play());
        const std::vector<float> samples = render(4 * test::kRate / 10);
        const float late = test::rms(samples, kChannels, 2 * test::kRate / 10, 4 * test::kRate / 10);
        EXPECT_GT(late, test::kEnergyFloor);
        EXPECT_TRUE(player.isPlaying());
    }
}

// ---- Long files ----

// A stereo 16-bit WAV header for `dataBytes` bytes of samples.
std::vector<unsigned char> waveHeader(uint32_t dataBytes) {
    std::vector<unsigned char> header(44, 0);
    std::memcpy(&header[0], "RIFF", 4);
    test::setLittle32(header, 4, 36 + dataBytes);
    std::memcpy(&header[8], "WAVEfmt ", 8);
    test::setLittle32(header, 16, 16);
    test::setLittle32(header, 20, 1 | kChannels << 16); // linear PCM, two channels
    test::setLittle32(header, 24, test::kRate);
    test::setLittle32(header, 28, test::kRate * 4); // bytes a second
    test::setLittle32(header, 32, 4 | 16 << 16);    // bytes a frame, bits a sample
    std::memcpy(&header[36], "data", 4);
    test::setLittle32(header, 40, dataBytes);
    return header;
}

// 600 MiB of samples, past the limit on files read whole, written sparse (silence that takes no
// disk) but for a tone in its last second. The player holds its buffers, not the file: it reads the
// end of the file from there.
TEST_F(KAStreamingPlayerTest, MusicHoldsAFewBuffersWhateverTheFileLength) {
    if (!test::HeapPeak::visible()) {
        GTEST_SKIP() << "only the sanitizer's allocator tells the heap in use";
    }
    constexpr uint32_t kDataBytes = uint32_t{600} << 20;
    const std::string path = _assets.path("music/long.wav");
    const std::string tone = _assets.path("music/tone.wav");
    test::writeTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {.channels = kChannels});
    const std::vector<unsigned char> toneBytes = test::readBytes(tone);
    std::vector<unsigned char> bytes = waveHeader(kDataBytes);
    test::writeBytes(path, bytes);
    fs::resize_file(path, bytes.size() + kDataBytes);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(bytes.size() + kDataBytes - (toneBytes.size() - 44)));
        file.write(reinterpret_cast<const char*>(toneBytes.data() + 44),
                   static_cast<std::streamsize>(toneBytes.size() - 44));
    }

    const test::HeapPeak heap;
    KAStreamingPlayer player(path, _device.get());
    ASSERT_TRUE(test::settled(&player));
    ASSERT_TRUE(player.isOpen());
    EXPECT_DOUBLE_EQ(player.duration(), kDataBytes / 4.0 / test::kRate);
    player.setCurrentTime(player.duration() - 0.5);
    ASSERT_TRUE(test::settled(&player));
    ASSERT_TRUE(player.play());
    EXPECT_GT(nextChunk(), test::kEnergyFloor);
    EXPECT_LT(heap.peakGrowth(), 16 << 20) << "bytes at most at once";
}

// The file loses its end once the player has judged it and queued its first buffers: it plays what
// is left, then says so in one line, its duration now what it held. The file reads slowly and the
// music thread queues slowly what it took, so a job that decoded into buffers already spoken for
// would have read past the cut before it was made.
TEST_F(KAStreamingPlayerTest, AFileCutWhilePlayingPlaysWhatIsLeftAndSaysSo) {
    const std::string path = music("cut-later.aifc", {.frames = 2 * test::kRate});
    auto gate = std::make_shared<ReadGate>();
    gate->eachRead = std::chrono::milliseconds(5);
    KAStreamingPlayer player(std::make_unique<GatedSource>(SoundSource::openFile(path), gate), path,
                             _device.get());
    player.setRefillHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(8)); });
    ASSERT_TRUE(test::settled(&player));
    player.setRefillHook(nullptr);
    fs::resize_file(path, aifcSizeKeeping(test::readBytes(path), test::kRate)); // one second left
    test::LogCapture capture;
    DelegateLog delegate;
    player.setDelegate(&delegate);
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(test::waitFor([&] {
        render(kChunk);
        return delegate.finished > 0;
    }));
    EXPECT_EQ(capture.count("truncated"), 1);
    EXPECT_EQ(capture.count(path), 1);
    EXPECT_DOUBLE_EQ(player.duration(), 1.0);
}

// The file loses its end while it plays, and play goes on from past the cut: the end found is where
// the file now ends, not the position asked for. The MP3 is 28.3 s of `lame -b 128`, cut to half its
// bytes, which hold 623,279 frames as mpg123 counts them.
TEST_F(KAStreamingPlayerTest, AFileCutWhilePlayingAndSoughtPastTheCutTellsWhereItEnds) {
    struct Case {
        const char* name;
        std::function<std::string()> make;
        std::function<size_t(const std::vector<unsigned char>&)> cutSize;
        double seekTo; // of the duration
        int64_t heldFrames;
        const char* said;
    };
    const Case cases[] = {
        {"aifc", [&] { return music("cut-then-sought.aifc", {.frames = 2 * test::kRate}); },
         [](const std::vector<unsigned char>& bytes) { return aifcSizeKeeping(bytes, test::kRate); }, 0.75,
         test::kRate, "it plays the 1.000 s it holds"},
        {"mp3",
         [&] {
             const std::string path = _assets.path("music/cut-then-sought.mp3");
             fs::copy_file(std::string(KOVRA_SOUND_FIXTURES) + "/lame-cbr-128k.mp3", path);
             return path;
         },
         [](const std::vector<unsigned char>& bytes) { return bytes.size() / 2; }, 0.75, 623279,
         "it plays the 14.133 s it holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make();
        KAStreamingPlayer player(path, _device.get());
        ASSERT_TRUE(test::settled(&player));
        ASSERT_TRUE(player.play());
        render(kChunk);
        fs::resize_file(path, c.cutSize(test::readBytes(path)));
        test::LogCapture capture;
        DelegateLog delegate;
        player.setDelegate(&delegate);
        player.setCurrentTime(player.duration() * c.seekTo);
        EXPECT_TRUE(test::waitFor([&] {
            render(kChunk);
            return delegate.finished > 0;
        }));
        EXPECT_EQ(capture.count(c.said), 1);
        EXPECT_DOUBLE_EQ(player.duration(), static_cast<double>(c.heldFrames) / test::kRate);
    }
}

// MP3 files back to back, the second without a tag that counts its frames: its frames are counted when
// the file is judged, so that crossing into it, and again after a loop, reads of it only what plays,
// never the whole file again (every frame header scanned, on a thread that feeds).
TEST_F(KAStreamingPlayerTest, MpegFilesBackToBackAreReadWholeOnlyWhenJudged) {
    const std::string tagged = _assets.path("music/tagged.mp3");
    const std::string untagged = _assets.path("music/untagged.mp3");
    test::writeTone(tagged, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, {.frames = 2 * test::kRate});
    test::writeTone(untagged, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, {.frames = 20 * test::kRate});
    std::vector<unsigned char> bytes = test::readBytes(tagged);
    std::vector<unsigned char> second = test::readBytes(untagged);
    test::dropXingFrame(second);
    bytes.insert(bytes.end(), second.begin(), second.end());
    auto gate = std::make_shared<ReadGate>();
    KAStreamingPlayer player(std::make_unique<GatedSource>(bytes, gate), "back-to-back.mp3", _device.get());
    player.setNumberOfLoops(1);
    ASSERT_TRUE(test::settled(&player));
    ASSERT_TRUE(player.isOpen());
    const auto bytesReadPlaying = [&](double seconds) {
        const int64_t before = gate->bytes();
        for (int rendered = 0; rendered < seconds * test::kRate; rendered += kChunk) {
            render(kChunk);
            EXPECT_TRUE(test::settled(&player));
        }
        return gate->bytes() - before;
    };
    ASSERT_TRUE(player.play());
    EXPECT_LT(bytesReadPlaying(2.5), static_cast<int64_t>(second.size() / 2)) << "into the second file";
    player.setCurrentTime(player.duration() - 0.25);
    ASSERT_TRUE(test::settled(&player));
    EXPECT_LT(bytesReadPlaying(2.5), static_cast<int64_t>(second.size() / 2)) << "into it after the loop";
}

// ---- The worker ----

// Past the buffers that play queued, only the worker can have fed the source.
TEST_F(KAStreamingPlayerTest, TheWorkerKeepsTheQueueFed) {
    KAStreamingPlayer player(music("long.aifc", {.frames = 3 * test::kRate}), _device.get());
    player.play();
    int rendered = 0;
    float last = 0.0f;
    EXPECT_TRUE(test::waitFor([&] {
        last = test::rms(render(1024), kChannels, 0, 1024);
        rendered += 1024;
        return rendered > 2 * test::kRate && last > test::kEnergyFloor;
    }));
    EXPECT_TRUE(player.isPlaying());
}

// Each 10-ms slice of the track holds its own level: frames alternate between plus and minus it.
constexpr int kSlice = test::kRate / 100;
constexpr int kSlices = 300;

short sliceLevel(int slice) {
    return static_cast<short>(2000 + 60 * slice);
}

void writeSlices(const std::string& path) {
    SF_INFO info{.samplerate = test::kRate, .channels = 1, .format = test::kAifcFormat};
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    for (int frame = 0; frame < kSlice * kSlices; ++frame) {
        const short level = sliceLevel(frame / kSlice);
        const short sample = frame % 2 == 0 ? level : static_cast<short>(-level);
        sf_writef_short(file, &sample, 1);
    }
    sf_close(file);
}

// How many frames of each slice a render holds, its sound's level telling the slice, in the order
// heard: a slice heard twice comes back, out of order.
std::vector<int> slicesHeard(const std::vector<float>& samples, std::vector<int>& order) {
    std::vector<int> frames(kSlices, 0);
    // A mono source reaches each of two speakers at the same gain: the first frame, of slice 0, tells it.
    float gain = 0.0f;
    for (size_t index = 0; index < samples.size(); index += kChannels) {
        const float level = std::abs(samples[index]) * 32768.0f;
        if (level < 1000.0f * std::max(gain, 0.1f)) {
            continue;
        }
        gain = gain > 0.0f ? gain : level / sliceLevel(0);
        const int slice = static_cast<int>(std::lround((level / gain - sliceLevel(0)) / 60.0f));
        if (slice < 0 || slice >= kSlices) {
            continue;
        }
        if (order.empty() || order.back() != slice) {
            order.push_back(slice);
        }
        ++frames[static_cast<size_t>(slice)];
    }
    return frames;
}

// Every other time a buffer is queued, the hook renders more than the queue holds: the source runs dry
// at the worst moment, after the played buffers were taken off and before the fresh one is queued.
// The other times it renders two buffers' worth, so that the next refill finds buffers played.
// Every slice is heard once, whole, in order.
TEST_F(KAStreamingPlayerTest, ASourceThatRunsDryDuringARefillLosesAndRepeatsNothing) {
    const std::string path = _assets.path("music/slices.aifc");
    writeSlices(path);
    KAStreamingPlayer player(path, _device.get());
    ASSERT_TRUE(test::settled(&player));
    ASSERT_TRUE(player.isOpen());
    DelegateLog delegate;
    player.setDelegate(&delegate);
    // The test renders a slice at a time, the hook on the music thread in between: neither waits
    // for the music thread while it holds the other up.
    std::mutex rendering;
    std::vector<float> heard;
    const auto hear = [&](int frames) {
        const std::lock_guard lock(rendering);
        const std::vector<float> samples = _device->mix(frames);
        heard.insert(heard.end(), samples.begin(), samples.end());
    };
    int refills = 0;
    player.setRefillHook([&] { hear(++refills % 2 == 0 ? 2 * 8192 : 5 * 8192); });
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(test::waitFor([&] {
        hear(kSlice);
        return delegate.finished > 0;
    }));
    player.setRefillHook(nullptr);
    std::vector<int> order;
    const std::vector<int> frames = slicesHeard(heard, order);
    EXPECT_EQ(frames, std::vector<int>(kSlices, kSlice));
    ASSERT_EQ(order.size(), static_cast<size_t>(kSlices));
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(KAStreamingPlayerTest, ADestroyedPlayersThreadEndsByItself) {
    const std::string path = music("long.aifc", {.frames = 3 * test::kRate});
    const int before = steadyThreadCount();
    ASSERT_GE(before, 0);
    {
        KAStreamingPlayer player(path, _device.get());
        player.play();
        EXPECT_TRUE(test::waitFor([&] { return nextChunk() > test::kEnergyFloor; }));
        EXPECT_GT(threadCount(), before);
    }
    EXPECT_LT(nextChunk(), test::kSilence);
    EXPECT_TRUE(test::waitFor([&] { return threadCount() <= before; }));
}

// A refill hook set back to null never runs again, however much plays after.
TEST_F(KAStreamingPlayerTest, ARefillHookSetBackNeverRunsAgain) {
    KAStreamingPlayer player(music("long.aifc", {.frames = 3 * test::kRate}), _device.get());
    ASSERT_TRUE(test::settled(&player));
    auto refills = std::make_shared<std::atomic<int>>(0);
    player.setRefillHook([refills] { ++*refills; });
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(test::waitFor([&] {
        render(8192);
        return *refills > 0;
    }));
    player.setRefillHook(nullptr);
    const int before = *refills;
    for (int stretch = 0; stretch < 8; ++stretch) {
        render(8192);
        ASSERT_TRUE(test::settled(&player));
    }
    EXPECT_EQ(*refills, before);
}

// The frame loop never waits for a read: a player whose worker is held in its first read is
// destroyed at once, silent; the worker then ends by itself, its reads failing, even with the device
// gone meanwhile.
TEST_F(KAStreamingPlayerTest, DestroyingAPlayerDoesNotWaitForItsWorkersRead) {
    const std::string path = music("held.aifc", {.frames = test::kRate});
    auto gate = std::make_shared<ReadGate>();
    gate->holdAt = 1;
    auto player = std::make_unique<KAStreamingPlayer>(
        std::make_unique<GatedSource>(test::readBytes(path), gate), path, _device.get());
    player->play();
    ASSERT_TRUE(test::waitFor([&] { return gate->isHolding(); }));
    std::future<void> destroyed = std::async(std::launch::async, [&player] { player.reset(); });
    EXPECT_TRUE(test::waitFor(
        [&] { return destroyed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    destroyed.wait();
    EXPECT_TRUE(gate->isHolding());
    _device.reset();
    const int withWorker = threadCount();
    gate->release();
    EXPECT_TRUE(test::waitFor([&] { return threadCount() <= withWorker - 1; }));
}

// A track that ends while its file is read stops reading and decoding at the end of the read it is
// in, and closes its file. Here the read is held in the middle of judging a long GSM 6.10 WAV (600
// MiB of samples, written sparse), which takes a decoder a minute or more to read to its end.
TEST_F(KAStreamingPlayerTest, ATrackThatEndsStopsDecodingAtTheEndOfTheReadItIsIn) {
    constexpr uint32_t kDataBytes = uint32_t{600} << 20;
    const std::string path = _assets.path("music/long-gsm.wav");
    const std::string second = _assets.path("music/second-gsm.wav");
    test::writeTone(second, SF_FORMAT_WAV | SF_FORMAT_GSM610, {});
    std::vector<unsigned char> bytes = test::readBytes(second);
    const size_t data = std::string(bytes.begin(), bytes.end()).find("data");
    ASSERT_NE(data, std::string::npos);
    test::setLittle32(bytes, 4, static_cast<uint32_t>(data + 4 + kDataBytes));
    test::setLittle32(bytes, data + 4, kDataBytes);
    test::writeBytes(path, bytes);
    fs::resize_file(path, data + 8 + kDataBytes);

    auto gate = std::make_shared<ReadGate>();
    gate->holdAt = 400; // well inside the judge's reading of the samples
    auto player = std::make_unique<KAStreamingPlayer>(
        std::make_unique<GatedSource>(SoundSource::openFile(path), gate), path, _device.get());
    player->play();
    ASSERT_TRUE(test::waitFor([&] { return gate->isHolding(); }));
    player.reset();
    const int64_t readsAtTheEnd = gate->reads;
    gate->release();
    EXPECT_TRUE(gate->closes()) << "the file is still read a long while after its track ended";
    EXPECT_EQ(gate->reads, readsAtTheEnd) << "reads of the file after its track ended";
}

// Each track change ends a track whose file is read on one of a few threads shared by every player,
// and whose source is the music thread's: however fast tracks start, seek and stop, a handful of
// threads at most is at work, and none once the last track ended.
TEST_F(KAStreamingPlayerTest, TrackChangesUseAFewThreadsAndLeaveNone) {
    constexpr int kTrackChanges = 1000;
    constexpr int kMostThreads = 6;
    const std::string path = music("short.aifc", {.frames = test::kRate / 2});
    const int before = threadCount();
    int most = 0;
    for (int change = 0; change < kTrackChanges; ++change) {
        KAStreamingPlayer player(path, _device.get());
        player.play();
        player.setCurrentTime(0.25);
        player.stop();
        most = std::max(most, threadCount() - before);
    }
    EXPECT_LE(most, kMostThreads);
    EXPECT_TRUE(test::waitFor([&] { return threadCount() <= before; }));
}

// A file of each kind the engine plays, as its library reads it.
class KAStreamingPlayerKindsTest : public KAStreamingPlayerTest {
protected:
    struct Kind {
        const char* name;
        std::function<std::string(const std::string& name)> make;
    };

    std::vector<Kind> kinds() {
        const auto copied = [this](const char* fixture) {
            return [this, fixture](const std::string& name) {
                const std::string path = _assets.path("music/" + name);
                fs::copy_file(std::string(KOVRA_SOUND_FIXTURES) + "/" + fixture, path);
                return path;
            };
        };
        const auto written = [this](int format, int rate) {
            return [this, format, rate](const std::string& name) {
                const std::string path = _assets.path("music/" + name);
                test::writeTone(path, format, {.frames = 10 * rate, .rate = rate});
                return path;
            };
        };
        return {
            {"vorbis.ogg", copied("oggenc-q4-60s.ogg")},
            // Two links, each under a serial of its own.
            {"vorbis-chain.ogg", copied("vorbis-two-serials-chain.ogg")},
            {"opus.opus", written(SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000)},
            {"lame.mp3", written(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, test::kRate)},
            {"tone.flac", written(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, test::kRate)},
            {"tone.wav", written(SF_FORMAT_WAV | SF_FORMAT_PCM_16, test::kRate)},
            {"tone.aifc", written(test::kAifcFormat, test::kRate)},
            {"gsm.wav", written(SF_FORMAT_WAV | SF_FORMAT_GSM610, test::kRate)},
        };
    }

    // Once the last track has ended no reading or decoding thread is left at work, and a track
    // started then loads at once.
    void expectNothingLeftAtWork(int threadsBefore) {
        EXPECT_TRUE(test::waitFor([&] { return threadCount() <= threadsBefore; }))
            << threadCount() - threadsBefore << " threads still at work after the last end";
        KAStreamingPlayer next(music("afterwards.aifc", {}), _device.get());
        EXPECT_TRUE(test::settled(&next));
        EXPECT_TRUE(next.isOpen());
    }
};

// Players ended at random moments of their first 50 ms, as quick page changes end them, a few at a
// time.
TEST_F(KAStreamingPlayerKindsTest, TracksEndedAsTheyStartLeaveNoThreadAtWork) {
    constexpr int kPlayers = 100;
    std::minstd_rand random(87);
    const int before = threadCount();
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        test::endPlayersAtRandomMoments(kind.make(kind.name), *_device, kPlayers, random);
        expectNothingLeftAtWork(before);
    }
}

// The same, each player ended while one of the reads of its file is held, drawn at random among
// those its opening and first buffers make: whatever library call it was in, the reads and seeks
// that follow fail as that library takes an error, so that none searches on.
TEST_F(KAStreamingPlayerKindsTest, TracksEndedInAnyReadOfTheirOpeningLeaveNoThreadAtWork) {
    constexpr int kPlayers = 50;
    std::minstd_rand random(87);
    const int before = threadCount();
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::vector<unsigned char> bytes = test::readBytes(kind.make(kind.name));
        auto counting = std::make_shared<ReadGate>();
        {
            KAStreamingPlayer whole(std::make_unique<GatedSource>(bytes, counting), kind.name, _device.get());
            ASSERT_TRUE(test::settled(&whole));
            ASSERT_TRUE(whole.isOpen());
        }
        std::uniform_int_distribution<int64_t> heldRead(1, counting->reads);
        for (int player = 0; player < kPlayers; ++player) {
            auto gate = std::make_shared<ReadGate>();
            gate->holdAt = heldRead(random);
            auto ended = std::make_unique<KAStreamingPlayer>(std::make_unique<GatedSource>(bytes, gate),
                                                             kind.name, _device.get());
            ended->play();
            ASSERT_TRUE(test::waitFor([&] { return gate->isHolding(); })) << "read " << gate->holdAt;
            ended.reset();
            gate->release();
            ASSERT_TRUE(gate->closes())
                << "the file is still read after its track ended at read " << gate->holdAt;
        }
        expectNothingLeftAtWork(before);
    }
}

// Four slow files whose judging is held in a read of each (a long library call) beside 20 tracks
// that play: every track is fed again after each stretch rendered, as long as the four are held.
TEST_F(KAStreamingPlayerTest, FilesBeingJudgedNeverStarveTheTracksThatPlay) {
    constexpr int kPlaying = 20;
    constexpr int kSlow = 4;
    const std::string track = music("playing.aifc", {.frames = 10 * test::kRate});
    const std::string slow = _assets.path("music/slow-gsm.wav");
    test::writeTone(slow, SF_FORMAT_WAV | SF_FORMAT_GSM610, {.frames = 10 * test::kRate});
    std::vector<std::unique_ptr<KAStreamingPlayer>> playing;
    for (int player = 0; player < kPlaying; ++player) {
        playing.push_back(std::make_unique<KAStreamingPlayer>(track, _device.get()));
        playing.back()->play();
    }
    const auto fed = [&] {
        return test::waitFor([&] {
            return std::ranges::none_of(playing, [](const auto& player) { return player->isLoading(); });
        });
    };
    ASSERT_TRUE(fed());
    std::vector<std::shared_ptr<ReadGate>> gates;
    std::vector<std::unique_ptr<KAStreamingPlayer>> held;
    for (int player = 0; player < kSlow; ++player) {
        gates.push_back(std::make_shared<ReadGate>());
        gates.back()->holdAt = 100;
        held.push_back(std::make_unique<KAStreamingPlayer>(
            std::make_unique<GatedSource>(SoundSource::openFile(slow), gates.back()), slow, _device.get()));
        held.back()->play();
    }
    ASSERT_TRUE(test::waitFor([&] { return gates[0]->isHolding(); }));
    for (int stretch = 0; stretch < 6; ++stretch) {
        SCOPED_TRACE(stretch);
        EXPECT_GT(test::rms(render(8192), kChannels, 0, 8192), test::kEnergyFloor);
        EXPECT_TRUE(fed());
    }
    held.clear();
    for (const std::shared_ptr<ReadGate>& gate : gates) {
        gate->release();
    }
}

// A seek asked while the track's feeding step waits in line (both feeding threads held, each in a read
// of a track that plays) runs where seeks run: two tracks sought that way, each seek then held in a
// read of its file (a GSM 6.10 WAV, reached by reading), leave a third track fed, as do the same
// seeks asked while no feeding step of theirs waits.
TEST_F(KAStreamingPlayerTest, ASeekNeverHoldsAThreadThatFeeds) {
    const std::string track = music("fed.aifc", {.frames = 10 * test::kRate});
    const std::string gsm = _assets.path("music/sought-gsm.wav");
    test::writeTone(gsm, SF_FORMAT_WAV | SF_FORMAT_GSM610, {.frames = 4 * test::kRate});
    const auto gated = [this](const std::string& path, const std::shared_ptr<ReadGate>& gate) {
        return std::make_unique<KAStreamingPlayer>(
            std::make_unique<GatedSource>(SoundSource::openFile(path), gate), path, _device.get());
    };
    const auto allHolding = [](const std::vector<std::shared_ptr<ReadGate>>& gates) {
        return test::waitFor(
            [&] { return std::ranges::all_of(gates, [](const auto& gate) { return gate->isHolding(); }); });
    };
    struct Case {
        const char* name;
        bool feedingStepsWait;
    };
    const Case cases[] = {{"no feeding step waits", false}, {"feeding steps wait", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<ReadGate>> feedingGates;
        std::vector<std::shared_ptr<ReadGate>> seekGates;
        std::vector<std::unique_ptr<KAStreamingPlayer>> feedingHeld;
        std::vector<std::unique_ptr<KAStreamingPlayer>> sought;
        for (int player = 0; player < 2; ++player) {
            feedingGates.push_back(std::make_shared<ReadGate>());
            feedingHeld.push_back(gated(track, feedingGates.back()));
            seekGates.push_back(std::make_shared<ReadGate>());
            sought.push_back(gated(gsm, seekGates.back()));
        }
        KAStreamingPlayer fed(track, _device.get());
        for (const auto& player :
             {feedingHeld[0].get(), feedingHeld[1].get(), sought[0].get(), sought[1].get(), &fed}) {
            ASSERT_TRUE(test::settled(player));
        }
        for (int player = 0; player < 2; ++player) {
            feedingGates[player]->holdNextRead();
            feedingHeld[player]->play();
        }
        render(2 * 8192);
        ASSERT_TRUE(allHolding(feedingGates));
        fed.play();
        for (const auto& player : sought) {
            if (c.feedingStepsWait) {
                player->play();
            }
        }
        render(2 * 8192); // buffers played: the feeding steps that refill them wait in line
        for (int player = 0; player < 2; ++player) {
            seekGates[player]->holdNextRead();
            sought[player]->setCurrentTime(2.0);
        }
        render(kChunk);
        for (const auto& gate : feedingGates) {
            gate->release();
        }
        ASSERT_TRUE(allHolding(seekGates));
        for (int stretch = 0; stretch < 3; ++stretch) {
            render(8192);
            EXPECT_TRUE(test::waitFor([&] { return !fed.isLoading(); })) << "stretch " << stretch;
        }
        for (const auto& gate : seekGates) {
            gate->release();
        }
    }
}

// An untagged MP3 of more than SoundFile::kReadAtOnceBytes, as many bytes as `bytes`: a second of
// LAME through libsndfile, its Xing frame dropped, the rest repeated.
std::vector<unsigned char> longUntaggedMp3(const std::string& path, size_t bytes) {
    test::writeTone(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, {});
    std::vector<unsigned char> second = test::readBytes(path);
    test::dropXingFrame(second);
    std::vector<unsigned char> repeated;
    while (repeated.size() < bytes) {
        repeated.insert(repeated.end(), second.begin(), second.end());
    }
    return repeated;
}

// Four files whose openings read them whole (long untagged MP3s, each every frame header counted)
// held in a read of that: a track started meanwhile loads, and a playing one rewound plays on.
TEST_F(KAStreamingPlayerTest, StartsAndRewindsNeverWaitForFilesOpenedByReadingThemWhole) {
    const std::vector<unsigned char> mp3 =
        longUntaggedMp3(_assets.path("music/second.mp3"), SoundFile::kReadAtOnceBytes + (1 << 20));
    KAStreamingPlayer playing(music("playing.aifc", {.frames = 3 * test::kRate}), _device.get());
    ASSERT_TRUE(playing.play());
    ASSERT_TRUE(test::settled(&playing));
    render(kChunk);
    std::vector<std::shared_ptr<ReadGate>> gates;
    std::vector<std::unique_ptr<KAStreamingPlayer>> held;
    for (int player = 0; player < 4; ++player) {
        gates.push_back(std::make_shared<ReadGate>());
        gates.back()->holdAt = 30; // past the look at the first bytes, inside the walk of the frames
        held.push_back(std::make_unique<KAStreamingPlayer>(std::make_unique<GatedSource>(mp3, gates.back()),
                                                           "long.mp3", _device.get()));
    }
    ASSERT_TRUE(test::waitFor([&] { return gates[0]->isHolding() && gates[1]->isHolding(); }));
    KAStreamingPlayer started(music("started.aifc", {}), _device.get());
    EXPECT_TRUE(test::settled(&started));
    EXPECT_TRUE(started.isOpen());
    playing.setCurrentTime(0.0);
    EXPECT_TRUE(test::settled(&playing));
    EXPECT_GT(nextChunk(), test::kEnergyFloor);
    held.clear();
    for (const std::shared_ptr<ReadGate>& gate : gates) {
        gate->release();
    }
}

// The frame loop never waits on the music thread: held in a refill of one player (a slow OpenAL
// call), every call of another player and of that one returns, and reads back what it asked.
TEST_F(KAStreamingPlayerTest, CallsNeverWaitOnTheMusicThread) {
    const std::string track = music("long.aifc", {.frames = 3 * test::kRate});
    KAStreamingPlayer holding(track, _device.get());
    ASSERT_TRUE(holding.play());
    ASSERT_TRUE(test::settled(&holding));
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = true;
    bool held = false;
    bool released = false;
    holding.setRefillHook([&] {
        std::unique_lock lock(mutex);
        if (!armed) {
            return;
        }
        armed = false;
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    _device->mix(2 * 8192); // buffers played: the next pass refills
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, test::kPatience, [&] { return held; }));
    }
    std::future<void> calls = std::async(std::launch::async, [&] {
        auto player = std::make_unique<KAStreamingPlayer>(track, _device.get());
        EXPECT_TRUE(player->play());
        EXPECT_TRUE(player->isPlaying());
        player->setVolume(0.5f);
        EXPECT_EQ(player->volume(), 0.5f);
        player->setCurrentTime(1.0);
        EXPECT_EQ(player->currentTime(), 1.0);
        EXPECT_TRUE(player->isLoading());
        EXPECT_EQ(player->duration(), 0.0);
        player->pause();
        EXPECT_FALSE(player->isPlaying());
        player->stop();
        player.reset();
        holding.setVolume(0.25f);
        holding.setCurrentTime(2.0);
        EXPECT_EQ(holding.currentTime(), 2.0);
        holding.pause();
        EXPECT_FALSE(holding.isPlaying());
    });
    const bool returned = calls.wait_for(test::kPatience) == std::future_status::ready;
    {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    calls.wait();
    EXPECT_TRUE(returned) << "a call waited for the music thread";
    EXPECT_TRUE(test::settled(&holding));
    EXPECT_NEAR(holding.currentTime(), 2.0, kFrame);
    holding.setRefillHook(nullptr);
}

// A track that ends leaves nothing on the effects' context, which the sound engine keeps current for
// the whole process: no error, and an effect loaded and played right after each end is heard.
TEST(KAStreamingPlayerEnds, TrackEndsLeaveTheEffectsContextAsItWas) {
    constexpr int kTrackEnds = 1000;
    constexpr int kEffect = 0;
    test::AudioAssets assets;
    const std::string path = assets.path("music/short.aifc");
    test::writeTone(path, test::kAifcFormat, {.frames = test::kRate / 10});
    std::vector<short> effect(1024);
    for (size_t frame = 0; frame < effect.size(); ++frame) {
        effect[frame] = static_cast<short>(frame % 32 < 16 ? 12000 : -12000);
    }
    auto* engine = new KASoundEngine();
    ASSERT_TRUE(engine->functioning());
    OpenALDevice& device = *engine->openALContext();
    int errors = 0;
    int silentEffects = 0;
    for (int end = 0; end < kTrackEnds; ++end) {
        {
            KAStreamingPlayer player(path, &device);
            player.play();
            ASSERT_TRUE(test::settled(&player));
            device.render(256);
        }
        errors += alGetError() != AL_NO_ERROR ? 1 : 0;
        const bool loaded =
            engine->loadBufferFromData(kEffect, effect.data(), AL_FORMAT_MONO16,
                                       static_cast<int>(effect.size() * sizeof(short)), test::kRate);
        const unsigned int played = engine->playSound(kEffect, 0, 1.0f, 0.0f, 1.0f, false);
        const bool heard = test::rms(device.render(256), kChannels, 0, 256) > test::kEnergyFloor;
        silentEffects +=
            loaded && played != KA_SOUND_SILENCED && played != KA_SOURCE_UNAVAILABLE && heard ? 0 : 1;
    }
    errors += alGetError() != AL_NO_ERROR ? 1 : 0;
    EXPECT_EQ(errors, 0) << "track ends that left an error on the effects' context";
    EXPECT_EQ(silentEffects, 0) << "effects that failed right after a track ended";
    engine->release();
}

// The probe's 200 runs take about a minute on two busy cores; a child that hangs holds it for ever.
constexpr std::chrono::seconds kProbePatience = 5 * test::kPatience;

// A program ends music every way the game can at its end, each in a process of its own: players
// playing, being judged or just ended when the device closes, the audio manager ended, and the
// process then exits. None aborts, and none hangs: the probe and its children are a process group
// of their own, ended with the test whatever became of them.
TEST(KAStreamingPlayerEnds, ClosingTheDeviceAndExitingNeverAborts) {
    const test::TemporaryFolder folder("music-exit");
    const std::string output = (folder.path() / "output").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    char program[] = KOVRA_MUSIC_EXIT_PROBE;
    std::string runs = "200";
    std::string tracks = folder.path().string();
    char* arguments[] = {program, runs.data(), tracks.data(), nullptr};
    pid_t probe = 0;
    const int failed = ::posix_spawn(&probe, program, &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(failed, 0);
    int status = 0;
    const bool ended =
        test::waitUntil([&] { return ::waitpid(probe, &status, WNOHANG) == probe; }, kProbePatience);
    ::kill(-probe, SIGKILL);
    if (!ended) {
        ::waitpid(probe, &status, 0);
    }
    ASSERT_TRUE(ended) << "the probe did not end within " << kProbePatience.count() << " s";
    const std::vector<unsigned char> said = test::readBytes(output);
    EXPECT_EQ(std::string(said.begin(), said.end()), "200 runs, 0 ended abnormally\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A file that stops reading at any point while the worker opens and judges it (a copy tool rewriting
// it in place, a read error) leaves an empty player and one line naming it, or plays what was read.
// The cut files are measured by decoding them, after which a fresh decoder is opened.
TEST_F(KAStreamingPlayerTest, AFileThatStopsReadingWhileItOpensLeavesAnEmptyPlayer) {
    const std::string aifc = music("cut.aifc", {.frames = 2 * test::kRate});
    std::vector<unsigned char> cutAifc = test::readBytes(aifc);
    cutAifc.resize(aifcSizeKeeping(cutAifc, test::kRate / 10));
    std::vector<unsigned char> cutOgg =
        test::readBytes(std::string(KOVRA_SOUND_FIXTURES) + "/oggenc-chain.ogg");
    cutOgg.resize(cutOgg.size() * 6 / 10);
    const std::pair<const char*, std::vector<unsigned char>> files[] = {{"cut.aifc", cutAifc},
                                                                        {"cut.ogg", cutOgg}};
    for (const auto& [name, bytes] : files) {
        auto counting = std::make_shared<ReadGate>();
        {
            KAStreamingPlayer whole(std::make_unique<GatedSource>(bytes, counting), name, _device.get());
            ASSERT_TRUE(test::settled(&whole));
            ASSERT_TRUE(whole.isOpen()) << name;
        }
        for (int64_t failFrom = 1; failFrom <= counting->reads; ++failFrom) {
            SCOPED_TRACE(testing::Message() << name << " failing from read " << failFrom);
            auto gate = std::make_shared<ReadGate>();
            gate->failFrom = failFrom;
            test::LogCapture capture;
            KAStreamingPlayer player(std::make_unique<GatedSource>(bytes, gate), name, _device.get());
            ASSERT_TRUE(test::settled(&player));
            if (!player.isOpen()) {
                EXPECT_EQ(capture.count(name), 1);
                EXPECT_EQ(player.duration(), 0.0);
            }
        }
    }
}

// ---- Interruptions ----

TEST_F(KAStreamingPlayerTest, AnInterruptionPausesAPlayingPlayer) {
    KAStreamingPlayer playing(music("a.aifc", {.frames = 2 * test::kRate}), _device.get());
    KAStreamingPlayer idle(music("b.aifc", {}), _device.get());
    DelegateLog playingLog;
    DelegateLog idleLog;
    playing.setDelegate(&playingLog);
    idle.setDelegate(&idleLog);
    playing.play();

    KAAudioSession::sharedInstance()->beginInterruption();
    EXPECT_FALSE(playing.isPlaying());
    EXPECT_LT(nextChunk(), test::kSilence);
    KAAudioSession::sharedInstance()->endInterruption();
    EXPECT_LT(nextChunk(), test::kSilence); // the delegate decides whether it plays again

    EXPECT_EQ(playingLog.began, 1);
    EXPECT_EQ(playingLog.ended, 1);
    EXPECT_EQ(idleLog.began + idleLog.ended, 0);
}

} // namespace
} // namespace kovra
