// Tests for the audio facade, heard through the loopback device: volumes, music and effects mixed,
// effect transport, missing files, and the life of the singletons.
#include "engine/audio/SimpleAudioEngine.h"

#include "engine/audio/linux/KAAudioManager.h"
#include "engine/audio/linux/SimpleAudioEngine.h"
#include "engine/platform/InstallManifest.h"
#include "tests/engine/audio/linux/AudioTestSupport.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace KovraAudio {
namespace {

namespace test = kovra::test;

using test::kChannels;
using test::kChunk;
constexpr double kMusicPitch = 440.0;
constexpr double kEffectPitch = 1000.0;
constexpr float kToneFloor = 0.05f;

struct Heard {
    bool music;
    bool effect;
};

class SimpleAudioEngineTest : public ::testing::Test {
protected:
    // Each test starts from a cleared session, and the two tones are written before getInstance.
    // The music is 88200 frames (2 s at kRate) at 440 Hz and the effect is 22050 frames (0.5 s) at
    // 1000 Hz. _assets was built before SetUp ran, so the asset folder and the loopback device
    // opener are already in place.
    void SetUp() override {
        kovra::KAAudioSession::sharedInstance()->reset();
        kovra::KAAudioManager::configure(2);
        test::writeTone(_assets.path("music/title.aifc"), test::kAifcFormat,
                        {.frequency = kMusicPitch, .frames = 2 * test::kRate});
        test::writeTone(_assets.path("sfx/beep.caf"), test::kCafFormat,
                        {.frequency = kEffectPitch, .frames = test::kRate / 2});
        _engine = SimpleAudioEngine::getInstance();
        // A fatal failure here skips the test body, so no test runs with a null _engine.
        ASSERT_NE(_engine, nullptr);
    }
    // Ending the engine before resetting the session lets the next test's getInstance build
    // everything again. That includes any other-audio flag a test set.
    void TearDown() override {
        SimpleAudioEngine::end();
        kovra::KAAudioSession::sharedInstance()->reset();
    }

    // Returns frames * kChannels interleaved floats from the loopback context. It first waits for
    // the music player's worker, so music that was just started is in the render. settled treats a
    // null player as settled, so renders with no music don't wait.
    std::vector<float> render(int frames) {
        kovra::KAAudioManager* manager = kovra::KAAudioManager::sharedManager();
        EXPECT_TRUE(test::settled(manager->backgroundMusic()->audioSourcePlayer()));
        return manager->soundEngine()->openALContext()->render(frames);
    }
    // Which tones the second of two chunks holds (the first lets gain changes fade).
    Heard heard() {
        // The first chunk of 4096 frames (about 93 ms) is thrown away so that fades after a
        // volume, pause or mute change are over before measuring.
        render(kChunk);
        const std::vector<float> samples = render(kChunk);
        return {test::toneAmplitude(samples, kChannels, kMusicPitch) > kToneFloor,
                test::toneAmplitude(samples, kChannels, kEffectPitch) > kToneFloor};
    }
    // Renders 8192 frames but takes the RMS only over frames [4096, 8192). Sound that is fading
    // out in the first chunk therefore does not count.
    bool silent() { return test::rms(render(2 * kChunk), kChannels, kChunk, 2 * kChunk) < test::kSilence; }

    // Declared before _engine, so its constructor (environment variables and device opener) runs
    // first and its destructor runs last.
    test::AudioAssets _assets;
    SimpleAudioEngine* _engine = nullptr;
};

// ---- Volumes ----

TEST_F(SimpleAudioEngineTest, VolumesAreClampedToZeroToOne) {
    // Each pair is the value given and the value read back. Out-of-range values clamp to the
    // nearest bound, and NAN reads back as 1.0. Exact float equality works because every expected
    // value is an exact constant.
    const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {NAN, 1.0f},
                                             {0.5f, 0.5f}, {1.0f, 1.0f},  {0.0f, 0.0f}};
    for (const auto& [given, passed] : cases) {
        SCOPED_TRACE(given);
        _engine->setEffectsVolume(given);
        EXPECT_EQ(_engine->getEffectsVolume(), passed);
        _engine->setBackgroundMusicVolume(given);
        EXPECT_EQ(_engine->getBackgroundMusicVolume(), passed);
    }
}

// Each volume reaches its own sound only.
TEST_F(SimpleAudioEngineTest, MusicAndEffectsMixUnderTheirOwnVolumes) {
    struct Case {
        float music;
        float effects;
        Heard heard;
    };
    const Case cases[] = {{1.0f, 1.0f, {true, true}},
                          {1.0f, 0.0f, {true, false}},
                          {0.0f, 1.0f, {false, true}},
                          {0.0f, 0.0f, {false, false}}};
    // Both sounds loop so they are still going in every case, even though each heard() renders
    // 8192 frames per case.
    _engine->playBackgroundMusic("music/title.aifc", true);
    EXPECT_TRUE(_engine->isBackgroundMusicPlaying());
    _engine->playEffect("sfx/beep.caf", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "music " << c.music << ", effects " << c.effects);
        _engine->setBackgroundMusicVolume(c.music);
        _engine->setEffectsVolume(c.effects);
        // The this-> is required: inside its own initializer, the bare name heard would mean the
        // local Heard being declared, not the member function.
        const Heard heard = this->heard();
        EXPECT_EQ(heard.music, c.heard.music);
        EXPECT_EQ(heard.effect, c.heard.effect);
    }
}

TEST_F(SimpleAudioEngineTest, MutingSilencesEverything) {
    _engine->playBackgroundMusic("music/title.aifc", true);
    _engine->playEffect("sfx/beep.caf", true);
    // Muting goes through the native engine; the next check shows the flag reaches the manager as
    // well.
    kovra::SimpleAudioEngine::sharedEngine()->setMute(true);
    EXPECT_TRUE(kovra::KAAudioManager::sharedManager()->mute());
    EXPECT_TRUE(silent());
    // Both sounds were looped, so after unmuting they are expected to sound again without being
    // replayed.
    kovra::SimpleAudioEngine::sharedEngine()->setMute(false);
    const Heard heard = this->heard();
    EXPECT_TRUE(heard.music && heard.effect);
}

// ---- Effects ----

TEST_F(SimpleAudioEngineTest, EffectsPauseResumeAndStop) {
    struct Step {
        const char* name;
        void (*act)(SimpleAudioEngine*, unsigned int);
        bool heard;
    };
    // The steps run in order on one effect id, so each starts from the state the previous step
    // left. The last step shows that resuming a stopped effect does not bring it back.
    const Step steps[] = {
        {"pause", [](SimpleAudioEngine* e, unsigned int id) { e->pauseEffect(id); }, false},
        {"resume", [](SimpleAudioEngine* e, unsigned int id) { e->resumeEffect(id); }, true},
        {"pause all", [](SimpleAudioEngine* e, unsigned int) { e->pauseAllEffects(); }, false},
        {"resume all", [](SimpleAudioEngine* e, unsigned int) { e->resumeAllEffects(); }, true},
        {"stop", [](SimpleAudioEngine* e, unsigned int id) { e->stopEffect(id); }, false},
        {"resume after stop", [](SimpleAudioEngine* e, unsigned int id) { e->resumeEffect(id); }, false},
    };
    const unsigned int id = _engine->playEffect("sfx/beep.caf", true);
    // The id is checked against both sentinel values before the steps use it.
    ASSERT_NE(id, kovra::KA_SOUND_SILENCED);
    ASSERT_NE(id, kovra::KA_SOURCE_UNAVAILABLE);
    EXPECT_TRUE(heard().effect);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(_engine, id);
        EXPECT_EQ(heard().effect, step.heard);
    }
    // A fresh looped effect followed by stopAllEffects checks the stop-everything path separately
    // from stopping by id.
    _engine->playEffect("sfx/beep.caf", true);
    _engine->stopAllEffects();
    EXPECT_TRUE(silent());
}

TEST_F(SimpleAudioEngineTest, AnEffectPlaysOnceUnlessLooped) {
    // The click lasts 4410 frames (0.1 s) at the default 440 Hz.
    test::writeTone(_assets.path("sfx/click.caf"), test::kCafFormat, {.frames = test::kRate / 10});
    const std::pair<bool, bool> cases[] = {{false, false}, {true, true}};
    for (const auto& [loop, stillHeard] : cases) {
        SCOPED_TRACE(loop);
        _engine->playEffect("sfx/click.caf", loop);
        // Renders 8820 frames (0.2 s), twice the click's length. A one-shot click has therefore
        // ended before silent() measures, while a looped one is still sounding.
        render(test::kRate / 5);
        EXPECT_EQ(!silent(), stillHeard);
        // Stopping after each case keeps the looped click from leaking into a later case.
        _engine->stopAllEffects();
    }
}

// A missing file plays nothing; once it exists, the next play loads it.
TEST_F(SimpleAudioEngineTest, MissingFilesPlayOnceTheyExist) {
    EXPECT_EQ(_engine->playEffect("sfx/late.caf"), kovra::KA_SOUND_SILENCED);
    // A second request for the missing file is also silenced. Together with the plays after the
    // files are written, this shows a missing file is tried again on each request.
    EXPECT_EQ(_engine->playEffect("sfx/late.caf"), kovra::KA_SOUND_SILENCED);
    _engine->playBackgroundMusic("music/late.aifc", true);
    EXPECT_FALSE(_engine->isBackgroundMusicPlaying());
    EXPECT_TRUE(silent());

    test::writeTone(_assets.path("sfx/late.caf"), test::kCafFormat, {.frequency = kEffectPitch});
    test::writeTone(_assets.path("music/late.aifc"), test::kAifcFormat, {.frequency = kMusicPitch});
    const unsigned int id = _engine->playEffect("sfx/late.caf");
    EXPECT_NE(id, kovra::KA_SOUND_SILENCED);
    EXPECT_NE(id, kovra::KA_SOURCE_UNAVAILABLE);
    _engine->playBackgroundMusic("music/late.aifc", true);
    const Heard heard = this->heard();
    EXPECT_TRUE(heard.music && heard.effect);
}

// An effect of the game's own that is there but is no sound (a half-copied install) is named once as a
// broken install however often it is asked for; one from outside the game's files is told each time.
TEST_F(SimpleAudioEngineTest, AnUnusableEffectOfTheGamesOwnIsNamedOnceAsABrokenInstall) {
    // These files exist but hold only four bytes, so they are no playable sound. The second file
    // lies outside the asset root.
    std::ofstream(_assets.path("sfx/cut.caf")) << "caff";
    const std::string outside = testing::TempDir() + "kovra-outside-cut.caf";
    std::ofstream(outside) << "caff";
    test::LogCapture capture;
    // Three rounds for each file: the game's own file is logged once in all (checks below), while
    // the outside file is logged on every request.
    for (int request = 0; request < 3; ++request) {
        EXPECT_EQ(_engine->playEffect("sfx/cut.caf"), kovra::KA_SOUND_SILENCED);
        EXPECT_EQ(_engine->playEffect(outside.c_str()), kovra::KA_SOUND_SILENCED);
    }
    EXPECT_EQ(capture.count("sfx/cut.caf"), 1);
    EXPECT_EQ(capture.count("the install is broken"), 1);
    EXPECT_EQ(capture.count(outside), 3);
    std::filesystem::remove(outside);
}

// An effect of the game's own garbled in its samples still decodes, as noise: the install's list of
// files tells it from the one the install wrote, and it is named once as a broken install, not played.
TEST_F(SimpleAudioEngineTest, AGarbledEffectOfTheGamesOwnIsNamedOnceAndNotPlayed) {
    const std::string path = _assets.path("sfx/beep.caf");
    std::vector<unsigned char> bytes = test::readBytes(path);
    // Needed because the byte flipped below sits 100 bytes before the end.
    ASSERT_GT(bytes.size(), 100u);
    kovra::InstallManifest manifest;
    // The manifest records the intact bytes. The flip afterwards leaves the file decodable but no
    // longer matching its entry.
    manifest.add("sfx/beep.caf", bytes.data(), bytes.size());
    std::ofstream(_assets.path(std::string(kovra::InstallManifest::kFileName)), std::ios::binary)
        << manifest.text();
    bytes[bytes.size() - 100] ^= 0x55;
    test::writeBytes(path, bytes);
    // Drops the FileUtils singleton, so the next use builds a new one after the manifest file
    // exists.
    kovra::FileUtils::destroyInstance();
    test::LogCapture capture;
    for (int request = 0; request < 3; ++request) {
        EXPECT_EQ(_engine->playEffect("sfx/beep.caf"), kovra::KA_SOUND_SILENCED);
    }
    // The message names the absolute path, so it is matched in full once.
    EXPECT_EQ(capture.count(path + " does not match its checksum; the install is broken"), 1);
    EXPECT_EQ(capture.count("sfx/beep.caf"), 1);
}

TEST_F(SimpleAudioEngineTest, UnloadingAnEffectStopsItAndItCanBeLoadedAgain) {
    _engine->preloadEffect("sfx/beep.caf");
    _engine->playEffect("sfx/beep.caf", true);
    // Unloading an effect that is looping must also silence it. The play that follows has to load
    // the file again.
    _engine->unloadEffect("sfx/beep.caf");
    EXPECT_TRUE(silent());
    _engine->playEffect("sfx/beep.caf", true);
    EXPECT_TRUE(heard().effect);
}

// ---- Music ----

TEST_F(SimpleAudioEngineTest, StoppingMusicIgnoresTheReleaseFlag) {
    // Both flag values are expected to behave the same way.
    for (bool releaseData : {true, false}) {
        SCOPED_TRACE(releaseData);
        _engine->playBackgroundMusic("music/title.aifc", true);
        _engine->stopBackgroundMusic(releaseData);
        EXPECT_FALSE(_engine->isBackgroundMusicPlaying());
        EXPECT_TRUE(silent());
        // Resuming after a stop does not restart the music; only rewinding does, as the next two
        // steps check.
        _engine->resumeBackgroundMusic();
        EXPECT_FALSE(_engine->isBackgroundMusicPlaying());
        _engine->rewindBackgroundMusic();
        EXPECT_TRUE(heard().music);
    }
}

TEST_F(SimpleAudioEngineTest, MusicWaitsWhenOtherAudioIsPlaying) {
    // The SetUp engine is ended so that the next getInstance is built while other audio is flagged
    // as playing. TearDown's session reset clears the flag again.
    SimpleAudioEngine::end();
    kovra::KAAudioSession::sharedInstance()->setOtherAudioPlaying(true);
    _engine = SimpleAudioEngine::getInstance();
    EXPECT_FALSE(_engine->willPlayBackgroundMusic());
    _engine->playBackgroundMusic("music/title.aifc", true);
    EXPECT_FALSE(_engine->isBackgroundMusicPlaying());
    // Preloading also produces no sound while other audio plays.
    _engine->preloadBackgroundMusic("music/title.aifc");
    EXPECT_TRUE(silent());
}

// ---- Observer ----

// A test hears what the game asked for by the names it used; the sound itself still plays.
TEST_F(SimpleAudioEngineTest, TheObserverHearsEachRequestUntilRemoved) {
    using Kind = AudioRequest::Kind;
    std::vector<AudioRequest> requests;
    // The lambda keeps a reference to requests. It is cleared at the end of the request sequence,
    // so the final playEffect is not recorded and exactly six requests are expected.
    SimpleAudioEngine::setObserver([&requests](const AudioRequest& request) { requests.push_back(request); });
    _engine->preloadEffect("sfx/beep.caf");
    _engine->playEffect("sfx/beep.caf");
    _engine->playBackgroundMusic("music/title.aifc", true);
    _engine->setEffectsVolume(1.5f);
    _engine->pauseAllEffects();
    _engine->stopBackgroundMusic();
    SimpleAudioEngine::setObserver({});
    _engine->playEffect("sfx/beep.caf");

    struct Expected {
        Kind kind;
        const char* file;
        bool loop;
        float volume;
    };
    // The observer sees the clamped effects volume, 1.0 rather than 1.5. Fields a request kind
    // does not use read as empty, false or 0.
    const Expected expected[] = {
        {Kind::PreloadEffect, "sfx/beep.caf", false, 0.0f}, {Kind::PlayEffect, "sfx/beep.caf", false, 0.0f},
        {Kind::PlayMusic, "music/title.aifc", true, 0.0f},  {Kind::SetEffectsVolume, "", false, 1.0f},
        {Kind::PauseAllEffects, "", false, 0.0f},           {Kind::StopMusic, "", false, 0.0f},
    };
    ASSERT_EQ(requests.size(), std::size(expected));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].kind, expected[i].kind);
        EXPECT_EQ(requests[i].file, expected[i].file);
        EXPECT_EQ(requests[i].loop, expected[i].loop);
        EXPECT_EQ(requests[i].volume, expected[i].volume);
    }
    // The effect played after the observer was removed still sounds, so observing does not replace
    // playback.
    EXPECT_TRUE(heard().effect);
}

// ---- Singletons ----

TEST_F(SimpleAudioEngineTest, EndBuildsEverythingAfresh) {
    // While alive, getInstance returns the same pointer, and so does sharedEngine.
    EXPECT_EQ(SimpleAudioEngine::getInstance(), _engine);
    kovra::SimpleAudioEngine* native = kovra::SimpleAudioEngine::sharedEngine();
    EXPECT_EQ(kovra::SimpleAudioEngine::sharedEngine(), native);
    native->setMute(true);
    _engine->playBackgroundMusic("music/title.aifc", true);

    // After end, the new engine is expected to start unmuted on both the native engine and the
    // manager, with no music playing.
    SimpleAudioEngine::end();
    _engine = SimpleAudioEngine::getInstance();
    ASSERT_NE(_engine, nullptr);
    EXPECT_FALSE(kovra::SimpleAudioEngine::sharedEngine()->mute());
    EXPECT_FALSE(kovra::KAAudioManager::sharedManager()->mute());
    EXPECT_FALSE(_engine->isBackgroundMusicPlaying());
    _engine->playBackgroundMusic("music/title.aifc", true);
    EXPECT_TRUE(heard().music);
}

} // namespace
} // namespace KovraAudio
