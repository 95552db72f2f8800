// The shoot button: creation from the skeleton cache, the "new" tag, hit tests and the shot.
#include "game/shell/ShootButton.h"

#include "engine/core/Log.h"
#include "engine/core/RandomHelper.h"
#include "engine/math/Saturate.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/Attachment.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Slot.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/ButtonWordCapitals.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

using namespace kovra;

namespace {

// The tag is scaled to 0.24 of the button's height. A button 100 points tall gets a 24-point tag
// before the readability enlargement.
constexpr float kNewTagHeightShare = 0.2f * 1.2f; // of the button's height
// The tag's centre sits this many of its own heights above the button's position: a 24-point tag
// goes 36 points up.
constexpr float kNewTagLift = 1.5f;               // tag heights above the button
constexpr float kNewTagBlinkSeconds = 1.0f;
constexpr const char* kShadowSlot = "shadow";
constexpr const char* kShotAnimation = "shot";
constexpr float kIdleDelay = 1.0f;
constexpr const char* kDecalFrame = "buttonShotDecal.png";
constexpr const char* kParticles = "button.plist";
constexpr float kEffectSeconds = 1.0f; // the decal waits, then fades; both effects go after it
// Equal to 180 / pi, it turns atan2's radians into the degrees the particle angle takes.
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr const char* kShootSound = "buttonShoot";
constexpr const char* kClickSound = "buttonClick";

// Truncates through the engine's saturating conversion, so 10.9 and 10.1 both become 10, and hit
// tests compare whole points.
int whole(float value) {
    return truncateSaturating<int>(value);
}

} // namespace

ShootButton* ShootButton::createWithFile(const std::string& skeletonFile, const std::string&, float) {
    AppDelegate* app = AppDelegate::get();
    skSkeletonData* data = app != nullptr ? app->getSkeletonData(skeletonFile) : nullptr;
    if (data == nullptr) {
        log("ShootButton: no skeleton data for %s; no button is made", skeletonFile.c_str());
        return nullptr;
    }
    // With nothrow new, a failed allocation yields null instead of throwing, and then
    // particleScale is left unset.
    ShootButton* button = adopt(new (std::nothrow) ShootButton(data), {});
    if (button != nullptr) {
        // The resource scale is copied once here, so later changes to the app's value do not reach
        // this button.
        button->particleScale = app->resourceScale;
    }
    return button;
}

ShootButton::ShootButton(skSkeletonData* data) : SkeletonAnimation(data, false) {}

// Drops the button's own hold on the tag taken in createNewLabel; the parent that shows it keeps
// its hold.
ShootButton::~ShootButton() {
    if (newLabel != nullptr) {
        newLabel->release();
    }
}

// ---- The "new" tag ----

void ShootButton::createNewLabel() {
    Node* parent = getParent();
    if (parent == nullptr) {
        log("ShootButton: the new tag goes into the button's parent; the button has none");
        return;
    }
    update(0.0f);
    // When the frame is missing, this returns before touching newLabel, so an earlier tag
    // survives.
    Sprite* tag = Sprite::createWithSpriteFrameName(std::string(kNewBadgeFrame));
    if (tag == nullptr) {
        return;
    }
    // A repeated call replaces the earlier tag, removed from its parent and released, so the
    // button keeps one tag at a time.
    if (newLabel != nullptr) {
        newLabel->removeFromParentAndCleanup(true);
        newLabel->release();
    }
    // The tag is a sibling one z step above the button, so it draws over it.
    parent->addChild(tag, getLocalZOrder() + 1);
    const float tagHeight = tag->getContentSize().height;
    // A zero-height frame is left unscaled rather than divided by zero.
    if (tagHeight > 0.0f) {
        tag->setScale(getBoundingBox().size.height * kNewTagHeightShare / tagHeight);
    }
    // Its place is set by the button's size: a tag grown for a small screen grows about that place, on
    // the button, rather than rising towards a caption above that it would then read as the mark of.
    tag->setPosition(getPositionX(), getPositionY() + kNewTagLift * tag->getBoundingBox().size.height);
    // On a small screen its word would stand smaller than a player reads.
    tag->setScale(tag->getScaleX() * std::max(1.0f, readableFactor(tag, kNewBadgeFrame)));
    // Retained so the pointer stays valid while the button holds it. The retain is balanced on
    // replacement above and in the destructor.
    tag->retain();
    newLabel = tag;
    newLabel->setVisible(false);
}

// Each call runs one more RepeatForever blink on the tag; nothing happens when no tag was built.
void ShootButton::addNewLabel() {
    if (newLabel == nullptr) {
        return;
    }
    newLabel->setVisible(true);
    newLabel->runAction(RepeatForever::create(Blink::create(kNewTagBlinkSeconds, 1)));
}

void ShootButton::removeNode(Node* node) {
    if (node != nullptr) {
        node->removeFromParentAndCleanup(true);
    }
}

// ---- Hit tests ----

Vec2 ShootButton::inParentSpace(Vec2 point) const {
    // Without a parent, the point is used as given.
    const Node* parent = getParent();
    return parent != nullptr ? parent->convertToNodeSpace(point) : point;
}

// Truncates both the point and the position to whole points, then requires distance strictly below
// the radius. With the position at (100, 100) and radius 50, the point (150.7, 100) becomes 150,
// gives dx = 50 and a distance of 50, and misses.
bool ShootButton::withinRadius(Vec2 point, float radius) const {
    const Vec2 local = inParentSpace(point);
    const double dx = static_cast<double>(whole(local.x)) - whole(getPositionX());
    const double dy = static_cast<double>(whole(local.y)) - whole(getPositionY());
    return std::sqrt(dx * dx + dy * dy) < radius;
}

bool ShootButton::pointCircleCollision(Vec2 point) const {
    // The bounding box is in the parent's space, so the radius already includes the button's
    // scale.
    return withinRadius(point, getBoundingBox().size.width / 2);
}

bool ShootButton::customBoundingBoxCircle(Vec2 point) const {
    const skSlot* shadow = findSlot(kShadowSlot);
    if (shadow == nullptr || shadow->attachment == nullptr) {
        return false;
    }
    // Only a region attachment has the width the radius is taken from.
    if (shadow->attachment->type != SK_ATTACHMENT_REGION) {
        log("ShootButton: the shadow slot shows %s, which is not a region; nothing hits it",
            shadow->attachment->name);
        return false;
    }
    // The cast is valid because the type was checked to be a region just above.
    const auto* region = reinterpret_cast<const skRegionAttachment*>(shadow->attachment);
    // A region 80 wide on a button scaled 1.5 gives a radius of 60.
    return withinRadius(point, region->width / 2 * getScaleX());
}

// ---- The shot ----

void ShootButton::shot(Vec2 point) {
    // Track 0 is replaced by the shot. The idle loop is queued after it only when returnToIdle is
    // set, one second later.
    setAnimation(0, kShotAnimation, false);
    if (returnToIdle) {
        addAnimation(0, idleAnimation, true, kIdleDelay);
    }
    addDecal(point);
    addParticles(point);
    if (AppDelegate* app = AppDelegate::get()) {
        app->playSfx(kShootSound);
        app->playSfx(kClickSound);
    }
}

// The decal is a child of the button, placed in the button's own space, so it follows the button
// if the button moves.
void ShootButton::addDecal(Vec2 point) {
    Sprite* decal = Sprite::createWithSpriteFrameName(kDecalFrame);
    if (decal == nullptr) {
        return;
    }
    decal->setPosition(convertToNodeSpace(point));
    decal->setColor(shotColour);
    // Each shot's decal is turned by a random whole number of degrees from 0 to 360.
    decal->setRotation(static_cast<float>(RandomHelper::random_int(0, 360)));
    addChild(decal, getLocalZOrder());
    decal->runAction(Sequence::create(DelayTime::create(kEffectSeconds), FadeTo::create(kEffectSeconds, 0)));
    removeAfterShot(decal);
}

void ShootButton::addParticles(Vec2 point) {
    ParticleSystemQuad* particles = ParticleSystemQuad::create(kParticles);
    if (particles == nullptr) {
        return;
    }
    // A button caught at scale 0 (in the middle of a scale-in) keeps the particles at the art's scale.
    const float scaleX = getScaleX();
    // The particles are children of the scaled button, so dividing by its x scale cancels it:
    // particleScale 2 on a button scaled 0.5 gives 4, which draws at 2.
    particles->setScale(scaleX != 0.0f ? particleScale / scaleX : particleScale);
    particles->setPosition(convertToNodeSpace(point));
    const Color4F colour(shotColour);
    particles->setStartColor(colour);
    particles->setEndColor(colour);
    const Vec2 local = inParentSpace(point);
    // The angle is measured from the button's position to the hit point in the parent's space, in
    // degrees: a point straight right gives 0, straight above gives 90.
    particles->setAngle(static_cast<float>(std::atan2(local.y - getPositionY(), local.x - getPositionX()) *
                                           kDegreesPerRadian));
    // The particles go one z step below the button's own order, among the button's children.
    addChild(particles, getLocalZOrder() - 1);
    // Restarts emission, so the burst begins at this shot.
    particles->resetSystem();
    removeAfterShot(particles);
}

// The callback captures this and removes the node through removeNode after the one-second wait.
void ShootButton::removeAfterShot(Node* node) {
    node->runAction(Sequence::create(DelayTime::create(kEffectSeconds),
                                     CallFuncN::create([this](Node* done) { removeNode(done); })));
}
