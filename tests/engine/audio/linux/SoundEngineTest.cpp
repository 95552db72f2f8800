// Tests for the sound engine and its sound sources, played through OpenAL Soft's loopback device
// and checked on the rendered samples.
#include "engine/audio/linux/KASoundEngine.h"

#include "engine/audio/linux/KASoundSource.h"
#include "engine/core/AutoreleasePool.h"
#include "tests/support/LogCapture.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <set>

namespace kovra {
namespace {

// The tone's sample rate is the same as the rendering rate.
constexpr int kRate = 44100;
constexpr int kTone = 0;          // sound id of the fixture's tone
constexpr int kToneFrames = 4410; // a tenth of a second
constexpr int kBlock = 2048;      // frames rendered per check
// The tone peaks at 0.5 of full scale, so a full channel's RMS is about 0.35, well above this
// threshold.
constexpr double kHeard = 0.05;   // RMS of a channel that plays the tone
constexpr double kSilent = 1e-4;  // RMS of a channel that plays nothing

// The engine is reference counted, so the smart pointer releases it instead of deleting it.
struct ReleaseRef {
    void operator()(Ref* object) const { object->release(); }
};
using EnginePtr = std::unique_ptr<KASoundEngine, ReleaseRef>;

EnginePtr makeEngine() {
    // Each engine made here opens its own loopback device, which the tests render by hand.
    return EnginePtr(new KASoundEngine([] { return OpenALDevice::openLoopback(); }));
}

std::vector<short> sine(int frames, double hertz) {
    std::vector<short> samples(frames);
    for (int index = 0; index < frames; ++index) {
        // 16384 is half of the 16-bit range, which leaves room for two tones to mix without
        // clipping.
        samples[index] = static_cast<short>(16384.0 * std::sin(2.0 * M_PI * hertz * index / kRate));
    }
    return samples;
}

bool loadTone(KASoundEngine& engine, int soundId, int frames = kToneFrames, double hertz = 440.0) {
    const std::vector<short> samples = sine(frames, hertz);
    // The byte count is twice the frame count: a mono 16-bit frame is 2 bytes, so 4410 frames make
    // 8820 bytes.
    return engine.loadBufferFromData(soundId, samples.data(), AL_FORMAT_MONO16,
                                     static_cast<int>(samples.size() * sizeof(short)), kRate);
}

struct Levels {
    double left = 0.0;
    double right = 0.0;
};

// RMS of each channel of interleaved stereo samples.
Levels levels(const std::vector<float>& samples) {
    Levels sums;
    // Even indexes are left and odd ones are right; an unpaired last sample is skipped.
    for (std::size_t index = 0; index + 1 < samples.size(); index += 2) {
        sums.left += samples[index] * samples[index];
        sums.right += samples[index + 1] * samples[index + 1];
    }
    const double frames = static_cast<double>(samples.size() / 2);
    return {std::sqrt(sums.left / frames), std::sqrt(sums.right / frames)};
}

bool isReserved(unsigned int result) {
    // playSound returns either a source name or one of these two codes. Tests treat any other
    // value as a name.
    return result == KA_SOUND_SILENCED || result == KA_SOURCE_UNAVAILABLE;
}

class SoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        _engine = makeEngine();
        ASSERT_TRUE(_engine->functioning());
        ASSERT_TRUE(loadTone(*_engine, kTone));
    }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The block is read by levels as interleaved left and right floats.
    std::vector<float> render(int frames = kBlock) { return _engine->openALContext()->render(frames); }
    // The levels of a block rendered after the mixer has settled on what was changed last.
    Levels settledLevels() {
        // This first block is thrown away, so any gradual change the mixer applies to a new gain
        // or stop has finished before levels are measured.
        render(kBlock);
        return levels(render(kBlock));
    }
    unsigned int play(float pan = 0.0f, float gain = 1.0f, bool loop = false, int group = 0) {
        // The arguments run in this order: sound id, group, pitch (held at 1), pan, gain, loop.
        return _engine->playSound(kTone, group, 1.0f, pan, gain, loop);
    }

    EnginePtr _engine;
};

// ---- What is heard ----

TEST_F(SoundEngineTest, SetUpGivesThirtyTwoSourcesInOneGroupAndAWorkingGainReadBack) {
    // A fresh engine has 32 sources, all in one group 0.
    EXPECT_EQ(_engine->sourceTotal(), 32);
    EXPECT_EQ(_engine->sourceGroupTotal(), 1u);
    EXPECT_TRUE(_engine->enabled());
    EXPECT_FALSE(_engine->mute());
    // 0.7 read back from OpenAL is the float 0.7f, never the double 0.7.
    EXPECT_TRUE(_engine->getGainWorks());
}

TEST_F(SoundEngineTest, PlayedEffectIsHeardAtItsPan) {
    struct Case {
        float pan;
        int louder; // -1 left, 0 both alike, 1 right
    };
    for (const Case& entry : std::vector<Case>{{-1.0f, -1}, {0.0f, 0}, {1.0f, 1}}) {
        SCOPED_TRACE(entry.pan);
        // Looping keeps the tone in the whole block whatever its length.
        ASSERT_FALSE(isReserved(play(entry.pan, 1.0f, true)));
        const Levels heard = levels(render());
        // The stop and the extra render clear the output before the next pan, so one case does not
        // carry into the next.
        _engine->stopAllSounds();
        render();
        EXPECT_GT(std::max(heard.left, heard.right), kHeard);
        if (entry.louder < 0) {
            // The far channel must be under a quarter of the near one, for both hard pans.
            EXPECT_GT(heard.left, 4.0 * heard.right);
        } else if (entry.louder > 0) {
            EXPECT_GT(heard.right, 4.0 * heard.left);
        } else {
            // A centred pan must give levels within 5% of each other.
            EXPECT_NEAR(heard.left / heard.right, 1.0, 0.05);
        }
    }
}

TEST_F(SoundEngineTest, EachWayOfSilencingLeavesTheOutputSilent) {
    struct Case {
        const char* name;
        float gain;
        std::function<void(KASoundEngine&, unsigned int source)> silence;
    };
    const auto nothing = [](KASoundEngine&, unsigned int) {
    };
    const std::vector<Case> cases = {
        {"gain 0", 0.0f, nothing},
        {"stopSound", 1.0f,
         [](KASoundEngine& engine, unsigned int source) {
             engine.stopSound(source);
         }},
        {"pauseSound", 1.0f,
         [](KASoundEngine& engine, unsigned int source) {
             engine.pauseSound(source);
         }},
        {"stopAllSounds", 1.0f,
         [](KASoundEngine& engine, unsigned int) {
             engine.stopAllSounds();
         }},
        {"master gain 0", 1.0f,
         [](KASoundEngine& engine, unsigned int) {
             engine.setMasterGain(0.0f);
         }},
        {"mute", 1.0f,
         [](KASoundEngine& engine, unsigned int) {
             engine.setMute(true);
         }},
        {"disable", 1.0f,
         [](KASoundEngine& engine, unsigned int) {
             engine.setEnabled(false);
         }},
        {"silence the group", 1.0f,
         [](KASoundEngine& engine, unsigned int) {
             engine.setSourceGroupEnabled(0, true);
         }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each case gets a new engine, because mute, disable, master gain and group state would
        // otherwise carry into the next case. Replacing the pointer releases the old engine.
        _engine = makeEngine();
        ASSERT_TRUE(loadTone(*_engine, kTone));
        // Only the "gain 0" case silences the sound at play time; the others play at full gain and
        // silence it afterwards.
        const unsigned int source = play(0.0f, entry.gain, true);
        ASSERT_FALSE(isReserved(source));
        entry.silence(*_engine, source);
        const Levels after = settledLevels();
        EXPECT_LT(after.left, kSilent);
        EXPECT_LT(after.right, kSilent);
    }
}

TEST_F(SoundEngineTest, PausedSoundResumesAndOnlyAPausedOneDoes) {
    const unsigned int source = play(0.0f, 1.0f, true);
    _engine->pauseSound(source);
    EXPECT_LT(settledLevels().left, kSilent);
    // Resuming a paused source brings the tone back.
    _engine->resumeSound(source);
    EXPECT_GT(settledLevels().left, kHeard);

    // After a stop, resumeSound has no effect, so only a paused source restarts.
    _engine->stopSound(source);
    _engine->resumeSound(source);
    EXPECT_LT(settledLevels().left, kSilent);
}

TEST_F(SoundEngineTest, OnlyALoopingEffectKeepsSoundingPastItsLength) {
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        ASSERT_FALSE(isReserved(play(0.0f, 1.0f, loop)));
        // Three tone lengths (13230 frames) take a one-shot sound well past its end before the
        // block is measured.
        render(3 * kToneFrames);
        const Levels later = levels(render());
        EXPECT_EQ(later.left > kHeard, loop);
        _engine->stopAllSounds();
        render();
    }
}

TEST_F(SoundEngineTest, TwoEffectsMix) {
    // Sound id 1 is a 1000 Hz tone, so the two sounds differ in both id and pitch.
    ASSERT_TRUE(loadTone(*_engine, 1, kToneFrames, 1000.0));
    const unsigned int left = _engine->playSound(kTone, 0, 1.0f, -1.0f, 1.0f, true);
    const unsigned int right = _engine->playSound(1, 0, 1.0f, 1.0f, 1.0f, true);
    EXPECT_NE(left, right);
    // Each sound is hard-panned to one side, so sound on both channels shows that the two are
    // mixed.
    const Levels both = levels(render());
    EXPECT_GT(both.left, kHeard);
    EXPECT_GT(both.right, kHeard);
}

// ---- Source choice and play results ----

TEST_F(SoundEngineTest, TheThirtyThirdEffectTakesOverTheOldestSource) {
    std::vector<unsigned int> sources;
    for (int index = 0; index < 33; ++index) {
        // Every play loops, so no source frees itself, and the 33rd play must take one over.
        sources.push_back(play(0.0f, 1.0f, true));
    }
    EXPECT_EQ(std::set<unsigned int>(sources.begin(), sources.begin() + 32).size(), 32u);
    // With all 32 sources busy, the one started first is reused, and the next play takes the
    // second oldest.
    EXPECT_EQ(sources[32], sources[0]);
    EXPECT_EQ(play(), sources[1]);
}

TEST_F(SoundEngineTest, PlayResultsFollowTheEngineBufferAndGroupState) {
    struct Case {
        const char* name;
        std::function<void(KASoundEngine&)> prepare;
        int soundId;
        int group;
        // An expected value of 0 accepts any result that is not a reserved code.
        unsigned int expected; // 0: a source name
    };
    const auto nothing = [](KASoundEngine&) {
    };
    const std::vector<Case> cases = {
        {"loaded sound", nothing, kTone, 0, 0},
        {"unloaded sound id", nothing, 5, 0, KA_SOUND_SILENCED},
        {"negative sound id", nothing, -1, 0, KA_SOUND_SILENCED},
        {"sound id beyond the table", nothing, 500, 0, KA_SOUND_SILENCED},
        {"group that does not exist", nothing, kTone, 1, KA_SOUND_SILENCED},
        {"negative group", nothing, kTone, -1, KA_SOUND_SILENCED},
        {"disabled engine", [](KASoundEngine& engine) { engine.setEnabled(false); }, kTone, 0,
         KA_SOUND_SILENCED},
        {"silenced group", [](KASoundEngine& engine) { engine.setSourceGroupEnabled(0, true); }, kTone, 0,
         KA_SOUND_SILENCED},
        {"muted engine still plays", [](KASoundEngine& engine) { engine.setMute(true); }, kTone, 0, 0},
        {"non-interruptible group, all playing",
         [](KASoundEngine& engine) {
             const int sizes[] = {1};
             engine.defineSourceGroups(sizes, 1);
             engine.setSourceGroupNonInterruptible(0, true);
             // This looping play fills the single source. Because the group is non-interruptible,
             // the play under test cannot take it over.
             engine.playSound(kTone, 0, 1.0f, 0.0f, 1.0f, true);
         },
         kTone, 0, KA_SOURCE_UNAVAILABLE},
        {"interruptible group, all playing",
         [](KASoundEngine& engine) {
             const int sizes[] = {1};
             engine.defineSourceGroups(sizes, 1);
             // Without the non-interruptible flag, the same full group lets the new play take over
             // its only source.
             engine.playSound(kTone, 0, 1.0f, 0.0f, 1.0f, true);
         },
         kTone, 0, 0},
        {"group of no sources",
         [](KASoundEngine& engine) {
             const int sizes[] = {0};
             // A group of no sources can never hand one out.
             engine.defineSourceGroups(sizes, 1);
         },
         kTone, 0, KA_SOURCE_UNAVAILABLE},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EnginePtr engine = makeEngine();
        ASSERT_TRUE(loadTone(*engine, kTone));
        entry.prepare(*engine);
        // The sound does not loop, and only the result code is checked.
        const unsigned int result = engine->playSound(entry.soundId, entry.group, 1.0f, 0.0f, 1.0f, false);
        if (entry.expected == 0) {
            EXPECT_FALSE(isReserved(result)) << std::hex << result;
        } else {
            EXPECT_EQ(result, entry.expected) << std::hex << result;
        }
    }
}

// The odd meaning is kept: "enabled" true silences the group.
TEST_F(SoundEngineTest, SourceGroupEnabledTrueSilencesTheGroupAndFalseLetsItPlay) {
    // Group 0 starts out playing, so its flag reads false.
    EXPECT_FALSE(_engine->sourceGroupEnabled(0));
    const unsigned int playing = play(0.0f, 1.0f, true);
    ASSERT_FALSE(isReserved(playing));

    _engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(_engine->sourceGroupEnabled(0));
    EXPECT_EQ(play(), KA_SOUND_SILENCED);
    EXPECT_LT(settledLevels().left, kSilent);

    _engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(_engine->sourceGroupEnabled(0));
    EXPECT_FALSE(isReserved(play()));
    // Asking about a group that does not exist (7) reads false.
    EXPECT_FALSE(_engine->sourceGroupEnabled(7));
}

TEST_F(SoundEngineTest, GroupsShareOutTheSourcesInOrderAndChooseRoundRobin) {
    const int sizes[] = {2, 3};
    // The 5 sources asked for fit within the 32.
    ASSERT_TRUE(_engine->defineSourceGroups(sizes, 2));
    EXPECT_EQ(_engine->sourceGroupTotal(), 2u);

    std::vector<unsigned int> first;
    std::vector<unsigned int> second;
    for (int index = 0; index < 4; ++index) {
        first.push_back(play(0.0f, 1.0f, false, 0));
        second.push_back(play(0.0f, 1.0f, false, 1));
    }
    // Group 0 alternates between its two sources: the third and fourth plays reuse the first and
    // second.
    EXPECT_EQ(first[2], first[0]);
    EXPECT_EQ(first[3], first[1]);
    EXPECT_NE(first[0], first[1]);
    // Group 1 goes through its three sources before repeating, and none of them belongs to group
    // 0.
    EXPECT_EQ(std::set<unsigned int>(second.begin(), second.begin() + 3).size(), 3u);
    EXPECT_EQ(second[3], second[0]);
    for (unsigned int source : second) {
        EXPECT_EQ(std::count(first.begin(), first.end(), source), 0);
    }
}

TEST_F(SoundEngineTest, GroupDefinitionsThatDoNotFitAreRefused) {
    test::LogCapture capture;
    const int tooMany[] = {30, 3};
    const int negative[] = {4, -1};
    // 30 + 3 = 33 is more than the 32 sources, so the definition is refused. A negative size is
    // refused, and so are null sizes. Each refusal logs one line and leaves the single group in
    // place.
    EXPECT_FALSE(_engine->defineSourceGroups(tooMany, 2));
    EXPECT_FALSE(_engine->defineSourceGroups(negative, 2));
    EXPECT_FALSE(_engine->defineSourceGroups(nullptr, 3));
    EXPECT_EQ(_engine->sourceGroupTotal(), 1u);
    EXPECT_EQ(capture.lines().size(), 3u);

    // A value that is not a number counts as a group of no sources.
    ASSERT_TRUE(_engine->defineSourceGroups(ValueVector{Value(2), Value("three"), Value(3.0)}));
    EXPECT_EQ(_engine->sourceGroupTotal(), 3u);
    // Group 1 is the group of no sources that came from "three".
    EXPECT_EQ(play(0.0f, 1.0f, false, 1), KA_SOURCE_UNAVAILABLE);
    EXPECT_FALSE(isReserved(play(0.0f, 1.0f, false, 2)));
}

TEST_F(SoundEngineTest, ASourceKeptByASoundSourceIsNeverChosenUntilReleased) {
    const int sizes[] = {2};
    ASSERT_TRUE(_engine->defineSourceGroups(sizes, 1));
    // The sound source holds one of the group's two sources, so every play must take the other.
    KASoundSource* kept = _engine->soundSourceForSound(kTone, 0);
    ASSERT_NE(kept, nullptr);
    const unsigned int keptSource = play();
    EXPECT_EQ(play(), keptSource);
    EXPECT_EQ(play(), keptSource);

    // Clearing the pool lets go of the sound source, and both sources are chosen again.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_NE(play(), play());
}

TEST_F(SoundEngineTest, BufferTableGrowsInStepsOfSixteen) {
    struct Case {
        int soundId;
        int total;
    };
    // The table starts with 64 ids and grows to the next multiple of 16 above the id loaded. Id 64
    // gives 80. Id 79 still fits in 80. Id 80 gives 96, and id 130 gives 9·16 = 144.
    EXPECT_EQ(_engine->bufferTotal(), 64);
    for (const Case& entry : std::vector<Case>{{64, 80}, {79, 80}, {80, 96}, {130, 144}}) {
        SCOPED_TRACE(entry.soundId);
        EXPECT_TRUE(loadTone(*_engine, entry.soundId, 16));
        EXPECT_EQ(_engine->bufferTotal(), entry.total);
        EXPECT_FALSE(isReserved(_engine->playSound(entry.soundId, 0, 1.0f, 0.0f, 1.0f, false)));
    }
    test::LogCapture capture;
    // Loading at the limit id itself is refused and logs one line.
    EXPECT_FALSE(loadTone(*_engine, KASoundEngine::kMaxBufferTotal, 16));
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST_F(SoundEngineTest, ReloadingASoundStopsTheSourcesPlayingIt) {
    play(0.0f, 1.0f, true);
    EXPECT_GT(levels(render()).left, kHeard);
    // 100 frames of 16-bit mono are 200 bytes, replacing the old 8820.
    ASSERT_TRUE(loadTone(*_engine, kTone, 100, 880.0));
    // The source that was playing the old data has stopped.
    EXPECT_LT(settledLevels().left, kSilent);
    EXPECT_EQ(_engine->bufferSizeInBytes(kTone), 200);
}

TEST_F(SoundEngineTest, UnloadingLeavesTheIdEmptyButUsable) {
    play(0.0f, 1.0f, true);
    EXPECT_TRUE(_engine->unloadBuffer(kTone));
    EXPECT_LT(settledLevels().left, kSilent);
    EXPECT_FALSE(_engine->validateBufferId(kTone));
    EXPECT_EQ(_engine->bufferSizeInBytes(kTone), -1);
    EXPECT_EQ(play(), KA_SOUND_SILENCED);
    // −1 and 64 lie outside the 64-id table, so both report false.
    EXPECT_FALSE(_engine->unloadBuffer(-1));
    EXPECT_FALSE(_engine->unloadBuffer(64));

    // After unloading, the id takes a new load and plays again.
    ASSERT_TRUE(loadTone(*_engine, kTone));
    EXPECT_FALSE(isReserved(play()));
    // A load with no data and 0 bytes is refused, and the id stays invalid.
    EXPECT_FALSE(_engine->loadBufferFromData(1, nullptr, AL_FORMAT_MONO16, 0, kRate));
    EXPECT_FALSE(_engine->validateBufferId(1));
}

TEST_F(SoundEngineTest, BufferQueriesFollowTheFormat) {
    struct Case {
        int format;
        float seconds;
    };
    const std::vector<unsigned char> bytes(88200);
    // For 88200 bytes at 44100 Hz: 8-bit mono is 1 byte a frame, giving 2 s. 16-bit mono and 8-bit
    // stereo are 2 bytes, giving 1 s. 16-bit stereo is 4 bytes, giving 0.5 s.
    const std::vector<Case> cases = {{AL_FORMAT_MONO8, 2.0f},
                                     {AL_FORMAT_MONO16, 1.0f},
                                     {AL_FORMAT_STEREO8, 1.0f},
                                     {AL_FORMAT_STEREO16, 0.5f}};
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.format);
        // Every case loads into id 3, so each load replaces the one before.
        ASSERT_TRUE(_engine->loadBufferFromData(3, bytes.data(), entry.format, 88200, 44100));
        EXPECT_FLOAT_EQ(_engine->bufferDurationInSeconds(3), entry.seconds);
        EXPECT_EQ(_engine->bufferSizeInBytes(3), 88200);
        EXPECT_EQ(_engine->bufferFrequencyInHertz(3), 44100);
    }
    // An unloaded id (4) and a negative id both read back as −1.
    EXPECT_EQ(_engine->bufferDurationInSeconds(4), -1.0f);
    EXPECT_EQ(_engine->bufferFrequencyInHertz(-1), -1);
}

// ---- Settings ----

TEST_F(SoundEngineTest, MasterGainSurvivesMuteAndUnmute) {
    _engine->setMasterGain(0.5f);
    _engine->setMute(true);
    // Muting leaves the stored master gain unchanged, so unmuting restores it.
    EXPECT_FLOAT_EQ(_engine->masterGain(), 0.5f);
    play(0.0f, 1.0f, true);
    EXPECT_LT(settledLevels().left, kSilent);
    _engine->setMute(false);
    EXPECT_FLOAT_EQ(_engine->masterGain(), 0.5f);
    // The threshold is halved to match the 0.5 master gain.
    EXPECT_GT(settledLevels().left, kHeard * 0.5);

    _engine->setMute(true);
    // A gain set while muted is stored and takes effect on unmute.
    _engine->setMasterGain(0.25f);
    _engine->setMute(false);
    EXPECT_FLOAT_EQ(_engine->masterGain(), 0.25f);
}

TEST_F(SoundEngineTest, ADeviceThatCannotOpenLeavesTheEngineNotFunctioning) {
    // An opener that returns no device leaves the engine without a context. It still starts its
    // 64-id buffer table, but every load and play fails.
    EnginePtr broken(new KASoundEngine([] { return std::unique_ptr<OpenALDevice>(); }));
    EXPECT_FALSE(broken->functioning());
    EXPECT_EQ(broken->openALContext(), nullptr);
    EXPECT_FALSE(loadTone(*broken, kTone));
    EXPECT_EQ(broken->playSound(kTone, 0, 1.0f, 0.0f, 1.0f, false), KA_SOUND_SILENCED);
    EXPECT_EQ(broken->soundSourceForSound(kTone, 0), nullptr);
    EXPECT_EQ(broken->bufferTotal(), 64);
}

TEST_F(SoundEngineTest, ADefaultMadeEngineUsesTheClassOpenerOrTheDefaultDevice) {
    // The opener is set for the whole class. Clearing it right after construction keeps it out of
    // every later test.
    KASoundEngine::setDeviceOpener([] { return OpenALDevice::openLoopback(); });
    EnginePtr injected(new KASoundEngine());
    KASoundEngine::setDeviceOpener({});
    ASSERT_TRUE(injected->functioning());
    EXPECT_TRUE(injected->openALContext()->isLoopback());
    injected.reset();

    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (drivers == nullptr || std::string(drivers) != "null") {
        // The default device is opened only when OpenAL Soft is forced to its null output.
        GTEST_SKIP() << "the default device is only sure to open on OpenAL Soft's null output";
    }
    EnginePtr standard(new KASoundEngine());
    EXPECT_TRUE(standard->functioning());
    EXPECT_FALSE(standard->openALContext()->isLoopback());
    // Only a loopback context can be rendered by hand; a device context gives an empty block.
    EXPECT_TRUE(standard->openALContext()->render(kBlock).empty());
}

// ---- OpenAL contexts ----

TEST_F(SoundEngineTest, AnEngineDestroysOnlyItsOwnContext) {
    EnginePtr other = makeEngine();
    ASSERT_TRUE(loadTone(*other, kTone));
    ASSERT_TRUE(other->openALContext()->isCurrent());

    // Destroying one engine must leave the other engine's context current.
    _engine.reset();
    EXPECT_TRUE(other->openALContext()->isCurrent());
    EXPECT_FALSE(isReserved(other->playSound(kTone, 0, 1.0f, 0.0f, 1.0f, true)));
    EXPECT_GT(levels(other->openALContext()->render(kBlock)).left, kHeard);

    // With no context current (the platform took it away), teardown still finds its own.
    OpenALDevice::clearCurrentContext();
    other.reset();
    EXPECT_FALSE(OpenALDevice::anyContextCurrent());
}

TEST_F(SoundEngineTest, APlayWithoutAContextPostsBadAlContext) {
    std::vector<std::string> posted;
    // The poster receives each notification name the engine sends.
    _engine->setNotificationPoster([&posted](const char* name) { posted.emplace_back(name); });
    KASoundSource* source = _engine->soundSourceForSound(kTone, 0);
    ASSERT_NE(source, nullptr);

    OpenALDevice::clearCurrentContext();
    // The engine's play and the sound source's play each post kKAN_BadAlContext once when no
    // context is current.
    EXPECT_EQ(play(), KA_SOURCE_UNAVAILABLE);
    EXPECT_FALSE(source->play());
    EXPECT_EQ(posted, (std::vector<std::string>{"kKAN_BadAlContext", "kKAN_BadAlContext"}));

    // Once the context is current again, plays succeed and nothing more is posted.
    _engine->openALContext()->makeCurrent();
    EXPECT_FALSE(isReserved(play()));
    EXPECT_EQ(posted.size(), 2u);
}

// ---- Loading files ----

class SoundEngineFileTest : public SoundEngineTest {
protected:
    void SetUp() override {
        SoundEngineTest::SetUp();
        // mkdtemp replaces the X's in the array itself, so the array must be writable.
        char pattern[] = "/tmp/kovra-soundengine-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _folder = pattern;
    }
    void TearDown() override {
        // The folder is removed before the base TearDown clears the pool.
        std::filesystem::remove_all(_folder);
        SoundEngineTest::TearDown();
    }

    std::string writeTone(const std::string& name, int format) {
        const std::string path = (_folder / name).string();
        SF_INFO info{};
        // Each file holds one channel of the 440 Hz tone at the test rate, 4410 frames long, in
        // the container and sample format given.
        info.samplerate = kRate;
        info.channels = 1;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        const std::vector<short> samples = sine(kToneFrames, 440.0);
        sf_writef_short(file, samples.data(), kToneFrames);
        sf_close(file);
        return path;
    }

    std::filesystem::path _folder;
};

TEST_F(SoundEngineFileTest, LoadedFilesPlayAndFailedOnesMarkTheBuffer) {
    ASSERT_TRUE(_engine->loadBuffer(1, writeTone("tone.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16)));
    // 4410 mono 16-bit frames are 8820 bytes.
    EXPECT_EQ(_engine->bufferSizeInBytes(1), 2 * kToneFrames);
    _engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, true);
    EXPECT_GT(levels(render()).left, kHeard);

    // A file that fails marks the buffer failed; only a later load replaces what it held.
    test::LogCapture capture;
    // The failed load logs one line naming the file, and the id that held the loaded tone becomes
    // invalid.
    EXPECT_FALSE(_engine->loadBuffer(1, (_folder / "missing.caf").string()));
    EXPECT_FALSE(_engine->validateBufferId(1));
    EXPECT_EQ(capture.count("missing.caf"), 1);
    EXPECT_EQ(_engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, false), KA_SOUND_SILENCED);
}

TEST_F(SoundEngineFileTest, AsynchronousLoadingLoadsEveryRequestThenPosts) {
    std::promise<std::string> completed;
    // The promise is set on the first notification, and the test waits for that one.
    _engine->setNotificationPoster([&completed](const char* name) { completed.set_value(name); });
    // A WAV file goes into id 2 and an AIFF-C file into id 70. Id 70 grows the table from 64 to
    // 80.
    _engine->loadBuffersAsynchronously({{writeTone("a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16), 2},
                                        {writeTone("b.aifc", SF_FORMAT_AIFF | SF_FORMAT_PCM_16), 70}});
    std::future<std::string> name = completed.get_future();
    // The 30 s limit keeps a load that never finishes from hanging the test.
    ASSERT_EQ(name.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(name.get(), "kKAN_AsynchLoadComplete");
    EXPECT_FLOAT_EQ(_engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(_engine->validateBufferId(2));
    EXPECT_TRUE(_engine->validateBufferId(70));
    EXPECT_EQ(_engine->bufferTotal(), 80);
}

// ---- Sound sources ----

TEST_F(SoundEngineTest, SoundSourceStartsNeutralAndKeepsWhatIsSet) {
    KASoundSource* source = _engine->soundSourceForSound(kTone, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->soundId(), kTone);
    EXPECT_FLOAT_EQ(source->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_FLOAT_EQ(source->pan(), 0.0f);
    EXPECT_FALSE(source->looping());
    // 4410 frames at 44100 Hz are 0.1 s.
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 0.1f);

    source->setPitch(1.5f);
    source->setGain(0.25f);
    source->setPan(-0.5f);
    source->setLooping(true);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.25f);
    EXPECT_FLOAT_EQ(source->pan(), -0.5f);
    EXPECT_TRUE(source->looping());
    EXPECT_EQ(source->lastError(), AL_NO_ERROR);
}

TEST_F(SoundEngineTest, SoundSourcePlaysMutesAndStopsWhenDisabled) {
    KASoundSource* source = _engine->soundSourceForSound(kTone, 0);
    ASSERT_NE(source, nullptr);
    source->setLooping(true);
    ASSERT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GT(levels(render()).left, kHeard);

    source->setGain(0.5f);
    source->setMute(true);
    // Muting a source keeps its stored gain, as with the engine's master gain.
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    EXPECT_LT(settledLevels().left, kSilent);
    source->setMute(false);
    EXPECT_GT(settledLevels().left, kHeard * 0.5);

    // Disabling stops the playing source and refuses plays until it is enabled again.
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());
    source->setEnabled(true);
    EXPECT_TRUE(source->play());
}

TEST_F(SoundEngineTest, ASoundSourceThatOutlivesItsEngineDoesNothing) {
    KASoundSource* source = _engine->soundSourceForSound(kTone, 0);
    ASSERT_NE(source, nullptr);
    // The extra retain keeps the sound source alive after its engine is gone; the release at the
    // end balances it.
    source->retain();
    _engine.reset();
    EXPECT_FALSE(source->play());
    // Without its engine, play fails with AL_INVALID_OPERATION and the duration reads −1.
    EXPECT_EQ(source->lastError(), AL_INVALID_OPERATION);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), -1.0f);
    source->release();
}

} // namespace
} // namespace kovra
