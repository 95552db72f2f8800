// Tests for the audio manager, heard through the loopback device: modes, background music,
// interruptions, a lost OpenAL context, the application's life and the manager's own life.
#include "engine/audio/linux/KAAudioManager.h"

#include "engine/audio/linux/KASoundEngine.h"
#include "tests/engine/audio/linux/AudioTestSupport.h"

#include <cstdlib>

namespace kovra {
namespace {

using test::kChannels;
using test::kChunk;
using test::kFrame;
// Each test starts from a fresh shared manager: SetUp resets the shared session, writes two
// two-second AIFC tones, configures mode 2 and takes the manager, and TearDown ends it and resets
// the session again. The tests drive the manager through its public calls and drive the session
// through its simulated hooks for other audio, interruptions and failed activations. They check
// both the reported state and what the loopback context really renders, through heard() and
// musicTime(). Posts on the notification center stand in for the application's life events.
// Channel 0 is the background music, and the channel array has two entries.
const std::string kTitle = "music/title.aifc";
const std::string kStore = "music/store.aifc";

// Holds the asset directory, the shared session and the manager made for the current test, plus
// helpers that render, measure and read the music's position.
class KAAudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first, so the manager made below does not inherit category, other-audio
        // or failure settings from an earlier test.
        _session->reset();
        music(kTitle);
        music(kStore);
        // configure must come before sharedManager, because the manager takes its mode when it is
        // made; TheSharedManagerIsMadeOnceUntilEnd shows configure(0) giving a new manager mode 0.
        KAAudioManager::configure(2);
        _manager = KAAudioManager::sharedManager();
        // ASSERT stops the test here if the engine did not open, so no test runs against a dead
        // engine.
        ASSERT_TRUE(_manager->soundEngine()->functioning());
    }
    void TearDown() override {
        // end lets the next SetUp make a new manager, and a new manager posts
        // kKAN_AudioManagerInitialised.
        KAAudioManager::end();
        _session->reset();
    }

    // By default the tone is 2 * kRate frames, which is two seconds and outlasts every render in
    // these tests.
    void music(const std::string& name, const test::Tone& tone = {.frames = 2 * test::kRate}) {
        test::writeTone(_assets.path(name), test::kAifcFormat, tone);
    }
    // The player must have settled before rendering, so the frames reflect the last command and
    // not one still in flight.
    std::vector<float> render(int frames) {
        EXPECT_TRUE(test::settled(_manager->backgroundMusic()->audioSourcePlayer()));
        return _manager->soundEngine()->openALContext()->render(frames);
    }
    // Whether the next chunk holds sound, leaving out the first half, where gain changes fade.
    bool heard() {
        // Only frames kChunk/2 to kChunk count; for example, with kChunk at 1024 the RMS covers
        // frames 512 to 1023.
        const float sound = test::rms(render(kChunk), kChannels, kChunk / 2, kChunk);
        // A value between kSilence and kEnergyFloor fails the test, so a half-faded or very quiet
        // result cannot pass as either sound or silence.
        EXPECT_TRUE(sound > test::kEnergyFloor || sound < test::kSilence)
            << "neither sound nor silence: " << sound;
        return sound > test::kEnergyFloor;
    }
    // Gives the position in seconds, and the tests compare it within one frame (kFrame).
    double musicTime() const {
        EXPECT_TRUE(test::settled(_manager->backgroundMusic()->audioSourcePlayer()));
        return _manager->backgroundMusic()->audioSourcePlayer()->currentTime();
    }

    test::AudioAssets _assets;
    // The session is a process-wide instance that the manager also uses, so settings made here
    // reach the manager.
    KAAudioSession* _session = KAAudioSession::sharedInstance();
    KAAudioManager* _manager = nullptr;
};

// ---- Modes ----

TEST_F(KAAudioManagerTest, ModesChooseTheCategoryAndWhetherMusicPlays) {
    // Each case gives a mode and whether other audio plays, and expects a category and whether the
    // manager will play music.
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    };
    // Modes 2 and 7 give way to other audio (Ambient, no music), modes 1, 3 and 4 take over
    // anyway, and mode 0 never plays music.
    const Case cases[] = {
        {0, false, AVAudioSessionCategoryAmbient, false},
        {1, true, AVAudioSessionCategorySoloAmbient, true},
        {2, false, AVAudioSessionCategorySoloAmbient, true},
        {2, true, AVAudioSessionCategoryAmbient, false},
        {3, true, AVAudioSessionCategoryPlayback, true},
        {4, true, AVAudioSessionCategoryPlayAndRecord, true},
        {7, false, AVAudioSessionCategorySoloAmbient, true},
        {7, true, AVAudioSessionCategoryAmbient, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.otherAudio ? " with other audio" : ""));
        // setMode reads the other-audio flag when it chooses the category, so the flag is set
        // first.
        _session->setOtherAudioPlaying(c.otherAudio);
        _manager->setMode(c.mode);
        EXPECT_EQ(_manager->mode(), c.mode);
        EXPECT_EQ(_manager->audioSessionCategory(), c.category);
        // Both the manager's record and the session's applied category are checked, so the two
        // must agree.
        EXPECT_EQ(_session->category(), c.category);
        EXPECT_EQ(_manager->willPlayBackgroundMusic(), c.music);
    }
}

// Music always loads; it plays only when the mode allows it and the manager is not muted.
TEST_F(KAAudioManagerTest, BackgroundMusicPlaysOnlyWhenAllowed) {
    struct Case {
        const char* name;
        int mode;
        bool otherAudio;
        bool mute;
        bool plays;
    };
    const Case cases[] = {
        {"mode 2, quiet system", 2, false, false, true},
        {"mode 2, other audio", 2, true, false, false},
        {"mode 0", 0, false, false, false},
        {"muted", 1, false, true, false},
    };
    // Each case loads kTitle with looping whatever happens; only the outcome of playing changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _session->setOtherAudioPlaying(c.otherAudio);
        _manager->setMode(c.mode);
        _manager->setMute(c.mute);
        _manager->playBackgroundMusic(kTitle, true);
        // The state reads 1 even when playback is refused, so loading and playing are judged
        // separately.
        EXPECT_EQ(_manager->backgroundMusic()->state(), 1);
        EXPECT_EQ(_manager->backgroundMusic()->audioSourceFilePath(), kTitle);
        EXPECT_EQ(_manager->isBackgroundMusicPlaying(), c.plays);
        EXPECT_EQ(heard(), c.plays);
        // Stopping and unmuting leave the next case without music and unmuted; mode and other
        // audio are set again at the top of each case.
        _manager->stopBackgroundMusic();
        _manager->setMute(false);
    }
}

TEST_F(KAAudioManagerTest, TheLoopFlagSetsTheLoopCount) {
    // true maps to a loop count of -1 and false to 0, and both the source and its streaming player
    // must carry the count.
    const std::pair<bool, int64_t> cases[] = {{true, -1}, {false, 0}};
    for (const auto& [loop, count] : cases) {
        SCOPED_TRACE(loop);
        _manager->playBackgroundMusic(kTitle, loop);
        EXPECT_EQ(_manager->backgroundMusic()->numberOfLoops(), count);
        EXPECT_EQ(_manager->backgroundMusic()->audioSourcePlayer()->numberOfLoops(), count);
    }
}

TEST_F(KAAudioManagerTest, PlayingTheLoadedFileRestartsItAndAnotherReplacesThePlayer) {
    _manager->playBackgroundMusic(kTitle, false);
    // kRate / 5 frames is 0.2 s of playback.
    render(test::kRate / 5);
    KAStreamingPlayer* player = _manager->backgroundMusic()->audioSourcePlayer();
    EXPECT_NEAR(musicTime(), 0.2, kFrame);

    _manager->playBackgroundMusic(kTitle, false);
    // Playing the loaded file again keeps the same player and only seeks it back to 0.
    EXPECT_EQ(_manager->backgroundMusic()->audioSourcePlayer(), player);
    EXPECT_NEAR(musicTime(), 0.0, kFrame);
    EXPECT_TRUE(heard());

    // A new player, which may stand where the freed one stood: told by the file it streams.
    _manager->playBackgroundMusic(kStore, false);
    // The player's path is absolute under the asset directory, so only its suffix is compared.
    EXPECT_TRUE(_manager->backgroundMusic()->audioSourcePlayer()->path().ends_with("/" + kStore));
    EXPECT_EQ(_manager->backgroundMusic()->audioSourceFilePath(), kStore);
    EXPECT_TRUE(heard());
}

TEST_F(KAAudioManagerTest, ResumeGoesOnOnlyAfterAPause) {
    _manager->playBackgroundMusic(kTitle, false);
    // Renders 0.1 s, so the pause lands near 0.1.
    render(test::kRate / 10);
    _manager->pauseBackgroundMusic();
    EXPECT_FALSE(heard());
    _manager->setMute(true);
    // A resume while muted leaves the music stopped.
    _manager->resumeBackgroundMusic();
    EXPECT_FALSE(_manager->isBackgroundMusicPlaying());
    _manager->setMute(false);
    _manager->resumeBackgroundMusic();
    // The unmuted resume goes on from 0.1 s, not from the start.
    EXPECT_NEAR(musicTime(), 0.1, kFrame);
    EXPECT_TRUE(heard());

    _manager->stopBackgroundMusic();
    // After a stop there is no pause to go on from, so resume plays nothing.
    _manager->resumeBackgroundMusic();
    EXPECT_FALSE(_manager->isBackgroundMusicPlaying());
    EXPECT_FALSE(heard());
}

TEST_F(KAAudioManagerTest, RewindPlaysFromTheStart) {
    _manager->playBackgroundMusic(kTitle, false);
    render(test::kRate / 5);
    _manager->pauseBackgroundMusic();
    // Rewinding a paused channel both seeks to 0 and unpauses it.
    _manager->rewindBackgroundMusic();
    EXPECT_FALSE(_manager->backgroundMusic()->paused());
    EXPECT_NEAR(musicTime(), 0.0, kFrame);
    EXPECT_TRUE(heard());
}

TEST_F(KAAudioManagerTest, AVolumeSetBeforeLoadingIsApplied) {
    // The volume is set on the source before any player exists; the player made by the next play
    // takes it, so the music plays yet stays silent.
    _manager->backgroundMusic()->setVolume(0.0f);
    _manager->playBackgroundMusic(kTitle, true);
    EXPECT_TRUE(_manager->isBackgroundMusicPlaying());
    EXPECT_FALSE(heard());
    _manager->backgroundMusic()->setVolume(1.0f);
    EXPECT_TRUE(heard());
}

TEST_F(KAAudioManagerTest, MutedMusicStaysSilentThroughAReload) {
    _manager->playBackgroundMusic(kTitle, true);
    // The channel mute is set on the source, so it lasts through the preload of kStore and the
    // rewind that starts it.
    _manager->backgroundMusic()->setMute(true);
    _manager->preloadBackgroundMusic(kStore);
    _manager->rewindBackgroundMusic();
    EXPECT_TRUE(_manager->isBackgroundMusicPlaying());
    EXPECT_FALSE(heard());
    _manager->backgroundMusic()->setMute(false);
    EXPECT_TRUE(heard());
}

TEST_F(KAAudioManagerTest, DisabledMusicStaysSilentUntilEnabled) {
    _manager->playBackgroundMusic(kTitle, true);
    _manager->setEnabled(false);
    EXPECT_FALSE(_manager->soundEngine()->enabled());
    EXPECT_FALSE(heard());
    // While the engine is disabled the stream does not advance; the position stays at 0.
    EXPECT_NEAR(musicTime(), 0.0, kFrame);
    // Plays made while disabled, including one that switches files, stay silent.
    _manager->playBackgroundMusic(kStore, true);
    _manager->playBackgroundMusic(kTitle, true);
    EXPECT_FALSE(heard());
    _manager->setEnabled(true);
    // play is called once more after enabling, and the music is then heard.
    _manager->playBackgroundMusic(kTitle, true);
    EXPECT_TRUE(heard());
}

// A missing file leaves channel 0 loaded but silent; once the file is there, it plays.
TEST_F(KAAudioManagerTest, MissingMusicPlaysOnceTheFileExists) {
    // The file does not exist yet; the channel still reaches state 1 but does not play.
    _manager->playBackgroundMusic("music/late.aifc", true);
    EXPECT_EQ(_manager->backgroundMusic()->state(), 1);
    EXPECT_FALSE(_manager->isBackgroundMusicPlaying());
    // Pause and rewind on the unplayable channel are accepted and stay silent.
    _manager->pauseBackgroundMusic();
    _manager->rewindBackgroundMusic();
    EXPECT_FALSE(heard());

    // The same path is written now, and playing it again opens it.
    music("music/late.aifc");
    _manager->playBackgroundMusic("music/late.aifc", true);
    EXPECT_TRUE(heard());
}

TEST_F(KAAudioManagerTest, TheCompletionListenerHearsTheEnd) {
    // kRate / 10 frames gives a 0.1 s file, so the 0.2 s render below passes its end.
    music("music/short.aifc", {.frames = test::kRate / 10});
    int finished = 0;
    _manager->setBackgroundMusicCompletionListener([&finished] { ++finished; });
    _manager->playBackgroundMusic("music/short.aifc", false);
    render(test::kRate / 5);
    // The listener may be called after render returns, so the test waits for it instead of
    // checking at once.
    EXPECT_TRUE(test::waitFor([&finished] { return finished > 0; }));
    EXPECT_FALSE(_manager->isBackgroundMusicPlaying());
}

TEST_F(KAAudioManagerTest, ChannelsOutsideTheArrayAreNull) {
    // Channel 0 is the background-music source itself, and channel 1 is an ordinary one.
    EXPECT_EQ(_manager->audioSourceForChannel(0), _manager->backgroundMusic());
    EXPECT_TRUE(_manager->audioSourceForChannel(0)->isBackgroundMusic());
    ASSERT_NE(_manager->audioSourceForChannel(1), nullptr);
    EXPECT_FALSE(_manager->audioSourceForChannel(1)->isBackgroundMusic());
    EXPECT_EQ(_manager->audioSourceForChannel(-1), nullptr);
    EXPECT_EQ(_manager->audioSourceForChannel(2), nullptr);
    // Channel 2 is past the end of the two-entry array, so loading into it gives null, just as
    // looking it up does.
    EXPECT_EQ(_manager->audioSourceLoad(kTitle, 2), nullptr);
    EXPECT_EQ(_manager->audioSourceLoad(kTitle, 1), _manager->audioSourceForChannel(1));
    EXPECT_EQ(_manager->audioSourceForChannel(1)->state(), 1);
}

// ---- Interruptions ----

// The music comes back after the interruption unless the mode forbids music by then.
TEST_F(KAAudioManagerTest, AnInterruptionPausesTheMusicAndItsEndResumesIt) {
    // Each pair gives whether other audio plays when the interruption ends, and whether the music
    // should resume.
    const std::pair<bool, bool> cases[] = {{false, true}, {true, false}};
    for (const auto& [otherAudioAtEnd, resumes] : cases) {
        SCOPED_TRACE(otherAudioAtEnd);
        _session->setOtherAudioPlaying(false);
        // Mode 2 with a quiet system plays music, which the interruption will then cut.
        _manager->setMode(2);
        _manager->playBackgroundMusic(kTitle, true);
        ASSERT_TRUE(heard());

        _session->beginInterruption();
        EXPECT_TRUE(_manager->isInterrupted());
        // The interruption deactivates the session and leaves no OpenAL context current, so
        // nothing can render.
        EXPECT_FALSE(_session->isActive());
        EXPECT_FALSE(OpenALDevice::anyContextCurrent());
        EXPECT_FALSE(heard());

        _session->setOtherAudioPlaying(otherAudioAtEnd);
        // setMode is called again so that the category and the music decision reflect other audio
        // as it stands at the end.
        _manager->setMode(2);
        _session->endInterruption();
        EXPECT_FALSE(_manager->isInterrupted());
        EXPECT_TRUE(_session->isActive());
        // Ending the interruption reactivates the session and makes the engine's context current
        // again.
        EXPECT_TRUE(_manager->soundEngine()->openALContext()->isCurrent());
        EXPECT_EQ(heard(), resumes);
        EXPECT_EQ(_manager->isBackgroundMusicPlaying(), resumes);
    }
}

TEST_F(KAAudioManagerTest, ResumingRetriesTheSessionActivation) {
    _session->beginInterruption();
    // Only the activation made while ending the interruption fails; the manager's retry then
    // succeeds and leaves the session active.
    _session->failNextActivations(1);
    _session->endInterruption();
    EXPECT_TRUE(_session->isActive());
    EXPECT_TRUE(_manager->isAudioSessionActive());
}

// An effect played without a context makes the engine post "kKAN_BadAlContext"; the manager
// repairs the context only while an interruption is open.
TEST_F(KAAudioManagerTest, ALostContextIsRepairedOnlyDuringAnInterruption) {
    const std::string effect = _assets.path("sfx/shot.caf");
    test::writeTone(effect, test::kCafFormat, {.frames = test::kRate / 10});
    KASoundEngine* engine = _manager->soundEngine();
    // The effect is loaded into buffer 0 and played on source 0 below.
    ASSERT_TRUE(engine->loadBuffer(0, effect));

    OpenALDevice::clearCurrentContext();
    // With no current context the play fails with KA_SOURCE_UNAVAILABLE; no interruption is open,
    // so the context stays lost.
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), KA_SOURCE_UNAVAILABLE);
    EXPECT_FALSE(OpenALDevice::anyContextCurrent());

    engine->openALContext()->makeCurrent();
    // The interruption clears the current context again, and this time the failed play leads the
    // manager to repair it.
    _session->beginInterruption();
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), KA_SOURCE_UNAVAILABLE);
    // The repair also closes the interruption, and the third play then gets a source.
    EXPECT_FALSE(_manager->isInterrupted());
    EXPECT_TRUE(engine->openALContext()->isCurrent());
    EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), KA_SOURCE_UNAVAILABLE);
}

// The engine's loader thread posts its completion; observers hear it on the main thread.
TEST_F(KAAudioManagerTest, AsynchronousLoadsReportOnTheMainThread) {
    const std::string effect = _assets.path("sfx/shot.caf");
    test::writeTone(effect, test::kCafFormat, {.frames = test::kRate / 10});
    bool onMainThread = false;
    // this serves only as the owner key, so the observer can be removed at the end.
    KANotificationCenter::getInstance()->addObserver(this, kKAN_AsynchLoadComplete, [&onMainThread] {
        onMainThread = KANotificationCenter::isMainThread();
    });
    KASoundEngine* engine = _manager->soundEngine();
    // The request asks for the file to go into buffer id 3.
    engine->loadBuffersAsynchronously({KABufferLoadRequest(effect, 3)});
    EXPECT_TRUE(test::waitFor([&onMainThread] { return onMainThread; }));
    EXPECT_TRUE(engine->validateBufferId(3));
    // Once the completion has arrived, buffer 3 is valid and the progress reads exactly 1.0.
    EXPECT_EQ(engine->asynchLoadProgress(), 1.0f);
    KANotificationCenter::getInstance()->removeObserver(this);
}

// ---- The application's life ----

TEST_F(KAAudioManagerTest, ResignBehavioursDecideWhatHappensToTheMusic) {
    // Each case gives a resign behaviour and whether music is heard while resigned and after
    // becoming active again.
    struct Case {
        int behavior;
        bool playsWhileResigned;
        bool playsAfterwards;
    };
    const Case cases[] = {
        {KAAudioManager::kResignBehaviorNothing, true, true},
        {KAAudioManager::kResignBehaviorStopAndResume, false, true},
        {KAAudioManager::kResignBehaviorStop, false, false},
    };
    KANotificationCenter* center = KANotificationCenter::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behavior);
        // The true flag makes the manager listen to the application's notifications; without it,
        // they are ignored, as TheApplicationsNotificationsAreHeardOnlyWhenAsked shows.
        _manager->setResignBehavior(c.behavior, true);
        _manager->playBackgroundMusic(kTitle, true);
        render(test::kRate / 10);

        center->post(UIApplicationWillResignActiveNotification);
        // On resigning, the session drops to Ambient while the manager keeps SoloAmbient as its
        // chosen category, and becoming active restores it.
        EXPECT_EQ(_session->category(), AVAudioSessionCategoryAmbient);
        EXPECT_EQ(_manager->audioSessionCategory(), AVAudioSessionCategorySoloAmbient);
        EXPECT_EQ(heard(), c.playsWhileResigned);
        // Only StopAndResume marks the channel as paused by the system; that mark is what lets the
        // channel come back afterwards.
        EXPECT_EQ(_manager->backgroundMusic()->systemPaused(),
                  c.behavior == KAAudioManager::kResignBehaviorStopAndResume);

        center->post(UIApplicationDidBecomeActiveNotification);
        EXPECT_EQ(_session->category(), AVAudioSessionCategorySoloAmbient);
        EXPECT_FALSE(_manager->backgroundMusic()->systemPaused());
        // Nothing keeps playing throughout, StopAndResume comes back, and Stop stays stopped.
        EXPECT_EQ(_manager->isBackgroundMusicPlaying(), c.playsAfterwards);
        EXPECT_EQ(heard(), c.playsAfterwards);
    }
}

TEST_F(KAAudioManagerTest, AChannelStoppedOnResigningGoesOnFromWhereItWas) {
    _manager->setResignBehavior(KAAudioManager::kResignBehaviorStopAndResume, true);
    _manager->playBackgroundMusic(kTitle, false);
    render(test::kRate / 5);
    KANotificationCenter::getInstance()->post(UIApplicationWillResignActiveNotification);
    // The position is recorded when the channel is stopped: 0.2 s after a kRate / 5 render.
    EXPECT_NEAR(_manager->backgroundMusic()->systemPauseLocation(), 0.2, kFrame);
    KANotificationCenter::getInstance()->post(UIApplicationDidBecomeActiveNotification);
    // Playback goes on from the recorded 0.2 s, not from the start.
    EXPECT_NEAR(musicTime(), 0.2, kFrame);
}

TEST_F(KAAudioManagerTest, TheApplicationsNotificationsAreHeardOnlyWhenAsked) {
    _manager->playBackgroundMusic(kTitle, true);
    // Before setResignBehavior is called with true, a terminate notification leaves the music
    // playing.
    KANotificationCenter::getInstance()->post(UIApplicationWillTerminateNotification);
    EXPECT_TRUE(_manager->isBackgroundMusicPlaying());
    _manager->setResignBehavior(KAAudioManager::kResignBehaviorNothing, true);
    KANotificationCenter::getInstance()->post(UIApplicationWillTerminateNotification);
    EXPECT_FALSE(_manager->isBackgroundMusicPlaying());
}

// ---- The manager's own life ----

TEST_F(KAAudioManagerTest, TheSharedManagerIsMadeOnceUntilEnd) {
    int initialised = 0;
    KANotificationCenter::getInstance()->addObserver(&initialised, kKAN_AudioManagerInitialised,
                                                     [&initialised] { ++initialised; });
    EXPECT_EQ(KAAudioManager::sharedManager(), _manager);
    EXPECT_EQ(KAAudioManager::sharedManagerState(), 2);
    // The manager made in SetUp existed before the observer was added, so no notification has been
    // counted.
    EXPECT_EQ(initialised, 0);

    _manager->playBackgroundMusic(kTitle, true);
    // configure(0) sets the mode for the next manager; the current one is unaffected until end.
    KAAudioManager::configure(0);
    KAAudioManager::end();
    // The state reads 2 both before and after end.
    EXPECT_EQ(KAAudioManager::sharedManagerState(), 2);
    // This makes a new manager, which posts the notification once, takes mode 0 and starts without
    // music.
    _manager = KAAudioManager::sharedManager();
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(_manager->mode(), 0);
    EXPECT_FALSE(_manager->isBackgroundMusicPlaying());
    KANotificationCenter::getInstance()->removeObserver(&initialised);
}

// Runs in a fresh process: the asynchronous initialiser works once per process, before anything
// else makes the manager.
TEST(KAAudioManagerAsynchTest, TheInitialiserMakesTheManagerOnItsThread) {
    // The threadsafe style runs the body in a newly started copy of the test binary, so the shared
    // manager has not yet been made there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if the state was 0 at first, became non-zero as soon as
    // initAsynchronously returned, was announced exactly once, and kept mode 3 through the second
    // initAsynchronously call.
    EXPECT_EXIT(
        {
            test::AudioAssets assets;
            int initialised = 0;
            KANotificationCenter::getInstance()->addObserver(&initialised, kKAN_AudioManagerInitialised,
                                                             [&initialised] { ++initialised; });
            const bool fresh = KAAudioManager::sharedManagerState() == 0;
            KAAudioManager::initAsynchronously(3);
            const bool started = KAAudioManager::sharedManagerState() != 0;
            const bool delivered = test::waitFor([&initialised] { return initialised == 1; });
            KAAudioManager::initAsynchronously(1);
            const bool sameMode = KAAudioManager::sharedManager()->mode() == 3;
            KAAudioManager::end();
            KANotificationCenter::getInstance()->removeObserver(&initialised);
            std::exit(fresh && started && delivered && sameMode ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kovra
