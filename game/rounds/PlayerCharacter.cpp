// The player's figure: set-up and dressing, poses with their after-images, Lazorz beams and the
// death's particles.
#include "game/rounds/PlayerCharacter.h"

#include "engine/core/Log.h"
#include "engine/core/RandomHelper.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/BoneEffects.h"
#include "game/rounds/FigureRules.h"
#include "game/rounds/PanelTable.h"
#include "game/rounds/RoundNames.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/EquipperNode.h"
#include "game/shell/ItemCatalogue.h"
#include "game/shell/WeaponModes.h"

#include <cassert>
#include <new>

using namespace kovra;

namespace {

using namespace kovra::weapons;

} // namespace

PlayerCharacter* PlayerCharacter::create() {
    auto* player = new (std::nothrow) PlayerCharacter();
    if (player != nullptr && player->init()) {
        player->autorelease();
        return player;
    }
    delete player;
    return nullptr;
}

// The application object may be null here; setup checks it and refuses to build.
bool PlayerCharacter::init() {
    if (!Node::init()) {
        return false;
    }
    app = AppDelegate::get();
    visibleSize = Director::getInstance()->getVisibleSize();
    return true;
}

bool PlayerCharacter::setup() {
    if (app == nullptr) {
        log("PlayerCharacter: no game to set the figure up in");
        return false;
    }
    weaponMode = app->getEquippedItem(ItemCategory::Weapons);
    // The global weaponSuffix function is called with the scope operator because the member of the
    // same name would hide it.
    weaponSuffix = ::weaponSuffix(weaponMode);
    skeletonFile = figureSkeletonFile(weaponMode);
    skSkeletonData* data = app->getSkeletonData(skeletonFile);
    figure = skel::SkeletonAnimation::createWithData(data);
    for (skel::SkeletonAnimation*& copy : afterImages) {
        copy = skel::SkeletonAnimation::createWithData(data);
    }
    if (figure == nullptr || afterImages[0] == nullptr) {
        log("PlayerCharacter: the figure cannot be built from %s", skeletonFile.c_str());
        figure = nullptr;
        afterImages = {};
        return false;
    }
    // Advancing the new skeleton once gives it a pose, so the bounding box measured below has a
    // size.
    figure->update(kFigureSetupStep);
    addChild(figure, 0);
    for (skel::SkeletonAnimation* copy : afterImages) {
        addChild(copy, 0);
        copy->setOpacity(0);
        // The copies start invisible. Their time scale lets a copy catch up with the pose being
        // left before it shows.
        copy->setTimeScale(kAfterImageTimeScale);
    }
    // A zero height would divide by zero, so the figure then keeps its own scale.
    const double height = figure->getBoundingBox().size.height;
    if (height > 0.0) {
        figure->setScale(static_cast<float>(kFigureHeightShare * visibleSize.height / height));
    } else {
        log("PlayerCharacter: %s has nothing to draw; the figure keeps its own size", skeletonFile.c_str());
    }
    // The figure is centred across and lowered from mid-height by kFigureDropShare of its
    // already-scaled height.
    figure->setPosition(
        Vec2(0.5f * visibleSize.width,
             0.5f * visibleSize.height - kFigureDropShare * figure->getBoundingBox().size.height));
    // The copies take the figure's place and scale so that an after-image lies exactly over where
    // the figure stood.
    for (skel::SkeletonAnimation* copy : afterImages) {
        copy->setPosition(figure->getPosition());
        copy->setScale(figure->getScaleX());
    }
    // The rotation starts at copy 2 with a one-based index of 1. The first three poses therefore
    // use copies 2, 0 and 1.
    currentAnimName = modifyAnimName("ready");
    nextAfterImageIndex = 1;
    currentFigure = figure;
    nextAfterImage = afterImages[2];
    figure->setAnimation(0, currentAnimName, true);
    equipper = EquipperNode::create();
    addChild(equipper);
    EquipperNode::equipAll(app->equipped, figure);
    for (skel::SkeletonAnimation* copy : afterImages) {
        EquipperNode::equipAll(app->equipped, copy);
    }
    // Paintball death particles follow the "shot decal" bone. Every other weapon uses "particle".
    particleBone = weaponMode == kPaintball ? "shot decal" : "particle";
    return true;
}

std::string PlayerCharacter::modifyAnimName(const std::string& name) const {
    return name + weaponSuffix;
}

// ---- Poses ----------------------------------------------------------------------------------------

// The copy about to be used replays the pose being left at 25 times its speed: in the 0.01 s before
// it shows, it reaches that pose.
void PlayerCharacter::playAnimation(int pose) {
    if (!isAlive || currentFigure == nullptr) {
        return;
    }
    // A pose outside 0 to 20 is logged and asserted on in debug builds, and the figure's pose is
    // left unchanged.
    if (pose < 0 || pose >= kPoseCount) {
        log("PlayerCharacter: refused pose %d; the figure keeps pose %d", pose, currentPose);
        assert(false && "poses are 0 to 20");
        return;
    }
    currentFigure->stopAllActions();
    nextAfterImage->stopAllActions();
    nextAfterImage->setOpacity(0);
    // The copy is given the name of the pose being left, not the new one, before that name is
    // replaced below.
    nextAfterImage->setAnimation(0, currentAnimName, false);
    nextAfterImage->runAction(
        Sequence::create(DelayTime::create(kAfterImageDelay),
                         CallFuncN::create([this](Node* copy) { matrixEffectFinish(copy); }), nullptr));
    // The index is one-based: copy index − 1 becomes the next copy, and the index wraps to 1 after
    // kAfterImageCount.
    nextAfterImage = afterImages[static_cast<std::size_t>(nextAfterImageIndex - 1)];
    nextAfterImageIndex = nextAfterImageIndex >= kAfterImageCount ? 1 : nextAfterImageIndex + 1;
    currentAnimName = modifyAnimName(poseName(pose));
    currentFigure->setAnimation(0, currentAnimName, false);
    currentFigure->stopAllActions();
    // The pose number is recorded only after the figure has switched, so refusal log messages name
    // the pose actually shown.
    currentPose = pose;
}

void PlayerCharacter::matrixEffectFinish(Node* afterImage) {
    afterImage->setOpacity(kAfterImageOpacity);
    afterImage->runAction(FadeTo::create(kAfterImageFadeSeconds, 0));
}

void PlayerCharacter::playDeathAnimation(int panel) {
    if (currentFigure == nullptr) {
        return;
    }
    // Any value that is not a panel falls back to panel 0, giving "shotA" plus the weapon suffix.
    const std::string letter = isPanel(panel) ? panelLetter(panel) : panelLetter(0);
    currentFigure->setAnimation(0, modifyAnimName("shot" + letter), false);
}

void PlayerCharacter::forceDishonourAnimation(float) {
    if (currentFigure == nullptr) {
        return;
    }
    currentFigure->stopAllActions();
    // A gesture from 1 to kDishonourGestures is picked at random, for example "dishonor2" plus the
    // suffix. The opacity is restored to full in case the figure was faded.
    currentFigure->setAnimation(0, modifyAnimName("dishonor" + std::to_string(random(1, kDishonourGestures))),
                                false);
    currentFigure->setOpacity(255);
}

// ---- Lazorz ---------------------------------------------------------------------------------------

void PlayerCharacter::lazorzSingleShot(int beam, int panel, bool enemyOut, int firstPanel, int) {
    // Beam 1 leaves the right muzzle bone and any other value the left. When the figure lacks that
    // bone, no beam is fired.
    const std::optional<Vec2> muzzle =
        bonePoint(currentFigure, beam == 1 ? "right muzzleflash" : "left muzzleflash");
    if (!muzzle) {
        return;
    }
    Vec2 target;
    const bool strikes = beamTarget(panel, enemyOut, firstPanel, target);
    std::function<void()> burst;
    if (strikes) {
        // A burst is attached only when the beam ends on an enemy bone. Otherwise fireBeam gets an
        // empty function and no burst is drawn.
        burst = [this, panel, target] {
            lazorzParticleWithEnemy(panel, target);
        };
    }
    // The beam is drawn in the parent so that it is not scaled or paused with this node.
    fireBeam(getParent(), "wirebodyLazor.png", *muzzle, target, kFigureBeamSeconds, kFigureBeamZ,
             std::move(burst));
}

// A beam at an enemy that is out ends on its head (a thief) or its target bone (a gunman); any other
// beam ends where that panel was tapped.
bool PlayerCharacter::beamTarget(int panel, bool enemyOut, int firstPanel, Vec2& target) const {
    // If there is no enemy, or no head or target bone, the beam falls back to a tap point and
    // reports no strike.
    if (enemyOut) {
        const BasicEnemy* enemy = enemyAt(panel);
        if (enemy == nullptr) {
            log("PlayerCharacter: no enemy on panel %d to aim a beam at", panel);
        } else if (const std::optional<Vec2> point =
                       bonePoint(enemy->skeleton, enemy->isThief ? "head" : "target")) {
            target = *point;
            return true;
        }
    }
    // The tap of the first panel touched is used when the panel matches firstPanel. Otherwise the
    // second tap is used.
    target = panel == firstPanel ? firstTouchLocation : secondTouchLocation;
    return false;
}

void PlayerCharacter::lazorzParticleWithEnemy(int panel, Vec2 point) {
    // The enemy is looked up again when the beam lands, so a panel left empty by then gets no
    // burst. Panel 2 gives "lazorzC.plist".
    if (enemyAt(panel) != nullptr) {
        addBurst("lazorz" + panelLetter(panel) + ".plist", point);
    }
}

void PlayerCharacter::lazorzParticleTrigger() {
    // This uses figure rather than currentFigure. With no glasses bone the burst is skipped, but
    // the death pose still plays.
    if (const std::optional<Vec2> glasses = bonePoint(figure, "glasses")) {
        addBurst("lazorzWirebody.plist", *glasses);
    }
    playDeathAnimation(killerPanel);
}

void PlayerCharacter::addBurst(const std::string& file, Vec2 point) {
    Node* parent = getParent();
    if (parent == nullptr) {
        return;
    }
    if (ParticleSystemQuad* burst = addParticle(parent, file, app->resourceScale, kBurstZ)) {
        // The point is converted with convertToNodeSpace into the parent's space, so it is taken
        // as a world point. The burst removes itself when it ends.
        burst->setPosition(parent->convertToNodeSpace(point));
        burst->setAutoRemoveOnFinish(true);
    }
}

BasicEnemy* PlayerCharacter::enemyAt(int panel) const {
    // Both checks are needed: enemies may hold fewer than six entries, and an entry may be null.
    return isPanel(panel) && static_cast<std::size_t>(panel) < enemies.size()
               ? enemies[static_cast<std::size_t>(panel)]
               : nullptr;
}

// ---- Death particles ----------------------------------------------------------------------------------

void PlayerCharacter::particlePosUpdate(float) {
    // This update reschedules itself until placeOnBone fails, for example when the particle or
    // bone is gone.
    if (!placeOnBone(deathParticle, currentFigure, particleBone)) {
        unschedule(schedule_selector(PlayerCharacter::particlePosUpdate));
    }
}

void PlayerCharacter::multiParticleUpdate(float) {
    if (!placeOnParticleBones(extraParticles, currentFigure)) {
        unschedule(schedule_selector(PlayerCharacter::multiParticleUpdate));
    }
}

void PlayerCharacter::uziDeathUpdate(float) {
    // The opposite letter is used: a killer on panel 0 gives "F" appended to the weapon's particle
    // name. The update stops as soon as addUziParticle reports that it is done.
    if (addUziParticle(this, currentFigure,
                       weaponParticleFile(weaponMode, getOppositeLetterAppendage(killerPanel)),
                       app->resourceScale, kFigureUziParticleZ, uziParticleCount, extraParticles)) {
        unschedule(schedule_selector(PlayerCharacter::uziDeathUpdate));
    }
}

// The result is the mirrored letter from the panel table, so top and bottom swap as well as sides.
std::string PlayerCharacter::getOppositeLetterAppendage(int panel) {
    return mirroredPanelLetter(panel);
}

// ---- The node ----------------------------------------------------------------------------------------

void PlayerCharacter::pause() {
    Node::pause();
    // currentFigure is paused separately from this node.
    if (currentFigure != nullptr) {
        currentFigure->pause();
    }
}

void PlayerCharacter::resume() {
    Node::resume();
    if (currentFigure != nullptr) {
        currentFigure->resume();
    }
}
