// The round layer's shots and scoring: the panel taps and their 0.02 s window, resolving a shot,
// grades, points, coins, thieves' drops, misses and the third-miss failure, and the floating texts
// and thief-item icons.
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/RandomHelper.h"
#include "engine/core/Touch.h"
#include "engine/math/AffineTransform.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/BoneEffects.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/MissDisplay.h"
#include "game/rounds/PanelTable.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/rounds/RoundNames.h"
#include "game/rounds/RoundRules.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/WeaponModes.h"

#include <string>

using namespace kovra;

namespace {

using namespace kovra::weapons;

constexpr Color3B kCoinTextColour{253, 203, 0};
constexpr Color3B kFailColour{255, 0, 0};
constexpr int kLeftGun = 0;
constexpr int kRightGun = 1;

constexpr int kFloatingZ = 10;
constexpr int kFloatingZAfterGameOver = 20;
constexpr float kFloatingSeconds = 1.5f;
constexpr float kHudGap = 0.1f; // of the score line's height, kept free under it
constexpr float kLongerFloatingSeconds = 2.0f;
constexpr float kFloatingFadeSeconds = 0.5f;
constexpr float kFloatingRiseShare = 0.3f; // of the height
constexpr float kFloatingEaseRate = 5.0f;

constexpr float kIconHeightShare = 0.7f; // of the score line's height
constexpr float kIconPopDelay = 1.25f;

// The beams' advance before they are aimed, so that the guns stand where the new pose puts them.
constexpr float kBeamPoseStep = 0.01f;

} // namespace

// ---- Taps --------------------------------------------------------------------------------------------

bool GameScene::onPanelTouch(Touch* touch, Event* event) {
    // Returning false leaves the touch unclaimed by this listener: this happens while paused,
    // while a scene change is pending, when there is no target, or when the touch lands outside
    // the panel area's content box.
    Node* area = event->getCurrentTarget();
    if (paused || sceneChangePending || area == nullptr) {
        return false;
    }
    const Vec2 local = area->convertToNodeSpace(touch->getLocation());
    const Size size = area->getContentSize();
    if (!Rect(0, 0, size.width, size.height).containsPoint(local)) {
        return false;
    }
    // The area's tag is the panel index recorded as a target.
    const int panel = area->getTag();
    const Vec2 location = touch->getLocation();
    // With shooting off, a tap inside the area is still claimed but nothing is recorded.
    if (shootingEnabled) {
        // The first tap opens the window, and lockTouch resolves it when the window closes. Later
        // taps in the window are ignored by single-target weapons. Otherwise each one overwrites
        // the second target, so only the last of them counts.
        if (pendingTapCount == 0) {
            firstTarget = panel;
            firstTouchLocation = location;
            pendingTapCount = 1;
            scheduleOnce(schedule_selector(GameScene::lockTouch), kShotWindowSeconds);
        } else if (!singleTargetWeapon) {
            secondTarget = panel;
            secondTouchLocation = location;
        }
    }
    return true;
}

// ---- Resolving a shot --------------------------------------------------------------------------------

void GameScene::lockTouch(float) {
    unschedule(schedule_selector(GameScene::lockTouch));
    // Two taps on the same panel make one shot, and so one gunshot sound.
    if (secondTarget == firstTarget) {
        secondTarget = -1;
    }
    // The locations reach the player before the pose is played and any beam is fired.
    player->firstTouchLocation = firstTouchLocation;
    player->secondTouchLocation = secondTouchLocation;
    playShotPose();
    if (player->weaponMode == kLazorz) {
        fireLazorzBeams();
    }
    // One gunshot sound per target, so a pair of panels sounds twice.
    playGunshotSfx();
    if (secondTarget != -1) {
        playGunshotSfx();
    }
    if (introRound) {
        resolveIntroShot();
    } else {
        resolveRoundShot();
    }
    // Resetting after resolving lets the next tap open a fresh window. -1 stands for no target.
    pendingTapCount = 0;
    firstTarget = -1;
    secondTarget = -1;
}

void GameScene::playShotPose() {
    // A single shot asks for the pose of the panel paired with itself. A negative index plays no
    // pose.
    const int pose =
        secondTarget != -1 ? poseIndex(firstTarget, secondTarget) : poseIndex(firstTarget, firstTarget);
    if (pose >= 0) {
        player->playAnimation(pose);
    }
}

// Single shots on the left take the left gun, on the right the right gun; a pair on the right side
// crosses the guns, every other pair takes the lower panel with the left gun.
void GameScene::fireLazorzBeams() {
    if (player->currentFigure == nullptr) {
        return;
    }
    // posePanels reads the pose that playShotPose just set.
    player->currentFigure->update(kBeamPoseStep);
    const PosePanels panels = posePanels(player->currentPose);
    if (!isPanel(panels.first)) {
        return;
    }
    const auto beam = [this](int gun, int panel) {
        // Whether the panel's enemy is active is passed on as the beam's out flag.
        const bool out = enemies[static_cast<std::size_t>(panel)]->active;
        player->lazorzSingleShot(gun, panel, out, firstTarget);
    };
    if (panels.first == panels.second) {
        beam(kPanels[static_cast<std::size_t>(panels.first)].rightSide ? kRightGun : kLeftGun, panels.first);
        return;
    }
    // Only the first panel's side is checked. When it is on the right, the left gun takes the
    // second panel and the right gun the first.
    const bool bothRight = kPanels[static_cast<std::size_t>(panels.first)].rightSide;
    beam(kLeftGun, bothRight ? panels.second : panels.first);
    beam(kRightGun, bothRight ? panels.first : panels.second);
}

bool GameScene::shootAt(int panel) {
    BasicEnemy* enemy = enemies[static_cast<std::size_t>(panel)];
    // Only a hit, as the enemy reports it, counts a kill, grades and scores it, and pays out a
    // thief's drop.
    if (!enemy->hasBeenHit()) {
        return false;
    }
    kills += 1;
    showReactionLabelAndAddScore(enemy);
    if (enemy->isThief) {
        killedThief(enemy->thiefReward);
    }
    return true;
}

void GameScene::resolveRoundShot() {
    // The second target is shot before the first, so its points are added first. A first target
    // that is not a panel still counts as a miss, while a missing second target counts nothing.
    // Miss marks then follow in tap order.
    const bool secondMissed = isPanel(secondTarget) && !shootAt(secondTarget);
    if (!isPanel(firstTarget) || !shootAt(firstTarget)) {
        countMiss(firstTouchLocation);
    }
    if (secondMissed) {
        countMiss(secondTouchLocation);
    }
    // failedByMisses keeps the failure from running again for later misses.
    if (missDisplay->misses >= kMissesAllowed && !failedByMisses) {
        failByMisses();
    }
}

// The intro counts nothing: it moves on when the enemies it sent are down.
void GameScene::resolveIntroShot() {
    // Hits are only checked here; nothing is scored, graded or counted as a miss.
    const bool secondHit =
        isPanel(secondTarget) && enemies[static_cast<std::size_t>(secondTarget)]->hasBeenHit();
    const bool firstHit =
        isPanel(firstTarget) && enemies[static_cast<std::size_t>(firstTarget)]->hasBeenHit();
    const auto hitPanel = [&](int panel) {
        return (firstHit && firstTarget == panel) || (secondHit && secondTarget == panel);
    };
    const auto cleared = [this](int panel) {
        const BasicEnemy* enemy = enemies[static_cast<std::size_t>(panel)];
        return !enemy->active || enemy->dying;
    };
    // At stage 0, a hit on panel 1 moves on. Single-target weapons end the intro there; other
    // weapons hide the prompt and send the double enemies after a delay.
    if (introStage == 0 && hitPanel(1)) {
        introStage = 1;
        if (singleTargetWeapon) {
            endTuteTransition();
        } else {
            promptLabel->setVisible(false);
            scheduleOnce(schedule_selector(GameScene::spawnTuteDoubleEnemies), kIntroSecondStageDelay);
        }
    } else if ((hitPanel(1) || hitPanel(4)) && cleared(1) && cleared(4)) {
        endTuteTransition();
    }
    // Misses in the intro show the mark and sound but add nothing to the miss display.
    if (!firstHit) {
        showMissGraphic(firstTouchLocation);
    }
    if (isPanel(secondTarget) && !secondHit) {
        showMissGraphic(secondTouchLocation);
    }
}

void GameScene::countMiss(Vec2 where) {
    showMissGraphic(where);
    missDisplay->addMiss();
}

// Runs once: shooting stays off for the rest of the round, which ends at the next enemy's shot.
void GameScene::failByMisses() {
    shootingEnabled = false;
    failedByMisses = true;
    // Without a current figure, only the flags and the floating text apply.
    if (skel::SkeletonAnimation* figure = player->currentFigure) {
        figure->stopAllActions();
        // The shotgun's dishonour pose is forced later by the player. Other weapons queue one of
        // three dishonor animations after the current one and make the figure fully opaque.
        if (weaponMode == kShotgun) {
            player->scheduleOnce(schedule_selector(PlayerCharacter::forceDishonourAnimation),
                                 kDishonourDelay);
        } else {
            figure->addAnimation(0, player->modifyAnimName("dishonor" + std::to_string(random(1, 3))), false);
            figure->setOpacity(255);
        }
    }
    addFloatingLabel("FAIL! Too many misses!", kFailColour, true);
}

// ---- Sounds ------------------------------------------------------------------------------------------

void GameScene::playGunshotSfx(bool) {
    // The sound name is the weapon's name followed by a variant from 1 to kGunshotVariants.
    const std::string name =
        weaponModeName(weaponMode, false, false) + std::to_string(random(1, kGunshotVariants));
    app->playSfx(name.c_str());
    // Rescheduling means a pair of shots yields one reload sound, kShotgunReloadDelay after the
    // last shot.
    if (weaponMode == kShotgun) {
        unschedule(schedule_selector(GameScene::shotgunRecoilSfx));
        scheduleOnce(schedule_selector(GameScene::shotgunRecoilSfx), kShotgunReloadDelay);
    }
}

void GameScene::shotgunRecoilSfx(float) {
    app->playSfx("shotgunReload");
}

// ---- Grades, points and coins ------------------------------------------------------------------------

void GameScene::showReactionLabelAndAddScore(BasicEnemy* enemy) {
    // Reaction time goes from seconds to hundredths, so 0.37 s grades as 37. The same value is
    // kept in reactionTimes.
    const float hundredths = enemy->reactionTime * 100.0f;
    const Grade grade = gradeFor(hundredths);
    // Grade tags are reused round robin, and the oldest is restarted. With no tags, the points are
    // still added.
    if (!reactionTags.empty()) {
        skel::SkeletonAnimation* tag = reactionTags[static_cast<std::size_t>(nextReactionTag)];
        tag->stopAllActions();
        tag->setOpacity(255);
        // Returning to the setup pose keeps an earlier grade's animation from showing through the
        // new one.
        tag->setToSetupPose();
        tag->setAnimation(0, std::string(grade.animation), false);
        tag->setPosition(gradePlaceClearOfHud(gradeLabelPlace(enemy->panel, visibleSize)));
        nextReactionTag = (nextReactionTag + 1) % static_cast<int>(reactionTags.size());
    }
    addToScore(grade.points);
    reactionTimes.push_back(hundredths);
}

// On a 4:3 screen a grade on a top panel would pop and drift into the score line: it goes down as far
// as it must to stay under the score line, the miss marks and the thief icons, unless it is beside them.
Vec2 GameScene::gradePlaceClearOfHud(Vec2 place) const {
    // The HUD box is the union of the score line, every miss mark (taken from the miss display's
    // space into this layer's) and every thief icon.
    Rect hud = scoreLabel->getBoundingBox();
    for (const Sprite* mark : missDisplay->marks) {
        hud = hud.unionWithRect(
            RectApplyAffineTransform(mark->getBoundingBox(), missDisplay->getNodeToParentAffineTransform()));
    }
    for (const Sprite* icon : thiefItemIcons) {
        hud = hud.unionWithRect(icon->getBoundingBox());
    }
    // gradeSweep is the box a grade covers as it pops and drifts, offset from its place.
    const Rect grade(place + gradeSweep.origin, gradeSweep.size);
    const bool beside = grade.getMaxX() < hud.getMinX() || grade.getMinX() > hud.getMaxX();
    // Example: a HUD box with bottom 900 and height 100 gives a lowest of 890, and a grade whose
    // top would reach 920 is moved down 30.
    const float lowest = hud.getMinY() - kHudGap * hud.size.height;
    if (!beside && grade.getMaxY() > lowest) {
        place.y -= grade.getMaxY() - lowest;
    }
    return place;
}

void GameScene::addToScore(int points) {
    // Each call adds at most one thief allowance and one coin award, however large the points.
    score += points;
    thiefPointsCounter += points;
    coinPointsCounter += points;
    scoreLabel->setString("SCORE: " + std::to_string(score));
    // Once the counter reaches kFirstThiefPoints, only kThiefPointsStep is taken off it. Later
    // allowances therefore come every kThiefPointsStep points after the first.
    if (thiefPointsCounter >= kFirstThiefPoints) {
        thiefAllowance += 1;
        thiefPointsCounter -= kThiefPointsStep;
    }
    if (coinPointsCounter >= kPointsPerCoinAward) {
        coinPointsCounter -= kPointsPerCoinAward;
        addToCoins(kCoinUnitsPerAward);
        app->playSfx("coinsAwarded");
    }
}

void GameScene::addToCoins(int units) {
    // The multiplier applies before crediting. The floating text and its amount appear only when
    // the coins were taken.
    const int coins = units * coinMultiplier;
    if (creditCoins(coins)) {
        addFloatingLabel(coinAwardText(coins).c_str(), kCoinTextColour, false);
    }
}

// Coins a save that failed its check did not take are neither counted for the round nor announced.
bool GameScene::creditCoins(int coins) {
    if (!app->addToCoins(coins, true)) {
        return false;
    }
    roundCoins += coins;
    return true;
}

void GameScene::killedThief(int dropKind) {
    // Kind 0 credits multiplied coins with no floating text, kind 1 counts an item and kind 2 a
    // rare item. Any other kind gives nothing.
    switch (dropKind) {
    case 0: {
        creditCoins(kThiefCoinUnits * coinMultiplier);
        break;
    }
    case 1:
        itemsWon += 1;
        break;
    case 2:
        rareItemsWon += 1;
        break;
    default:
        break;
    }
}

// ---- Marks and texts ---------------------------------------------------------------------------------

void GameScene::showMissGraphic(Vec2 where) {
    // Miss decals are reused round robin. Each one restarts at full opacity, fades out over
    // kMissDecalFadeSeconds and plays one of kMissSoundVariants sounds.
    Sprite* decal = missDecals[static_cast<std::size_t>(nextMissDecal)];
    decal->stopAllActions();
    // The touch location is in world space and the decal is this layer's child.
    decal->setPosition(convertToNodeSpace(where));
    decal->setOpacity(255);
    decal->runAction(FadeTo::create(kMissDecalFadeSeconds, 0));
    app->playSfx(("miss" + std::to_string(random(1, kMissSoundVariants))).c_str());
    nextMissDecal = (nextMissDecal + 1) % static_cast<int>(missDecals.size());
}

void GameScene::addFloatingLabel(const char* text, Color3B colour, bool longer) {
    if (DoubleLabel* label = makeFloatingLabel(text, colour)) {
        // Anchored at its middle top at y 0, the text starts below the bottom edge and rises to
        // 0.3 of the visible height.
        label->setPosition(Vec2(visibleSize.width / 2, 0.0f));
        floatTo(label, Vec2(visibleSize.width / 2, kFloatingRiseShare * visibleSize.height),
                longer ? kLongerFloatingSeconds : kFloatingSeconds);
    }
}

DoubleLabel* GameScene::makeFloatingLabel(const std::string& text, Color3B colour) {
    DoubleLabel* label = DoubleLabel::create();
    // A text whose fonts fail to set up is dropped, and callers then show nothing.
    if (label == nullptr || !label->setup(kRoundFont, kRoundOverlayFont)) {
        return nullptr;
    }
    label->setString(text);
    label->setColor(colour);
    label->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    addChild(label, gameOver ? kFloatingZAfterGameOver : kFloatingZ);
    return label;
}

void GameScene::floatTo(DoubleLabel* label, Vec2 to, float seconds) {
    // The text stays opaque until the last kFloatingFadeSeconds. A 1.5 s text holds for 1.0 s, a
    // 2.0 s one for 1.5 s.
    auto* fade = Sequence::create(DelayTime::create(seconds - kFloatingFadeSeconds),
                                  FadeTo::create(kFloatingFadeSeconds, 0), nullptr);
    auto* rise = EaseOut::create(MoveTo::create(seconds, to), kFloatingEaseRate);
    // The text removes itself once both the fade and the rise are done.
    label->runAction(Sequence::create(Spawn::create(fade, rise, nullptr),
                                      CallFuncN::create([](Node* node) { removeNode(node); }), nullptr));
}

void GameScene::removeNode(Node* node) {
    node->removeFromParentAndCleanup(true);
}

void GameScene::addThiefItemIcon(bool rare) {
    if (scoreLabel == nullptr) {
        log("GameScene: no score line to put the thief's item beside");
        return;
    }
    Sprite* icon = Sprite::createWithSpriteFrameName(rare ? "thiefItemIconRare.png" : "thiefItemIcon.png");
    if (icon == nullptr || icon->getContentSize().height <= 0.0f) {
        return;
    }
    icon->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // The icon is scaled so its height is 0.7 of the score line's.
    const float scale =
        kIconHeightShare * scoreLabel->getBoundingBox().size.height / icon->getContentSize().height;
    icon->setScale(scale);
    const float width = icon->getBoundingBox().size.width;
    // Icons line up leftward from the score line's position. With an icon 40 wide, the first is
    // centred 30 left of it, the second 78 and the third 126.
    icon->setPosition(Vec2(scoreLabel->getPositionX() - 0.75f * width -
                               1.2f * width * static_cast<float>(thiefItemIcons.size()),
                           scoreLabel->getPositionY()));
    thiefItemIcons.push_back(icon);
    // The icon starts invisible at scale 0. After kIconPopDelay it overshoots to 1.1, dips to 0.9
    // and settles at full size 0.65 s later.
    icon->setScale(0.0f);
    addChild(icon, scoreLabel->getLocalZOrder());
    icon->runAction(Sequence::create(DelayTime::create(kIconPopDelay), ScaleTo::create(0.25f, 1.1f * scale),
                                     ScaleTo::create(0.25f, 0.9f * scale), ScaleTo::create(0.15f, scale),
                                     nullptr));
}
