// Sound by short name: effects, the menu tracks that never restart themselves, what a player hears on
// the loopback device, and the weapon modes' display names.
#include "game/shell/AppDelegate.h"
#include "game/shell/WeaponModes.h"
#include "tests/support/AudioLog.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {
namespace {

using Kind = KovraAudio::AudioRequest::Kind;

class SoundsTest : public GameTest {
protected:
    // Starts each test silent and with an empty audio log, so counts and loudness reflect only
    // that test's own requests.
    void SetUp() override {
        game.launch();
        // The title page's track would be heard under the effects.
        KovraAudio::SimpleAudioEngine::getInstance()->stopBackgroundMusic();
        game.audio().clear();
    }
    AppDelegate& app() { return game.app(); }
};

TEST_F(SoundsTest, EffectsAreNamedByShortNamePlusCaf) {
    // The full name is the short name plus ".caf". Each of play, preload and unload then makes
    // exactly one request, and the play request does not loop.
    EXPECT_EQ(AppDelegate::getSfxFullName("buttonClick"), "buttonClick.caf");
    app().playSfx("thiefCoins");
    app().preloadSfx("miss1");
    app().unloadSfx("miss1");
    ASSERT_EQ(game.audio().requests().size(), 3u);
    EXPECT_EQ(game.audio().effectPlays("thiefCoins.caf"), 1);
    EXPECT_FALSE(game.audio().requests()[0].loop);
    EXPECT_EQ(game.audio().count(Kind::PreloadEffect, "miss1.caf"), 1);
    EXPECT_EQ(game.audio().count(Kind::UnloadEffect, "miss1.caf"), 1);
}

TEST_F(SoundsTest, AnEffectIsHeardUnlessItsVolumeIsZero) {
    constexpr float kSilence = 1e-4f;
    // Checks a silent baseline first, so the loudness after playSfx is known to come from the
    // effect.
    EXPECT_LT(mixLoudness(), kSilence);
    app().playSfx("buttonShoot");
    EXPECT_GT(mixLoudness(), 0.01f);
    KovraAudio::SimpleAudioEngine::getInstance()->setEffectsVolume(0.0f);
    app().playSfx("buttonShoot");
    mixLoudness(); // the change of gain fades in this stretch
    EXPECT_LT(mixLoudness(), kSilence);
}

TEST_F(SoundsTest, AMissingEffectLogsItsNameAndPlaysNothing) {
    // The log line carries the full file name, suffix included.
    app().playSfx("noSuchEffect");
    EXPECT_EQ(game.logs().count("noSuchEffect.caf"), 1);
    EXPECT_LT(mixLoudness(), 1e-4f);
}

// The menu tracks do not start again while they play; any other track makes them start again.
TEST_F(SoundsTest, MenuTracksStartOnlyWhenNotAlreadyPlaying) {
    struct Case {
        std::vector<const char*> tracks;
        int starts;
        int currentMusic;
    };
    // Only title (index 0) and store (index 1) are remembered, while any other track sets -1. In
    // "other" then "title", both start and 0 is left; in "title" then "other", both start and -1
    // is left.
    const Case cases[] = {
        {{"title", "title"}, 1, 0}, {{"title", "store", "title"}, 3, 0}, {{"store", "store"}, 1, 1},
        {{"other", "title"}, 2, 0}, {{"title", "other"}, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks.size());
        // Reset before each case, so a track remembered from the previous case cannot suppress
        // this case's first start.
        app().currentMusic = -1;
        game.audio().clear();
        for (const char* track : c.tracks) {
            app().playBGM(track, true);
        }
        EXPECT_EQ(game.audio().count(Kind::PlayMusic), c.starts);
        EXPECT_EQ(app().currentMusic, c.currentMusic);
    }
    // The log was cleared for each case, so it holds only the last case, in which "other" started
    // once and looped.
    EXPECT_EQ(game.audio().musicStarts("other.aifc"), 1);
    EXPECT_TRUE(game.audio().requests().back().loop);
}

// ---- Weapon mode names ----

TEST(WeaponModeNames, EveryModeUnderEveryFlag) {
    struct Case {
        int mode;
        const char* capital;
        const char* upper;
        const char* lower;
    };
    // Modes 0 to 4 have names and anything else gives "". When the upper flag is set, the name is
    // upper case whatever the capital flag says.
    const Case cases[] = {
        {0, "Pistols", "PISTOLS", "pistols"},
        {1, "Paintball", "PAINTBALL", "paintball"},
        {2, "Shotgun", "SHOTGUN", "shotgun"},
        {3, "Lazorz", "LAZORZ", "lazorz"},
        {4, "Uzi", "UZI", "uzi"},
        {5, "", "", ""},
        {-1, "", "", ""},
        {-10, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(weaponModeName(c.mode, true, false), c.capital);
        EXPECT_EQ(weaponModeName(c.mode, false, true), c.upper);
        EXPECT_EQ(weaponModeName(c.mode, true, true), c.upper);
        EXPECT_EQ(weaponModeName(c.mode, false, false), c.lower);
    }
}

// Mode -10 names the equipped weapon.
TEST_F(SoundsTest, TheEquippedWeaponNamesModeMinusTen) {
    // Mode -10 takes the equipped weapon (2 gives "Shotgun"), an explicit mode ignores it, and an
    // equipped weapon outside 0 to 4 gives "".
    app().equipped.weapon = 2;
    EXPECT_EQ(app().getModeName(true, false, -10), "Shotgun");
    EXPECT_EQ(app().getModeName(false, false, 4), "uzi");
    app().equipped.weapon = 9;
    EXPECT_EQ(app().getModeName(true, false, -10), "");
}

} // namespace
} // namespace kovra::test
