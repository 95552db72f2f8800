// The player's figure through the harness against a stand-in round: set-up and dressing in every
// weapon, the poses with their after-images, the deaths and the shame gestures, the Lazorz beams and
// bursts, the Uzi death particles, pause, and what a player sees.
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/Attachment.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Slot.h"
#include "game/rounds/BoneEffects.h"
#include "game/rounds/EnemyRules.h"
#include "game/rounds/FigureRules.h"
#include "game/rounds/PanelTable.h"
#include "game/rounds/RoundNames.h"
#include "game/shell/EquipperNode.h"
#include "game/shell/WeaponModes.h"
#include "tests/game/rounds/StandInRound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {
namespace {

constexpr float kCharacterSlack = 1e-3f;

class PlayerTest : public RoundTest {
protected:
    PlayerCharacter* player() const { return round->player; }

    // The round's children of a kind, optionally at one z.
    template <class T> std::vector<T*> roundChildren(int z) const {
        std::vector<T*> found;
        for (Node* child : round->getChildren()) {
            if (auto* typed = dynamic_cast<T*>(child); typed != nullptr && child->getLocalZOrder() == z) {
                found.push_back(typed);
            }
        }
        return found;
    }
    // Particle systems under the node made from the file.
    static int particlesFrom(const Node* parent, const std::string& file) {
        int count = 0;
        for (Node* child : parent->getChildren()) {
            const auto* particle = dynamic_cast<ParticleSystemQuad*>(child);
            count += particle != nullptr && particle->getPlistFile().ends_with("/" + file) ? 1 : 0;
        }
        return count;
    }
    static std::string attachmentIn(const skel::SkeletonAnimation* figure, const char* slot) {
        const skSlot* found = figure->findSlot(slot);
        return found != nullptr && found->attachment != nullptr ? found->attachment->name : "";
    }
};

// ---- Set-up in each weapon ----------------------------------------------------------------------------

class PlayerInWeaponTest : public PlayerTest, public testing::WithParamInterface<int> {};

// The figure of the weapon's file stands 0.35 of the screen tall a little below the middle, plays its
// looping ready stance, and wears the outfit, as do its three hidden, fast copies.
TEST_P(PlayerInWeaponTest, SetUpSizesPlacesAndDressesTheFigure) {
    const int weapon = GetParam();
    EquippedItems outfit;
    outfit.hat = 4;
    outfit.glasses = 3;
    outfit.torso = 2;
    startRound(weapon, outfit);
    PlayerCharacter* figure = player();
    EXPECT_EQ(figure->weaponMode, weapon);
    EXPECT_EQ(figure->skeletonFile, figureSkeletonFile(weapon));
    EXPECT_EQ(figure->weaponSuffix, weaponSuffix(weapon));
    EXPECT_EQ(figure->particleBone, weapon == 1 ? "shot decal" : "particle");
    EXPECT_TRUE(figure->isAlive);

    skel::SkeletonAnimation* measured =
        skel::SkeletonAnimation::createWithData(game.app().getSkeletonData(figure->skeletonFile));
    measured->update(kFigureSetupStep);
    const float height = measured->getBoundingBox().size.height;
    ASSERT_GT(height, 0.0f);
    const Size size = round->visibleSize;
    EXPECT_NEAR(figure->figure->getScaleX() * height, 0.35f * size.height, 0.01f);
    EXPECT_FLOAT_EQ(figure->figure->getScaleY(), figure->figure->getScaleX());
    EXPECT_TRUE(figure->figure->getPosition().fuzzyEquals(
        Vec2(size.width / 2, size.height / 2 - 0.05f * 0.35f * size.height), 0.01f));

    EXPECT_EQ(playing(figure->figure), figure->modifyAnimName("ready"));
    EXPECT_NE(figure->figure->getCurrent(0)->loop, 0);
    for (skel::SkeletonAnimation* copy : figure->afterImages) {
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getOpacity(), 0);
        EXPECT_FLOAT_EQ(copy->getTimeScale(), 25.0f);
        EXPECT_EQ(copy->getPosition(), figure->figure->getPosition());
        EXPECT_FLOAT_EQ(copy->getScaleX(), figure->figure->getScaleX());
    }
    for (skel::SkeletonAnimation* dressed :
         {figure->figure, figure->afterImages[0], figure->afterImages[2]}) {
        EXPECT_EQ(attachmentIn(dressed, "hat"), "HATcrown");
        EXPECT_EQ(attachmentIn(dressed, "glasses"), "GLASSESgeek");
        EXPECT_EQ(attachmentIn(dressed, "torso front"), "TORSObandolierFront");
        EXPECT_EQ(attachmentIn(dressed, "torso back"), "TORSObandolierBack");
    }
    EXPECT_NE(figure->equipper, nullptr);
    EXPECT_EQ(figure->equipper->getParent(), figure);
    EXPECT_EQ(game.logs().lines(), std::vector<std::string>{});
}

// Every pose plays once under its name with the weapon's suffix; deaths and shame gestures too.
TEST_P(PlayerInWeaponTest, PosesDeathsAndGesturesPlayUnderTheWeaponsNames) {
    const int weapon = GetParam();
    startRound(weapon);
    PlayerCharacter* figure = player();
    const std::string suffix = weaponSuffix(weapon);
    for (int pose = 0; pose < kPoseCount; ++pose) {
        figure->playAnimation(pose);
        EXPECT_EQ(playing(figure->figure), poseName(pose) + suffix);
        EXPECT_EQ(figure->figure->getCurrent(0)->loop, 0);
        EXPECT_EQ(figure->currentPose, pose);
        game.step();
    }
    const char* deaths[] = {"shotA", "shotB", "shotC", "shotD", "shotE", "shotF"};
    for (int panel = 0; panel < kPanelCount; ++panel) {
        figure->playDeathAnimation(panel);
        EXPECT_EQ(playing(figure->figure), deaths[panel] + suffix);
    }
    for (int outside : {-1, 6}) {
        figure->playDeathAnimation(outside);
        EXPECT_EQ(playing(figure->figure), "shotA" + suffix);
    }
    figure->figure->setOpacity(40);
    figure->forceDishonourAnimation();
    const std::string gesture = playing(figure->figure);
    EXPECT_TRUE(gesture == "dishonor1" + suffix || gesture == "dishonor2" + suffix ||
                gesture == "dishonor3" + suffix)
        << gesture;
    EXPECT_EQ(figure->figure->getOpacity(), 255);
    EXPECT_EQ(game.logs().count("not found"), 0);
}

INSTANTIATE_TEST_SUITE_P(Weapons, PlayerInWeaponTest, testing::Range(0, 5),
                         [](const testing::TestParamInfo<int>& info) {
                             return weaponSuffix(info.param) + "Mode";
                         });

// ---- After-images ----------------------------------------------------------------------------------------

// The copies take turns 3, 1, 2, 3, 1; each replays the pose being left, shows 0.01 s later at
// opacity 90 and fades out over 0.3 s.
TEST_F(PlayerTest, AfterImagesTakeTurnsAndFade) {
    startRound(2);
    PlayerCharacter* figure = player();
    const int poses[] = {0, 7, 20, 13, 15};
    const std::size_t expectedCopies[] = {2, 0, 1, 2, 0};
    std::string left = "readyShotgun";
    for (std::size_t k = 0; k < std::size(poses); ++k) {
        SCOPED_TRACE(k);
        figure->playAnimation(poses[k]);
        skel::SkeletonAnimation* copy = figure->afterImages[expectedCopies[k]];
        EXPECT_EQ(copy->getOpacity(), 0);
        EXPECT_EQ(copy->getNumberOfRunningActions(), 1);
        EXPECT_EQ(playing(copy), left);
        for (std::size_t other = 0; other < 3; ++other) {
            if (other != expectedCopies[k]) {
                EXPECT_EQ(figure->afterImages[other]->getNumberOfRunningActions(), 0) << other;
            }
        }
        const int shown = framesUntil([copy] { return copy->getOpacity() > 0; });
        EXPECT_GE(static_cast<float>(shown) * kFrameStep, kAfterImageDelay);
        EXPECT_LE(shown, 2);
        EXPECT_NEAR(copy->getOpacity(), 90, 8);
        const int faded = framesUntil([copy] { return copy->getOpacity() == 0; });
        EXPECT_NEAR(static_cast<float>(faded) * kFrameStep, kAfterImageFadeSeconds,
                    2 * kFrameStep + kCharacterSlack);
        left = poseName(poses[k]) + "Shotgun";
    }
}

// The copies replay the pose left at 25 times its speed and show after 0.01 s: every pose must be
// over in 0.25 s of its own time for the copy to have reached it.
TEST_F(PlayerTest, EveryPoseIsShortEnoughForItsAfterImage) {
    startRound(0);
    for (int weapon = 0; weapon < 5; ++weapon) {
        const skSkeletonData* data = game.app().getSkeletonData(figureSkeletonFile(weapon));
        ASSERT_NE(data, nullptr);
        for (int pose = 0; pose < kPoseCount; ++pose) {
            const std::string name = poseName(pose) + weaponSuffix(weapon);
            const skAnimation* animation = skSkeletonData_findAnimation(data, name.c_str());
            ASSERT_NE(animation, nullptr) << name;
            EXPECT_LE(animation->duration, kAfterImageTimeScale * kAfterImageDelay) << name;
        }
    }
}

// Once the round has ended, a pose request leaves the figure in its death.
TEST_F(PlayerTest, ADeadFigurePosesNoMore) {
    startRound(0);
    PlayerCharacter* figure = player();
    figure->playAnimation(3);
    figure->isAlive = false;
    figure->playDeathAnimation(4);
    game.advance(0.5f);
    for (skel::SkeletonAnimation* copy : figure->afterImages) {
        copy->stopAllActions();
    }
    const std::string animation = figure->currentAnimName;
    figure->playAnimation(11);
    EXPECT_EQ(figure->currentPose, 3);
    EXPECT_EQ(figure->currentAnimName, animation);
    EXPECT_EQ(playing(figure->figure), "shotE");
    for (skel::SkeletonAnimation* copy : figure->afterImages) {
        EXPECT_EQ(copy->getNumberOfRunningActions(), 0);
    }
}

// Pausing stops the live figure only: the after-image fading meanwhile goes on.
TEST_F(PlayerTest, PauseStopsTheLiveFigureOnly) {
    startRound(0);
    PlayerCharacter* figure = player();
    figure->playAnimation(5);
    game.step();
    game.step();
    const float time = figure->figure->getCurrent(0)->time;
    skel::SkeletonAnimation* copy = figure->afterImages[2];
    const uint8_t shown = copy->getOpacity();
    ASSERT_GT(shown, 0);
    figure->pause();
    game.advance(0.1f);
    EXPECT_FLOAT_EQ(figure->figure->getCurrent(0)->time, time);
    EXPECT_LT(copy->getOpacity(), shown);
    figure->resume();
    game.step();
    EXPECT_GT(figure->figure->getCurrent(0)->time, time);
}

// ---- Lazorz --------------------------------------------------------------------------------------------

// A beam at a panel whose enemy is not out flies from the gun to that panel's tap point in 0.05 s and
// goes, with no burst; the first tap's panel takes the first point, the other the second.
TEST_F(PlayerTest, ABeamWithNoEnemyEndsAtTheTapPoint) {
    startRound(3);
    PlayerCharacter* figure = player();
    figure->firstTouchLocation = Vec2(100, 500);
    figure->secondTouchLocation = Vec2(1000, 120);
    figure->figure->update(0.0f);
    struct Case {
        int beam;
        int panel;
        const char* gun;
        Vec2 end;
    };
    const Case cases[] = {{0, 0, "left muzzleflash", {100, 500}}, {1, 5, "right muzzleflash", {1000, 120}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        const Vec2 muzzle = *bonePoint(figure->figure, c.gun);
        figure->lazorzSingleShot(c.beam, c.panel, false, 0);
        const std::vector<Sprite*> beams = roundChildren<Sprite>(kFigureBeamZ);
        ASSERT_EQ(beams.size(), 1u);
        Sprite* beam = beams.front();
        beam->retain();
        EXPECT_TRUE(beam->getPosition().fuzzyEquals(muzzle, 0.01f));
        EXPECT_FLOAT_EQ(beam->getRotation(), beamRotation(muzzle, c.end));
        EXPECT_EQ(beam->getAnchorPoint(), Vec2::ANCHOR_MIDDLE_LEFT);
        const int gone = framesUntil([beam] { return beam->getParent() == nullptr; });
        EXPECT_NEAR(static_cast<float>(gone) * kFrameStep, kFigureBeamSeconds,
                    2 * kFrameStep + kCharacterSlack);
        EXPECT_TRUE(beam->getPosition().fuzzyEquals(c.end, 0.01f));
        beam->release();
        for (char letter : std::string("ABCDEF")) {
            EXPECT_EQ(particlesFrom(round, std::string("lazorz") + letter + ".plist"), 0);
        }
    }
}

// A beam at an enemy that is out ends on its target bone (a thief's head) and bursts there with the
// panel's lazorz particles, which go when they are done.
TEST_F(PlayerTest, ABeamAtAnEnemyBurstsOnIt) {
    startRound(3);
    round->rebuild(round->enemies[3], true);
    for (int panel : {1, 3}) {
        round->enemies[static_cast<std::size_t>(panel)]->moveTime = 0.2f;
        round->enemies[static_cast<std::size_t>(panel)]->sendOut();
    }
    game.advance(0.3f);
    PlayerCharacter* figure = player();
    struct Case {
        int panel;
        const char* bone;
        const char* burst;
    };
    for (const Case& c : {Case{1, "target", "lazorzB.plist"}, Case{3, "head", "lazorzD.plist"}}) {
        SCOPED_TRACE(c.panel);
        const BasicEnemy* enemy = round->enemies[static_cast<std::size_t>(c.panel)];
        const Vec2 target = *bonePoint(enemy->skeleton, c.bone);
        figure->lazorzSingleShot(1, c.panel, true, c.panel);
        Sprite* beam = roundChildren<Sprite>(kFigureBeamZ).front();
        beam->retain();
        framesUntil([beam] { return beam->getParent() == nullptr; });
        EXPECT_TRUE(beam->getPosition().fuzzyEquals(target, 0.01f));
        EXPECT_EQ(particlesFrom(round, c.burst), 1);
        const std::vector<ParticleSystemQuad*> bursts = roundChildren<ParticleSystemQuad>(kBurstZ);
        ASSERT_EQ(bursts.size(), 1u);
        EXPECT_TRUE(bursts.front()->getPosition().fuzzyEquals(beam->getPosition(), 0.01f));
        beam->release();
        game.advance(3.0f);
        EXPECT_EQ(particlesFrom(round, c.burst), 0);
    }
}

// The enemy's beam strikes the glasses: a burst there and the death by the killer's panel.
TEST_F(PlayerTest, StruckByAnEnemysBeamTheFigureDies) {
    startRound(3);
    PlayerCharacter* figure = player();
    figure->killerPanel = 2;
    game.step();
    const Vec2 glasses = *bonePoint(figure->figure, "glasses");
    figure->lazorzParticleTrigger();
    EXPECT_EQ(playing(figure->figure), "shotCLazorz");
    ASSERT_EQ(particlesFrom(round, "lazorzWirebody.plist"), 1);
    EXPECT_TRUE(
        roundChildren<ParticleSystemQuad>(kBurstZ).front()->getPosition().fuzzyEquals(glasses, 0.01f));
}

// ---- Death particles -------------------------------------------------------------------------------------

// An Uzi death makes exactly five particles, 0.05 s apart, from the panel across the killer, each on
// its own bone of the figure.
TEST_F(PlayerTest, AnUziDeathMakesFiveMirroredParticles) {
    startRound(4);
    PlayerCharacter* figure = player();
    figure->killerPanel = 1;
    figure->uziParticleCount = 0;
    figure->uziDeathUpdate();
    figure->schedule(schedule_selector(PlayerCharacter::uziDeathUpdate), kUziParticleInterval);
    figure->schedule(schedule_selector(PlayerCharacter::multiParticleUpdate));
    std::vector<int> madeAt{0};
    for (int frame = 1; frame <= 30; ++frame) {
        game.step();
        if (figure->extraParticles.size() > madeAt.size()) {
            madeAt.push_back(frame);
        }
    }
    ASSERT_EQ(figure->extraParticles.size(), 5u);
    EXPECT_EQ(particlesFrom(figure, "uziE.plist"), 5);
    for (std::size_t i = 1; i < madeAt.size(); ++i) {
        EXPECT_NEAR(static_cast<float>(madeAt[i] - madeAt[i - 1]) * kFrameStep, kUziParticleInterval,
                    2 * kFrameStep + kCharacterSlack);
    }
    for (std::size_t i = 0; i < 5; ++i) {
        const Vec2 bone = *bonePoint(figure->figure, "particle" + std::to_string(i + 1));
        EXPECT_TRUE(
            figure->extraParticles[i]->getPosition().fuzzyEquals(figure->convertToNodeSpace(bone), 0.5f));
        EXPECT_EQ(figure->extraParticles[i]->getLocalZOrder(), -10);
    }
}

// ---- What a player sees --------------------------------------------------------------------------------

TEST_F(PlayerTest, TheFigureIsDrawnInTheMiddle) {
    startRound(0);
    game.step();
    const Rect box = player()->figure->getBoundingBox();
    auto drawnPixels = [&] {
        int drawn = 0;
        for (int i = 1; i < 10; ++i) {
            for (int j = 1; j < 10; ++j) {
                const Vec2 point(box.getMinX() + box.size.width * static_cast<float>(i) / 10,
                                 box.getMinY() + box.size.height * static_cast<float>(j) / 10);
                drawn += game.pixel(point) != StandInRound::kBackground ? 1 : 0;
            }
        }
        return drawn;
    };
    game.step();
    EXPECT_GT(drawnPixels(), 10);
    EXPECT_EQ(game.pixel(Vec2(box.getMinX() - 20, box.getMidY())), StandInRound::kBackground);
    player()->figure->setVisible(false);
    game.step();
    EXPECT_EQ(drawnPixels(), 0);
}

} // namespace
} // namespace kovra::test
