// The enemy: set-up for a panel, its timeline out and back, being shot, and the deaths by weapon.
#include "game/rounds/BasicEnemy.h"

#include "engine/core/Log.h"
#include "engine/core/RandomHelper.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/Slot.h"
#include "game/rounds/BoneEffects.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/PanelTable.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/rounds/RoundNames.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/ItemCatalogue.h"
#include "game/shell/WeaponModes.h"

#include <cassert>
#include <new>

using namespace kovra;

namespace {

using namespace kovra::weapons;

// Indexes kPanels without a bounds check. It is only reached with the panel stored by
// setupWithPanel, which refuses any panel that isPanel rejects.
const PanelInfo& panelInfo(int panel) {
    return kPanels[static_cast<std::size_t>(panel)];
}

// The figure's box height, or 0 (logged) when the file gives it none.
double figureBoxHeight(const skel::SkeletonAnimation* figure, const std::string& file) {
    // A figure sized from a file with nothing drawn in "entry" reports 0. The height is returned
    // as it is, and the caller skips scaling when it is 0 or less.
    const double height = figure->getBoundingBox().size.height;
    if (height <= 0.0) {
        log("BasicEnemy: %s has nothing to draw in \"entry\"; it keeps its own size", file.c_str());
    }
    return height;
}

// A delay and then the call, built as one action to run on whichever node should own the timing.
// The trailing nullptr ends Sequence::create's argument list.
FiniteTimeAction* after(float seconds, std::function<void()> then) {
    return Sequence::create(DelayTime::create(seconds), CallFunc::create(std::move(then)), nullptr);
}

} // namespace

// moveTime and fireDelay have no default in the class, so they start from the initial constants
// here.
BasicEnemy::BasicEnemy() : moveTime(kInitialMoveTime), fireDelay(kInitialFireDelay) {}

BasicEnemy* BasicEnemy::create() {
    // The nothrow new yields null instead of throwing. A failed init deletes the half-made node,
    // and deleting null does nothing.
    auto* enemy = new (std::nothrow) BasicEnemy();
    if (enemy != nullptr && enemy->init()) {
        enemy->autorelease();
        return enemy;
    }
    delete enemy;
    return nullptr;
}

bool BasicEnemy::init() {
    if (!Node::init()) {
        return false;
    }
    // Cached once; setupWithPanel refuses to run while app is null.
    app = AppDelegate::get();
    visibleSize = Director::getInstance()->getVisibleSize();
    return true;
}

std::string BasicEnemy::getLetterAppendage(int panel) {
    return panelLetter(panel);
}

// ---- Set-up ----------------------------------------------------------------------------------------

void BasicEnemy::setupWithPanel(int newPanel, bool thief) {
    if (!isPanel(newPanel) || app == nullptr) {
        log("BasicEnemy: refused a set-up for panel %d", newPanel);
        assert(false && "an enemy stands on a panel 0 to 5 of a running game");
        return;
    }
    panel = newPanel;
    // The weapon is read from the equipped item at set-up, so a weapon change shows only after the
    // next setupWithPanel.
    weaponMode = app->getEquippedItem(ItemCategory::Weapons);
    isThief = thief;
    const std::string file = enemySkeletonFile(panel, isThief, weaponMode);
    weaponSuffix = ::weaponSuffix(weaponMode);
    skeleton = makeFigure(file);
    // Both figures come from the same file: one steps out and fires, the other plays the death in
    // its place.
    deathSkeleton = makeFigure(file);
    if (skeleton == nullptr || deathSkeleton == nullptr) {
        log("BasicEnemy: the enemy of panel %d cannot be built from %s and stays in", panel, file.c_str());
        // Both are nulled so that reset and sendOut, which test only skeleton, never act on a
        // half-built pair.
        skeleton = deathSkeleton = nullptr;
        return;
    }
    const double height = figureBoxHeight(skeleton, file);
    if (height > 0.0) {
        // Scales the figure's box to kEnemyHeightShare of the screen height. For example, a
        // 400-high box meant to fill 300 of the screen's height gets scale 0.75.
        skeleton->setScale(static_cast<float>(visibleSize.height * kEnemyHeightShare / height));
    }
    addChild(skeleton, 0);
    // The death figure copies the scale before the mirror flip below, so both figures end up the
    // same size and facing the same way.
    deathSkeleton->setScale(skeleton->getScaleX());
    deathSkeleton->setOpacity(0);
    addChild(deathSkeleton, 0);
    if (panelInfo(panel).rightSide) {
        // Right-side panels face left by negating scaleX; the death figure takes the negated
        // value.
        skeleton->setScaleX(-skeleton->getScaleX());
        deathSkeleton->setScaleX(skeleton->getScaleX());
    }
    // Runs after scaling, so the box width it reads is the drawn width.
    placeForPanel();
    makeHitParticle();
    // particlePosUpdate keeps the hit particle on this bone: the decal bone for Paintball,
    // "particle" for the others.
    particleBone = weaponMode == kPaintball ? "shot decal" : "particle";
    // Leaves the new enemy hidden at its start position, idle, with one hit left.
    reset();
}

skel::SkeletonAnimation* BasicEnemy::makeFigure(const std::string& file) {
    skel::SkeletonAnimation* figure = skel::SkeletonAnimation::createWithData(app->getSkeletonData(file));
    if (figure != nullptr) {
        // The figure is posed at the start of "entry" straight away, so its bounding box has a
        // size before it is ever shown.
        figure->setAnimation(0, "entry", false);
        figure->update(0.0f);
    }
    return figure;
}

void BasicEnemy::placeForPanel() {
    const PanelInfo& info = panelInfo(panel);
    const float w = visibleSize.width;
    const double h = visibleSize.height;
    const float boxWidth = skeleton->getBoundingBox().size.width;
    float y = static_cast<float>(h * 0.5);
    if (info.row == PanelRow::Top) {
        // Top row sits kEnemyRowInset of the height below the top edge, bottom row the same
        // distance above the bottom, and any other row at mid-height.
        y = static_cast<float>(h - h * kEnemyRowInset);
    } else if (info.row == PanelRow::Bottom) {
        y = static_cast<float>(h * kEnemyRowInset);
    }
    const float startOffset = kEnemyStartOutside * boxWidth;
    const float targetOffset = info.targetInset * boxWidth;
    // The start is kEnemyStartOutside box widths beyond the screen edge, and the target is
    // targetInset box widths inside it. For example, a 200-wide box with targetInset 0.5 on a
    // 1000-wide screen stands at x 900 on the right and x 100 on the left.
    startPosition = info.rightSide ? Vec2(w + startOffset, y) : Vec2(-startOffset, y);
    targetPosition = info.rightSide ? Vec2(w - targetOffset, y) : Vec2(targetOffset, y);
}

void BasicEnemy::makeHitParticle() {
    const int z = weaponMode == kPaintball ? kPaintHitParticleZ : kHitParticleZ;
    hitParticle =
        addParticle(this, weaponParticleFile(weaponMode, panelLetter(panel)), app->resourceScale, z);
    if (hitParticle != nullptr) {
        // Created stopped; basicDeath restarts it with resetSystem at each death.
        hitParticle->stopSystem();
    }
}

// ---- Timeline ----------------------------------------------------------------------------------------

void BasicEnemy::reset(float) {
    // The counters and flags are cleared even when there is no figure, so hasBeenHit still refuses
    // hits on such an enemy.
    dying = false;
    active = false;
    frameCount = 0.0f;
    secondsOut = 0.0f;
    hitsLeft = 1;
    phase = 0;
    if (skeleton == nullptr) {
        return;
    }
    // Cancels any MoveTo still running (a thief's exit, a step out) before the figure jumps back
    // to the start.
    skeleton->stopAllActions();
    skeleton->setColor(Color3B::WHITE);
    deathSkeleton->setColor(Color3B::WHITE);
    skeleton->setToSetupPose();
    skeleton->setOpacity(255);
    skeleton->setPosition(startPosition);
    // Hidden until the next sendOut or spawnInTute makes it visible.
    skeleton->setVisible(false);
}

void BasicEnemy::sendOut() {
    if (skeleton == nullptr) {
        log("BasicEnemy: the enemy of panel %d has no figure to send out", panel);
        return;
    }
    active = true;
    skeleton->runAction(MoveTo::create(moveTime, targetPosition));
    // Both timers count from now: arrival after moveTime, and "entry" replayed kEntryLead earlier
    // so the figure finishes stepping in as it lands.
    scheduleOnce(schedule_selector(BasicEnemy::finishedMove), moveTime);
    scheduleOnce(schedule_selector(BasicEnemy::playEntryAnimation), moveTime - kEntryLead);
    // update counts frames and seconds only while active; these make up reactionTime at the kill.
    scheduleUpdate();
    skeleton->setVisible(true);
}

void BasicEnemy::spawnInTute(float) {
    if (skeleton == nullptr) {
        log("BasicEnemy: the enemy of panel %d has no figure to send out", panel);
        return;
    }
    active = true;
    skeleton->runAction(MoveTo::create(moveTime, targetPosition));
    // No finishedMove is scheduled here, so the enemy never aims or fires.
    scheduleOnce(schedule_selector(BasicEnemy::playEntryAnimation), moveTime - kEntryLead);
    skeleton->setVisible(true);
}

void BasicEnemy::playEntryAnimation(float) {
    skeleton->setAnimation(0, "entry", false);
}

void BasicEnemy::finishedMove(float) {
    if (isThief) {
        skeleton->setAnimation(0, "idle", false);
        scheduleOnce(schedule_selector(BasicEnemy::thiefExit), kThiefIdleSeconds);
        return;
    }
    // The shot goes off fireDelay after arrival, and "aim" starts kAimLead before it.
    scheduleOnce(schedule_selector(BasicEnemy::shotReady), fireDelay);
    scheduleOnce(schedule_selector(BasicEnemy::playAimAnimation), fireDelay - kAimLead);
}

void BasicEnemy::playAimAnimation(float) {
    skeleton->setAnimation(0, "aim", false);
    // gunmanDeathName reads phase, so an aiming gunman dies differently from one still stepping
    // out.
    phase = 1;
}

// The round ends at the first shot that goes off; a later one (an enemy the round did not stop)
// changes nothing.
void BasicEnemy::shotReady(float) {
    GameScene* layer = round();
    // Once the round is over, a later shot plays nothing and does not call enemyFired again.
    if (layer != nullptr && layer->gameOver) {
        return;
    }
    skeleton->setAnimation(0, "fire", false);
    const int celebration = random(1, kCelebrationCount);
    const bool heldAtEnd = celebration == kCelebrationCount && panelInfo(panel).row != PanelRow::Bottom;
    // A celebration from 1 to kCelebrationCount is queued after "fire". Only the last one, off the
    // bottom row, plays once and holds its last pose; every other case loops.
    skeleton->addAnimation(0, "celebration" + std::to_string(celebration), !heldAtEnd, kCelebrationDelay);
    phase = 2;
    if (layer != nullptr) {
        // The round hears of the shot before the beam is fired.
        layer->enemyFired(this);
    }
    if (weaponMode == kLazorz) {
        fireLazorzBeam();
    }
}

void BasicEnemy::fireLazorzBeam() {
    if (player == nullptr) {
        log("BasicEnemy: no player figure to fire at");
        return;
    }
    // A missing bone on either figure (logged by bonePoint) skips the beam only.
    const std::optional<Vec2> muzzle = bonePoint(skeleton, "muzzleFlash");
    const std::optional<Vec2> glasses = bonePoint(player->figure, "glasses");
    if (muzzle && glasses) {
        fireBeam(getParent(), "enemyLazor.png", *muzzle, *glasses, kEnemyBeamSeconds, kBeamZ);
    }
    PlayerCharacter* target = player;
    // The trigger runs as an action on the player node and captures only the player, so it fires
    // kEnemyBeamSeconds later whatever this enemy does next, and it pauses with the player.
    player->runAction(after(kEnemyBeamSeconds, [target] { target->lazorzParticleTrigger(); }));
}

void BasicEnemy::thiefExit(float) {
    skeleton->setAnimation(0, "exit", false);
    skeleton->runAction(MoveTo::create(moveTime, startPosition));
    // reset hides the thief once it is back off-screen.
    scheduleOnce(schedule_selector(BasicEnemy::reset), moveTime);
}

// ---- Being shot ----------------------------------------------------------------------------------------

bool BasicEnemy::hasBeenHit() {
    // Hits while idle, or after the killing hit, are misses.
    if (!active || hitsLeft < 1) {
        return false;
    }
    hitsLeft -= 1;
    // An enemy given more than one hit only loses one per shot and reports a hit, without dying.
    if (hitsLeft > 0) {
        return true;
    }
    // The frames' own lengths: frames times the last one's length would grade a slow last frame for
    // every frame before it.
    reactionTime = secondsOut;
    frameCount = 0.0f;
    secondsOut = 0.0f;
    // Cancels every scheduled callback of this node (pending arrival, aim, shot, exit or reset,
    // and an earlier death's timers), so a killed enemy never fires. startDeath then schedules its
    // own.
    unscheduleAllCallbacks();
    // A death still showing ends here, so its Uzi particles never outnumber the figure's bones.
    removeParticles(extraParticles);
    if (isThief) {
        killThief();
    } else {
        killGunman();
    }
    return true;
}

void BasicEnemy::killThief() {
    // The loot is rolled first, because thiefDeathName picks the death from thiefReward.
    dropThiefLoot();
    startDeath(thiefDeathName(static_cast<ThiefDrop>(thiefReward), panel, weaponMode), kThiefDeath);
    skeleton->stopAllActions();
    // Except with Lazorz, the main figure vanishes at once back at the start. startDeath has
    // already copied its position to the death figure.
    if (weaponMode != kLazorz) {
        skeleton->setToSetupPose();
        skeleton->setOpacity(0);
        skeleton->setPosition(startPosition);
    }
    // Out, with no hit left, until then: a second shot at the dead thief misses.
    scheduleOnce(schedule_selector(BasicEnemy::reset), kThiefResetDelay);
}

void BasicEnemy::dropThiefLoot() {
    const GameScene* layer = round();
    // Missing round data counts as nothing won yet.
    const int roll = random(1, kDropRollRange);
    const ThiefDrop drop =
        thiefDrop(roll, layer != nullptr ? layer->itemsWon : 0, layer != nullptr ? layer->rareItemsWon : 0,
                  app->thiefItems.size(), app->rareThiefItems.size());
    thiefReward = static_cast<int>(drop);
    // Each drop shows its sound and text kDropShowDelay later, as a timer on this node.
    switch (drop) {
    case ThiefDrop::Coins:
        scheduleOnce(schedule_selector(BasicEnemy::thiefItemSfx1), kDropShowDelay);
        break;
    case ThiefDrop::Item:
        scheduleOnce(schedule_selector(BasicEnemy::thiefItemSfx2), kDropShowDelay);
        break;
    case ThiefDrop::RareItem:
        scheduleOnce(schedule_selector(BasicEnemy::thiefItemSfx3), kDropShowDelay);
        break;
    }
}

// A Lazorz gunman stays out, frozen, until its death starts 0.05 s later; with no hit left a second
// shot in that time misses instead of killing it again.
void BasicEnemy::killGunman() {
    active = false;
    // The death name takes phase before it is cleared below.
    startDeath(gunmanDeathName(phase, random(1, kDeathVariants)), kGunmanDeath);
    if (weaponMode != kLazorz) {
        // reset comes after startDeath, so the death figure has already copied the spot where the
        // gunman stood.
        reset();
        return;
    }
    dying = true;
    active = true;
    frameCount = 0.0f;
    secondsOut = 0.0f;
    hitsLeft = 0;
    // Stops the step-out, freezing the gunman where it was hit while its death waits.
    skeleton->stopAllActions();
    phase = 0;
}

// The death figure plays the death (a Lazorz one after its pause), the death is cleared when the
// timing says, and the weapon's effect starts.
void BasicEnemy::startDeath(const std::string& name, const DeathTiming& timing) {
    if (weaponMode == kLazorz) {
        startLazorzDeath(name);
    } else {
        showDeath(name, timing.fadeDelay);
    }
    // resetDeath is scheduled for every weapon, Lazorz included, so the death figure is always
    // hidden again.
    scheduleOnce(schedule_selector(BasicEnemy::resetDeath), timing.resetDeath);
    selectDeathParticle();
}

void BasicEnemy::clearDeathFigure() {
    deathSkeleton->stopAllActions();
    // Also cancels a Lazorz death still waiting, since that wait is an action on this figure.
    deathSkeleton->clearTracks();
    deathSkeleton->setToSetupPose();
}

void BasicEnemy::showDeathFigure(const std::string& name) {
    clearDeathFigure();
    deathSkeleton->setPosition(skeleton->getPosition());
    deathSkeleton->setAnimation(0, name, false);
    // Shown at full opacity, because resetDeath and set-up leave it at 0.
    deathSkeleton->setOpacity(255);
}

void BasicEnemy::showDeath(const std::string& name, float fadeDelay) {
    showDeathFigure(name);
    deathSkeleton->runAction(
        Sequence::create(DelayTime::create(fadeDelay), FadeTo::create(kDeathFadeSeconds, 0), nullptr));
}

void BasicEnemy::startLazorzDeath(const std::string& name) {
    clearDeathFigure();
    // Clearing the main figure's tracks freezes it in its current pose until the death figure
    // takes over.
    skeleton->clearTracks();
    // The wait runs on the death figure, so clearDeathFigure (in resetDeath or a newer death)
    // cancels a death that has not started yet.
    deathSkeleton->runAction(
        after(kLazorzDeathDelay, [this, name] { playLazorzDeathAnimWithName(name, false); }));
}

void BasicEnemy::playLazorzDeathAnimWithName(const std::string& name, bool) {
    showDeathFigure(name);
    deathSkeleton->setTimeScale(kLazorzDeathTimeScale);
    // A thief's main figure goes back to the start now, and killThief's scheduled reset hides it.
    // A gunman resets here, which also clears dying.
    if (isThief) {
        skeleton->stopAllActions();
        skeleton->setToSetupPose();
        skeleton->setOpacity(255);
        skeleton->setPosition(startPosition);
    } else {
        reset();
    }
    // The hit sound follows after kHitSoundDelay, as in the other deaths.
    deathSkeleton->runAction(after(kHitSoundDelay, [this] { playHitSfx(kHitSoundVariants, "Lazorz"); }));
}

void BasicEnemy::resetDeath(float) {
    clearDeathFigure();
    deathSkeleton->setOpacity(0);
    // Stops the bone-following timers before the Uzi particles they move are removed.
    unschedule(schedule_selector(BasicEnemy::particlePosUpdate));
    unschedule(schedule_selector(BasicEnemy::multiParticleUpdate));
    removeParticles(extraParticles);
}

// ---- Death effects ----------------------------------------------------------------------------------

void BasicEnemy::selectDeathParticle() {
    switch (weaponMode) {
    // Lazorz adds nothing here: its death and sound start from playLazorzDeathAnimWithName. Modes
    // without a case of their own take basicDeath and its "Pistol" sound.
    case kPaintball:
        paintDeath();
        break;
    case kLazorz:
        break;
    case kUzi:
        // Numbering restarts at 0 so the first particle goes on bone "particle1".
        uziParticleCount = 0;
        // The first particle appears at once, then one per kUziParticleInterval, while
        // multiParticleUpdate keeps all of them on their bones every frame.
        uziDeathUpdate();
        schedule(schedule_selector(BasicEnemy::uziDeathUpdate), kUziParticleInterval);
        schedule(schedule_selector(BasicEnemy::multiParticleUpdate));
        break;
    default:
        basicDeath();
        break;
    }
}

void BasicEnemy::basicDeath() {
    schedule(schedule_selector(BasicEnemy::particlePosUpdate));
    // Placed once now, so the particle does not start from its old spot before the first scheduled
    // tick.
    particlePosUpdate();
    if (hitParticle != nullptr) {
        hitParticle->resetSystem();
    }
    deathSkeleton->runAction(after(kHitSoundDelay, [this] { playHitSfx(kHitSoundVariants, "Pistol"); }));
}

// The death figure's decal and the hit particle take a paint colour, and a splatter of it lands
// between the hit and the enemy's screen edge.
void BasicEnemy::paintDeath() {
    // Picks a colour uniformly from kPaintColours, indices 0 to size - 1.
    const Color3B paint = kPaintColours[static_cast<std::size_t>(random(0, int(kPaintColours.size()) - 1))];
    if (skSlot* decal = deathSkeleton->findSlot("shot decal")) {
        // Slot colours use 0 to 1 rather than 0 to 255.
        decal->r = paint.r / 255.0f;
        decal->g = paint.g / 255.0f;
        decal->b = paint.b / 255.0f;
    } else {
        log("BasicEnemy: the death figure has no slot \"shot decal\"");
    }
    if (hitParticle != nullptr) {
        const Color4F colour(paint.r / 255.0f, paint.g / 255.0f, paint.b / 255.0f, 1.0f);
        hitParticle->setStartColor(colour);
        hitParticle->setEndColor(colour);
    }
    // Runs after the recolouring, so the restarted particle emits in the paint colour.
    basicDeath();
    Sprite* splatter =
        Sprite::createWithSpriteFrameName("splatter" + std::to_string(random(1, kSplatterFrames)) + ".png");
    if (splatter != nullptr) {
        splatter->setScale(RandomHelper::random_real(kSplatterSmallest, kSplatterLargest));
        splatter->setRotation(static_cast<float>(random(0, 360)));
        splatter->setColor(paint);
        // The hit particle has just been placed on its bone by basicDeath; without it, the death
        // figure's position stands in.
        const Vec2 hit = hitParticle != nullptr ? hitParticle->getPosition() : deathSkeleton->getPosition();
        const float edge = panelInfo(panel).rightSide ? visibleSize.width : 0.0f;
        const float height = splatter->getBoundingBox().size.height;
        // x lies anywhere from the hit to the enemy's screen edge. For example, a hit at x 300 on
        // a left panel with a roll of 0.5 gives x 150.
        const float x = hit.x + (edge - hit.x) * rand_0_1();
        // y lies within two splatter heights of the hit. For example, a hit at y 400 with a
        // 20-high splatter gives 360 to 440.
        const float y = hit.y - 2.0f * height + 4.0f * height * rand_0_1();
        splatter->setPosition(Vec2(x, y));
        addChild(splatter, kSplatterZ);
        // Held, faded and then removed, so splatters do not pile up as children.
        splatter->runAction(Sequence::create(DelayTime::create(kSplatterHoldSeconds),
                                             FadeTo::create(kSplatterFadeSeconds, 0), removeSelf(), nullptr));
    }
    deathSkeleton->runAction(after(kHitSoundDelay, [this] { playHitSfx(kHitSoundVariants, "Paintball"); }));
}

void BasicEnemy::particlePosUpdate(float) {
    if (!placeOnBone(hitParticle, deathSkeleton, particleBone)) {
        // Stops at the first missing bone, so the miss is logged once instead of every frame.
        unschedule(schedule_selector(BasicEnemy::particlePosUpdate));
    }
}

void BasicEnemy::multiParticleUpdate(float) {
    if (!placeOnParticleBones(extraParticles, deathSkeleton)) {
        // Stops as soon as any particle has no bone.
        unschedule(schedule_selector(BasicEnemy::multiParticleUpdate));
    }
}

void BasicEnemy::uziDeathUpdate(float) {
    if (addUziParticle(this, deathSkeleton, weaponParticleFile(weaponMode, panelLetter(panel)),
                       app->resourceScale, kUziParticleZ, uziParticleCount, extraParticles)) {
        // The timer ends once kUziParticleCount particles have been attempted.
        unschedule(schedule_selector(BasicEnemy::uziDeathUpdate));
    }
}

void BasicEnemy::playHitSfx(int count, const char* name) {
    // For example, count 3 and "Pistol" play one of "enemyHitPistol1" to "enemyHitPistol3".
    app->playSfx(("enemyHit" + std::string(name) + std::to_string(random(1, count))).c_str());
}

// ---- Thief drops -------------------------------------------------------------------------------------

void BasicEnemy::thiefItemSfx1(float) {
    app->playSfx("thiefCoins");
    const GameScene* layer = round();
    // The text shows kThiefCoins times the round's coin multiplier, or times 1 with no round
    // running.
    const int coins = kThiefCoins * (layer != nullptr ? layer->coinMultiplier : 1);
    showDropText("Got " + std::to_string(coins) + " coins!", false, false);
}

void BasicEnemy::thiefItemSfx2(float) {
    app->playSfx("thiefItem");
    showDropText("Got an item!", true, false);
}

void BasicEnemy::thiefItemSfx3(float) {
    app->playSfx("thiefItem");
    // Same text as an ordinary item; only the icon differs, through rare.
    showDropText("Got an item!", true, true);
}

void BasicEnemy::showDropText(const std::string& text, bool item, bool rare) {
    GameScene* layer = round();
    // With no round running there is nowhere to show the drop, so only the sound plays.
    if (layer == nullptr) {
        return;
    }
    if (item) {
        layer->addThiefItemIcon(rare);
    }
    // The floating text takes the score label's current colour.
    const Color3B colour = layer->scoreLabel != nullptr ? layer->scoreLabel->getColor() : Color3B::WHITE;
    layer->addFloatingLabel(text.c_str(), colour, false);
}

// ---- The node ----------------------------------------------------------------------------------------

void BasicEnemy::update(float dt) {
    // lastDelta is kept on every frame; the counters grow only while the enemy is out.
    lastDelta = dt;
    if (active) {
        frameCount += 1.0f;
        secondsOut += dt;
    }
}

void BasicEnemy::pause() {
    Node::pause();
    // Both figures run their own animation and actions, so they are paused along with the node.
    for (Node* figure : {static_cast<Node*>(skeleton), static_cast<Node*>(deathSkeleton)}) {
        if (figure != nullptr) {
            figure->pause();
        }
    }
}

void BasicEnemy::resume() {
    Node::resume();
    for (Node* figure : {static_cast<Node*>(skeleton), static_cast<Node*>(deathSkeleton)}) {
        if (figure != nullptr) {
            figure->resume();
        }
    }
}

GameScene* BasicEnemy::round() const {
    // Looked up on each call instead of stored, so an enemy never keeps hold of a finished round.
    GameScene* layer = GameScene::running();
    if (layer == nullptr) {
        log("BasicEnemy: no round is running");
    }
    return layer;
}
