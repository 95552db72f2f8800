// The settings page through the harness: each switch shot changes its saved key, what is heard on the
// loopback device or what is scheduled as reminders; the links; the alerts switch's rules and refusal;
// the debounce and the back button's opacity.
#include "game/frontend/SettingsLayer.h"

#include "app/native/AppController.h"
#include "app/native/overlay/NotificationStatusView.h"
#include "engine/core/EventKeyboard.h"
#include "engine/scene/Sprite.h"
#include "game/frontend/TitleLayer.h"
#include "game/shell/BootClock.h"
#include "tests/app/native/OverlayTesting.h"
#include "tests/game/frontend/FrontEndFixture.h"
#include "tests/support/AudioLog.h"
#include "tests/support/BonusTimerSave.h"
#include "tests/support/FakePlatform.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using Tag = SettingsLayer::Tag;

// Reads a saved flag; a key that was never written reads as false.
bool savedBool(const char* key) {
    return UserDefault::getInstance()->getBoolForKey(key, false);
}

// Flushes after each write so a relaunch, or a page rebuilt from the save, reads the new value
// from disk.
void saveBool(const char* key, bool value) {
    UserDefault::getInstance()->setBoolForKey(key, value);
    UserDefault::getInstance()->flush();
}

KovraAudio::SimpleAudioEngine* audio() {
    return KovraAudio::SimpleAudioEngine::getInstance();
}

// Mixed loudness under this counts as silence in the audio tests.
constexpr float kSilence = 1e-4f;

class SettingsPageTest : public FrontEndTest {
protected:
    // Swaps in FakeNotifications and keeps a pointer to it, so tests can set `allowed` before
    // opening the page and can read `scheduled` after the game goes to the background.
    void SetUp() override {
        FrontEndTest::SetUp();
        notifications = installFake<FakeNotifications>(app().platform.notifications);
    }
    // Launched with the rounds played, then the settings page opened from the title.
    void openSettings(int roundsPlayed = SettingsLayer::kAlertsRoundsNeeded) {
        // The rounds are saved after launch but before the page is built, because the page reads
        // them when it is built; the default count is the one at which the alerts switch takes
        // full effect.
        launch();
        saveInteger("l2", roundsPlayed);
        changeTo(kStateSettings);
        ASSERT_NE(settings(), nullptr);
    }
    SettingsLayer* settings() const { return pageAs<SettingsLayer>(); }
    // The button of the tag shot, and its action run.
    void shootTag(int tag) {
        // Only one button of each on/off pair shows at a time, so a hidden target fails here
        // rather than sending a tap that nothing takes.
        ShootButton* target = settingsButton(tag);
        ASSERT_NE(target, nullptr) << tag;
        ASSERT_TRUE(target->isVisible()) << tag;
        shoot(target);
    }
    // Which of the switch's pair shows: true for "on"; a failure unless exactly one does.
    bool showsOn(int onTag, int offTag) const {
        const bool on = settingsButton(onTag)->isVisible();
        EXPECT_NE(on, settingsButton(offTag)->isVisible()) << "exactly one of " << onTag << " and " << offTag;
        return on;
    }
    ShootButton* settingsButton(int tag) const { return settings()->buttonWithTag(tag); }
    // Going out to the title and back builds a new page, which reads the saved flags, rounds and
    // permission again.
    void reopenSettings() {
        changeTo(kStateTitle);
        changeTo(kStateSettings);
    }

    FakeNotifications* notifications = nullptr;
};

// ---- The switches ----

struct SwitchCase {
    // The button shot, the saved key it changes, the value that key holds afterwards, and the pair
    // whose visible half should follow it.
    int tag;
    const char* key;
    bool savedAfter;
    int onTag;
    int offTag;
};

TEST_F(SettingsPageTest, EachSwitchSavesItsKeyShowsItsStateAndSetsItsVolume) {
    openSettings();
    // Each switch is shot at its "on" button first, which turns it off and saves false; then at
    // its "off" button, which turns it back on and saves true. The order therefore relies on every
    // switch starting out on.
    const SwitchCase cases[] = {
        {Tag::kSfxOn, "sfx", false, Tag::kSfxOn, Tag::kSfxOff},
        {Tag::kSfxOff, "sfx", true, Tag::kSfxOn, Tag::kSfxOff},
        {Tag::kMusicOn, "music", false, Tag::kMusicOn, Tag::kMusicOff},
        {Tag::kMusicOff, "music", true, Tag::kMusicOn, Tag::kMusicOff},
        {Tag::kAlertsOn, "alerts", false, Tag::kAlertsOn, Tag::kAlertsOff},
        {Tag::kAlertsOff, "alerts", true, Tag::kAlertsOn, Tag::kAlertsOff},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.tag);
        shootTag(c.tag);
        EXPECT_EQ(savedBool(c.key), c.savedAfter);
        EXPECT_EQ(showsOn(c.onTag, c.offTag), c.savedAfter);
        // The page must be ready again after each shot; otherwise the next case's shot would be
        // refused by the debounce.
        EXPECT_TRUE(settings()->buttonsReady);
        if (c.onTag == Tag::kSfxOn) {
            // Effects and music are set to full or zero volume, with nothing in between.
            EXPECT_EQ(audio()->getEffectsVolume(), c.savedAfter ? 1.0f : 0.0f);
        } else if (c.onTag == Tag::kMusicOn) {
            EXPECT_EQ(audio()->getBackgroundMusicVolume(), c.savedAfter ? 1.0f : 0.0f);
        }
    }
    // What was saved is on disk: the next start reads it.
    shootTag(Tag::kSfxOn);
    relaunch();
    EXPECT_FALSE(savedBool("sfx"));
    EXPECT_EQ(audio()->getEffectsVolume(), 0.0f);
}

TEST_F(SettingsPageTest, EffectsAreHeardOnlyWhileTheSfxSwitchIsOn) {
    openSettings();
    audio()->stopBackgroundMusic(); // the title track would be heard under the effects
    shootTag(Tag::kSfxOn);
    audio()->stopAllEffects();
    // The first reading drains whatever was mixed before the switch was shot.
    mixLoudness();
    app().playSfx("buttonShoot");
    mixLoudness(); // the change of gain fades in this stretch
    // By this third reading the gain has settled, so only the effect could be heard, and it must
    // not be.
    EXPECT_LT(mixLoudness(), kSilence);

    shootTag(Tag::kSfxOff);
    audio()->stopAllEffects();
    // The effect is played again on a drained mix, now with the switch on.
    mixLoudness();
    app().playSfx("buttonShoot");
    EXPECT_GT(mixLoudness(), 0.01f);
}

TEST_F(SettingsPageTest, MusicGoesOnPlayingSilentWhileTheMusicSwitchIsOff) {
    openSettings();
    // The title's track is already playing when the page opens.
    ASSERT_TRUE(audio()->isBackgroundMusicPlaying());
    shootTag(Tag::kMusicOn);
    audio()->stopAllEffects();
    // Two readings let the drop in gain fade out before the silent one is measured.
    mixLoudness();
    mixLoudness();
    EXPECT_LT(mixLoudness(), kSilence);
    // The track is muted, not stopped.
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());

    shootTag(Tag::kMusicOff);
    audio()->stopAllEffects();
    mixLoudness();
    // Music needs only a lower bar than the effect did, because any steady signal proves the track
    // is audible again.
    EXPECT_GT(mixLoudness(), 0.001f);
}

TEST_F(SettingsPageTest, TheSwitchesArtChangesOnScreen) {
    openSettings();
    // The switch's position is taken before shooting, because afterwards the "on" button is hidden
    // and its partner drawn instead.
    const Vec2 music = onScreen(settingsButton(Tag::kMusicOn));
    game.advance(1.2f); // the shot's decal is gone
    const Color4B onPixel = game.pixel(music);
    shootTag(Tag::kMusicOn);
    game.advance(1.2f);
    const Color4B offPixel = game.pixel(music);
    // The pixel at the switch differs between the two states, so the swap shows on screen and not
    // only in the buttons' visibility.
    EXPECT_NE(onPixel, offPixel);
}

// ---- Alerts ----

TEST_F(SettingsPageTest, AlertsSwitchedOnAreScheduledWhenTheGameGoesToTheBackgroundAndOffAreNot) {
    // The boot clock is pinned so the reminders are scheduled against a known time.
    setBootClockSource([] { return timespec{5000 + 600, 0}; });
    openSettings();
    storeBonusRoundEnd(5000, 3600);
    // Alerts are saved off and the page is rebuilt, so the switch starts on its "off" side.
    saveBool("alerts", false);
    reopenSettings();
    ASSERT_FALSE(showsOn(Tag::kAlertsOn, Tag::kAlertsOff));

    // Shooting the "off" button turns alerts on.
    shootTag(Tag::kAlertsOff);
    EXPECT_TRUE(savedBool("alerts"));
    // Reminders are scheduled only on going to the background; with alerts on, two are expected.
    game.background();
    EXPECT_EQ(notifications->scheduled.size(), 2u);
    // The game is brought back and stepped before the next half, so the second background starts
    // from a running game.
    game.foreground();
    game.step();

    notifications->scheduled.clear();
    shootTag(Tag::kAlertsOn);
    EXPECT_FALSE(savedBool("alerts"));
    game.background();
    EXPECT_TRUE(notifications->scheduled.empty());
    game.foreground();
    // Clears the clock source set at the top, so later tests do not inherit a frozen clock.
    setBootClockSource({});
}

TEST_F(SettingsPageTest, AlertsForbiddenStayOffAndTwoPopupsOfferTheDeviceSettings) {
    // The platform refuses permission before the page is built, so the page starts out knowing
    // alerts are not allowed.
    notifications->allowed = false;
    openSettings();
    saveBool("alerts", false);
    // Trying to switch alerts on is refused: the saved flag stays false and the switch stays on
    // "off".
    shootTag(Tag::kAlertsOff);
    EXPECT_FALSE(savedBool("alerts"));
    EXPECT_FALSE(showsOn(Tag::kAlertsOn, Tag::kAlertsOff));
    // Both popups are queued at once; only the first is visible, it has no "No" button, and the
    // second asks whether to open the device settings.
    ASSERT_EQ(popupTitles(), (std::vector<std::string>{"ALERTS DISABLED", "ALERTS DISABLED"}));
    const std::vector<KovraPopup*> shown = popups();
    EXPECT_EQ(shown[0]->messageLabel->mainLabel->getString(),
              "You must enable\nalerts for Kovra 2\nin your device\nsettings.");
    EXPECT_EQ(shown[1]->messageLabel->mainLabel->getString(), "Visit your device\nsettings now?");
    EXPECT_TRUE(shown[0]->isVisible());
    EXPECT_FALSE(shown[1]->isVisible());
    EXPECT_FALSE(shown[0]->noButton->isVisible());
    EXPECT_TRUE(shown[1]->noButton->isVisible());

    // OK on both popups opens the device settings overlay after a step.
    pressPopup();
    pressPopup();
    game.step();
    auto* panel = dynamic_cast<NotificationStatusView*>(shownOverlayView());
    ASSERT_NE(panel, nullptr) << "the device settings' stand-in";

    // Allowed there: the controller reads the permission again and the switch follows.
    notifications->allowed = true;
    tapOverlayButton(game, "CHECK AGAIN", panel);
    game.step();
    EXPECT_TRUE(app().alertsPermitted);
    EXPECT_TRUE(savedBool("alerts")) << "switched on the first time they are found allowed";
    EXPECT_TRUE(showsOn(Tag::kAlertsOn, Tag::kAlertsOff));
}

TEST_F(SettingsPageTest, NoToTheDeviceSettingsJustCloses) {
    notifications->allowed = false;
    openSettings();
    shootTag(Tag::kAlertsOff);
    pressPopup();
    // Answering "No" on the second popup opens no overlay and leaves the queue empty.
    pressPopup(false);
    game.step();
    EXPECT_EQ(shownOverlayView(), nullptr);
    EXPECT_TRUE(popups().empty());
}

struct AlertsCase {
    // The rounds played, the saved flag and the permission that are set up, then the switch side
    // and "on" opacity the page should show with them.
    int rounds;
    bool saved;
    bool permitted;
    bool onShown;
    std::uint8_t onOpacity;
};

TEST_F(SettingsPageTest, TheAlertsSwitchFollowsRoundsSavedValueAndPermission) {
    launch();
    // At 3 rounds the switch always shows "on", dimmed to opacity 20, whatever was saved or
    // permitted. At 4 rounds it is at full opacity and shows "on" only when alerts are both saved
    // on and permitted; for example, saved true but not permitted shows "off".
    const AlertsCase cases[] = {
        {3, true, true, true, 20},    {3, true, false, true, 20},    {3, false, true, true, 20},
        {3, false, false, true, 20},  {4, true, true, true, 255},    {4, true, false, false, 255},
        {4, false, true, false, 255}, {4, false, false, false, 255},
    };
    for (const AlertsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rounds << " " << c.saved << " " << c.permitted);
        saveInteger("l2", c.rounds);
        saveBool("alerts", c.saved);
        app().alertsPermitted = c.permitted;
        // Each case rebuilds the page so the new rounds, flag and permission are read.
        reopenSettings();
        EXPECT_EQ(showsOn(Tag::kAlertsOn, Tag::kAlertsOff), c.onShown);
        EXPECT_EQ(settingsButton(Tag::kAlertsOn)->getOpacity(), c.onOpacity);
    }
}

TEST_F(SettingsPageTest, BeforeTheFourthRoundTheDimmedOnButtonStillSwitchesAlertsOff) {
    openSettings(3);
    saveBool("alerts", true);
    // At 3 rounds the dimmed "on" button still switches alerts off, and its partner then shows at
    // full opacity.
    shootTag(Tag::kAlertsOn);
    EXPECT_FALSE(savedBool("alerts"));
    EXPECT_TRUE(settingsButton(Tag::kAlertsOff)->isVisible());
    EXPECT_EQ(settingsButton(Tag::kAlertsOff)->getOpacity(), 255);
}

// ---- Links ----

TEST_F(SettingsPageTest, TheLinksOpenTheServiceViewsOrTheDashboardAndThePages) {
    openSettings();
    // Signed out, each opens the dashboard, which shows the service's status.
    shootTag(Tag::kLeaderboards);
    shootTag(Tag::kAchievements);
    EXPECT_EQ(gameServiceViews->shown, (std::vector<std::string>{"status", "status"}));

    // Once signed in, each link opens its own view, in the order shot.
    signIn();
    gameServiceViews->shown.clear();
    shootTag(Tag::kLeaderboards);
    shootTag(Tag::kAchievements);
    EXPECT_EQ(gameServiceViews->shown, (std::vector<std::string>{"leaderboards", "achievements"}));

    // Stats and credits are page changes inside the menu, so the page-change time must pass before
    // the state is read.
    shootTag(Tag::kStats);
    game.advance(kPageChange);
    EXPECT_EQ(frontEnd()->currentState, kStateStats);
    changeTo(kStateSettings);
    shootTag(Tag::kCredits);
    game.advance(kPageChange);
    EXPECT_EQ(frontEnd()->currentState, kStateCredits);
}

TEST_F(SettingsPageTest, ThePageIsASettingsStorePageWithoutCounterOrPaging) {
    openSettings();
    // Opening the page reports the "Settings" screen to analytics last.
    EXPECT_EQ(analyticsLines("screen").back(), "Settings");
    EXPECT_FALSE(frontEnd()->coinsLabel->isVisible());
    EXPECT_FALSE(frontEnd()->coinIcon->isVisible());
    EXPECT_FALSE(settings()->pageLabel->isVisible());
    EXPECT_FALSE(settings()->arrowLeft->isVisible());
    EXPECT_FALSE(settings()->arrowRight->isVisible());
    EXPECT_EQ(settings()->headerLabel->mainLabel->getString(), "SETTINGS");
    // The window's corner piece carries the settings page's colour, and the back button's tag
    // names the state it leads to, the title.
    EXPECT_EQ(settings()->cornerTopLeft->getColor(), Color3B(249, 160, 20));
    EXPECT_EQ(settings()->backButton->getTag(), kStateTitle);
}

// ---- Touches ----

TEST_F(SettingsPageTest, ASecondShotWithinAQuarterSecondIsNotTakenAndTogglesNothing) {
    openSettings();
    // Effects are saved on and the page rebuilt, so the first tap turns them off and a second
    // toggle would turn them back on.
    saveBool("sfx", true);
    reopenSettings();
    game.audio().clear();
    const Vec2 sfx = onScreen(settingsButton(Tag::kSfxOn));
    // The first tap is taken and closes the page to touches until the debounce ends.
    game.tap(sfx);
    EXPECT_FALSE(settings()->buttonsReady);
    // A second tap right away falls inside the debounce, so it neither toggles nor plays the shot
    // sound.
    game.tap(sfx);
    // After this wait the page accepts touches again.
    game.advance(kPageChange);
    EXPECT_FALSE(savedBool("sfx")) << "toggled once";
    EXPECT_EQ(game.audio().effectPlays("buttonShoot.caf"), 1) << "the second touch played no shot";
    EXPECT_TRUE(settings()->buttonsReady);
}

TEST_F(SettingsPageTest, TheBackButtonNeedsAnOpacityOf151) {
    openSettings();
    // At opacity 150 a tap on the back button is ignored, and the page stays on settings even
    // after a page change's time.
    settings()->backButton->setOpacity(150);
    game.tap(onScreen(settings()->backButton));
    game.advance(kPageChange);
    EXPECT_EQ(frontEnd()->currentState, kStateSettings);
    // At 151 the same button is taken.
    settings()->backButton->setOpacity(151);
    shoot(settings()->backButton);
    EXPECT_EQ(frontEnd()->currentState, kStateTitle);
}

TEST_F(SettingsPageTest, LeavingBeforeTheRefusalPopupsAreQueuedLeavesThemValid) {
    notifications->allowed = false;
    openSettings();
    // Alerts are refused while the page is left at once, so the page goes before its refusal
    // popups are queued.
    game.tap(onScreen(settingsButton(Tag::kAlertsOff)));
    game.tap(onScreen(settings()->backButton));
    // Two page changes' time lets the title fully replace the page.
    game.advance(kPageChange);
    game.advance(kPageChange);
    EXPECT_NE(pageAs<TitleLayer>(), nullptr);
    // Each popup still queued after the page is gone can be answered; afterwards both the shown
    // list and the cross-platform queue are empty.
    const std::size_t queued = popups().size();
    for (std::size_t i = 0; i < queued; ++i) {
        pressPopup();
    }
    EXPECT_TRUE(popups().empty());
    EXPECT_TRUE(app().crossPlat->popupQueue.empty());
}

} // namespace
} // namespace kovra::test
