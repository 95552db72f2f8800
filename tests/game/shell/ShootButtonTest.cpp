// The shoot button: creation from the cache, both hit tests as tables (on the edge, inside, outside,
// fractions, moved and scaled parents, no or hidden shadow), the shot's animation, effects, sounds
// and their removal, and the "new" tag.
#include "game/shell/ShootButton.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Touch.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Slot.h"
#include "game/shell/AppDelegate.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {
namespace {

// The play button's "shadow" region is 220 units wide: a radius of 110 at scale 1.
constexpr float kShadowRadius = 110.0f;

// Reads track 0 only; an empty track gives "", which the shot tests use to mean no animation is
// playing.
std::string currentAnimation(const ShootButton* button) {
    const skTrackEntry* entry = button->getCurrent(0);
    return entry != nullptr ? entry->animation->name : "";
}

class ShootButtonTest : public GameTest {
protected:
    // Loads the s2.plist frames into the shared sprite-frame cache after launch, before any test
    // builds a button.
    void SetUp() override {
        game.launch();
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s2.plist");
    }

    // A play button at the position inside a parent placed and scaled so (about its origin).
    ShootButton* button(Vec2 position, Vec2 parentPosition = Vec2::ZERO, float parentScale = 1.0f) {
        // EXPECT rather than ASSERT, because a gtest ASSERT can only return from a function that
        // returns void.
        ShootButton* made = ShootButton::createWithFile("playButton.json", "s1.atlas", 1.0f);
        EXPECT_NE(made, nullptr);
        // Each call makes a fresh parent and overwrites the field, so parent always holds the
        // newest button's parent, which is the one the tests run or register listeners on.
        parent = Node::create();
        parent->setPosition(parentPosition);
        parent->setScale(parentScale);
        made->setPosition(position);
        parent->addChild(made);
        return made;
    }

    // The parent made by the latest call to button(); it stays null until then.
    Node* parent = nullptr;
};

// The atlas name and scale passed here differ from the other tests, yet the button is still built
// with scale 1 and with particleScale taken from the app's resourceScale; an unknown skeleton file
// gives null and exactly one log line.
TEST_F(ShootButtonTest, IsBuiltFromTheCachedDataWithTheResourceScale) {
    ShootButton* made = ShootButton::createWithFile("playButton.json", "ignored.atlas", 7.0f);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->particleScale, game.app().resourceScale);
    EXPECT_FLOAT_EQ(made->getScaleX(), 1.0f);
    EXPECT_EQ(made->shotColour, Color3B::BLACK);
    EXPECT_FALSE(made->returnToIdle);
    EXPECT_EQ(made->newLabel, nullptr);
    EXPECT_EQ(ShootButton::createWithFile("noSuchButton.json", "s1.atlas", 1.0f), nullptr);
    EXPECT_EQ(game.logs().count("no skeleton data for noSuchButton.json"), 1);
}

// ---- Hit tests ----

struct HitCase {
    // Printed with a failed expectation, so the failing row can be found in the table.
    const char* name;
    Vec2 position;       // the button's, in its parent
    Vec2 parentPosition; // the parent's, in the scene
    // A uniform scale, applied about the parent's origin, so a scale of 2 doubles both the
    // button's scene position and its radius.
    float parentScale;
    Vec2 point; // the touch, in design space
    bool hits;
};

// The radius is 110, so the cases can be worked out by hand. The point (377,377) lies 77·√2 ≈
// 108.9 from the centre and hits, while (378,378) lies ≈ 110.3 away and misses. In the moved
// parent the button sits at (300,250), so (409,250) is 109 away and hits, while the local point
// (200,200) is ≈ 111.8 away and misses. At parent scale 2 the centre becomes (400,400) and the
// radius 220, so 200 hits and 222 misses.
TEST_F(ShootButtonTest, TheShadowCircleHitsStrictlyInsideItsRadius) {
    const std::vector<HitCase> cases{
        {"on the edge", {300, 300}, {}, 1, {300 + kShadowRadius, 300}, false},
        {"just inside, truncated", {300, 300}, {}, 1, {300 + kShadowRadius - 0.1f, 300}, true},
        {"inside a diagonal", {300, 300}, {}, 1, {377, 377}, true},
        {"outside a diagonal", {300, 300}, {}, 1, {378, 378}, false},
        {"fractions only", {200.7f, 300.2f}, {}, 1, {200.1f, 300.9f}, true},
        {"far away", {300, 300}, {}, 1, {900, 100}, false},
        {"in a moved parent", {200, 200}, {100, 50}, 1, {300 + 109, 250}, true},
        {"a moved parent's local point", {200, 200}, {100, 50}, 1, {200, 200}, false},
        {"in a scaled parent", {200, 200}, {}, 2, {400 + 200, 400}, true},
        {"past a scaled parent's edge", {200, 200}, {}, 2, {400 + 222, 400}, false},
    };
    for (const HitCase& c : cases) {
        ShootButton* made = button(c.position, c.parentPosition, c.parentScale);
        EXPECT_EQ(made->customBoundingBoxCircle(c.point), c.hits) << c.name;
    }
}

// At scale 0.5 the radius shrinks to 55, so 54 hits and 55, lying on the edge, does not.
TEST_F(ShootButtonTest, TheShadowRadiusFollowsTheButtonsScale) {
    ShootButton* made = button({300, 300});
    made->setScale(0.5f);
    EXPECT_TRUE(made->customBoundingBoxCircle({300 + 54, 300}));
    EXPECT_FALSE(made->customBoundingBoxCircle({300 + 55, 300}));
}

// Clearing the shadow slot's attachment stops even the exact centre from hitting; the
// scoreTag.json skeleton likewise misses at its own position.
TEST_F(ShootButtonTest, WithoutAShownShadowNothingHits) {
    ShootButton* made = button({300, 300});
    skSlot_setAttachment(made->findSlot("shadow"), nullptr);
    EXPECT_FALSE(made->customBoundingBoxCircle({300, 300}));
    ShootButton* tag = ShootButton::createWithFile("scoreTag.json", "s1.atlas", 1.0f);
    ASSERT_NE(tag, nullptr);
    EXPECT_FALSE(tag->customBoundingBoxCircle(tag->getPosition()));
}

TEST_F(ShootButtonTest, TheCircleOfTheBoundingBoxHitsStrictlyInside) {
    ShootButton* probe = button({0, 0});
    // Posing the probe once gives its bounding box the skeleton's real size before the radius is
    // read from it.
    probe->update(0.0f);
    const float radius = probe->getBoundingBox().size.width / 2;
    // Keeps the radius-minus-2 and radius-plus-1 cases well clear of the centre.
    ASSERT_GT(radius, 50.0f);
    const std::vector<HitCase> cases{
        {"centre", {300, 300}, {}, 1, {300, 300}, true},
        {"inside", {300, 300}, {}, 1, {300 + radius - 2, 300}, true},
        {"outside", {300, 300}, {}, 1, {300 + radius + 1, 300}, false},
        {"fractions only", {300.9f, 300.9f}, {}, 1, {300.1f, 300.1f}, true},
        {"in a moved parent", {200, 200}, {150, 0}, 1, {350 + radius - 2, 200}, true},
        {"a moved parent's local point", {200, 200}, {150, 0}, 1, {200 - radius + 2, 200}, false},
    };
    for (const HitCase& c : cases) {
        ShootButton* made = button(c.position, c.parentPosition, c.parentScale);
        // Each button is posed before it is tested, as the probe was, so its box is measured from
        // the posed skeleton.
        made->update(0.0f);
        EXPECT_EQ(made->pointCircleCollision(c.point), c.hits) << c.name;
    }
}

// The way every screen uses its buttons: its touch listener tests the touch's design point and
// shoots the button it hits.
TEST_F(ShootButtonTest, ATapThroughTheDispatcherShootsTheButtonItHits) {
    // The button's scene centre is (500,300): its position (300,200) plus the parent's offset
    // (200,100).
    ShootButton* made = button({300, 200}, {200, 100});
    made->setAnimation(0, "play", true);
    auto* listener = EventListenerTouchOneByOne::create();
    // Returning false on a miss leaves the touch unclaimed; on a hit the button is shot at the
    // touch's location.
    listener->onTouchBegan = [made](Touch* touch, Event*) {
        if (!made->customBoundingBoxCircle(touch->getLocation())) {
            return false;
        }
        made->shot(touch->getLocation());
        return true;
    };
    parent->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, parent);
    game.runNode(parent);
    // This point is 200 or more from (500,300), so it misses and nothing sounds.
    game.tap({300, 200}); // where the button would be in an unmoved parent
    EXPECT_EQ(game.audio().effectPlays("buttonShoot.caf"), 0);
    // This point is 100 from the centre, inside 110, so the tap hits and the shot animation
    // starts.
    game.tap({500 + 100, 300});
    EXPECT_EQ(game.audio().effectPlays("buttonShoot.caf"), 1);
    EXPECT_EQ(currentAnimation(made), "shot");
}

// ---- The shot ----

TEST_F(ShootButtonTest, AShotLeavesADecalAndParticlesForASecondAndSoundsTwice) {
    // Seeds the harness so that any random draw made during the shot repeats from run to run.
    game.seed(3);
    ShootButton* made = button({568, 320});
    made->shotColour = Color3B(255, 0, 0);
    made->idleAnimation = "play";
    made->setAnimation(0, "play", true);
    game.runNode(parent);
    // Counts the children the button already has, so the two that shot adds are found at indexes
    // before and before+1: the decal first, then the particles.
    const ssize_t before = made->getChildrenCount();
    made->shot({580, 330});
    ASSERT_EQ(made->getChildrenCount(), before + 2);
    EXPECT_EQ(currentAnimation(made), "shot");
    EXPECT_EQ(game.audio().effectPlays("buttonShoot.caf"), 1);
    EXPECT_EQ(game.audio().effectPlays("buttonClick.caf"), 1);
    auto* decal = dynamic_cast<Sprite*>(made->getChildren().at(before));
    auto* particles = dynamic_cast<ParticleSystemQuad*>(made->getChildren().at(before + 1));
    ASSERT_NE(decal, nullptr);
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(decal->getColor(), made->shotColour);
    EXPECT_EQ(decal->getPosition(), made->convertToNodeSpace({580, 330}));
    EXPECT_EQ(decal->getRotation(), std::floor(decal->getRotation()));
    EXPECT_GE(decal->getRotation(), 0.0f);
    EXPECT_LE(decal->getRotation(), 360.0f);
    // The colour bytes (255,0,0) appear in the particles as components from 0 to 1.
    EXPECT_EQ(particles->getStartColor().r, 1.0f);
    EXPECT_EQ(particles->getStartColor().g, 0.0f);
    EXPECT_EQ(particles->getLocalZOrder(), made->getLocalZOrder() - 1);
    // The particles' angle then follows the vector from the button (568,320) to the shot
    // (580,330), that is (12,10), which is about 39.8 degrees.
    EXPECT_FLOAT_EQ(particles->getScale(), game.app().resourceScale);
    // Up and to the right of the button's position: between 0 and 90 degrees.
    EXPECT_NEAR(particles->getAngle(), std::atan2(10.0, 12.0) * 57.29577951308232, 1e-3);
    // The shot lands red where it was fired: the decal's light ring around its dark hole.
    game.step();
    // Sampled 5 units right of the shot point, on the ring rather than in the dark centre.
    const Color4B landed = game.pixel({585, 330});
    EXPECT_GT(landed.r, 120);
    EXPECT_LT(landed.g, 40);
    EXPECT_LT(landed.b, 40);
    // At 0.95 s the decal and particles are still there; 0.1 s later, past one second, both are
    // gone.
    game.advance(0.95f);
    EXPECT_EQ(made->getChildrenCount(), before + 2);
    game.advance(0.1f);
    EXPECT_EQ(made->getChildrenCount(), before);
    // The shot's last frame stays: no idle animation comes back unless asked.
    EXPECT_EQ(currentAnimation(made), "");
}

// With returnToIdle set, the shot still shows at 0.9 s, and by 1.1 s the idle animation plays
// again on a loop.
TEST_F(ShootButtonTest, WithReturnToIdleTheIdleAnimationLoopsAgainAfterASecond) {
    ShootButton* made = button({568, 320});
    made->idleAnimation = "play";
    made->returnToIdle = true;
    made->setAnimation(0, "play", true);
    game.runNode(parent);
    made->shot({568, 320});
    game.advance(0.9f);
    EXPECT_EQ(currentAnimation(made), "shot");
    game.advance(0.2f);
    EXPECT_EQ(currentAnimation(made), "play");
    EXPECT_TRUE(made->getCurrent(0)->loop);
}

TEST_F(ShootButtonTest, AButtonAtScaleZeroKeepsItsParticlesAtTheArtsScale) {
    ShootButton* made = button({568, 320});
    // A zero scale must not leak into the particles: they keep particleScale.
    made->setScale(0.0f);
    game.runNode(parent);
    made->shot({568, 320});
    const auto* particles = dynamic_cast<ParticleSystemQuad*>(made->getChildren().back());
    ASSERT_NE(particles, nullptr);
    EXPECT_FLOAT_EQ(particles->getScale(), made->particleScale);
    // Runs past the one-second removal, so the removal also runs on the zero-scale button.
    game.advance(1.1f);
}

// Replacing the scene while the shot's effects wait frees them with it.
TEST_F(ShootButtonTest, LeavingTheSceneMidShotIsSafe) {
    // This test has no expectations; it passes if switching scenes 0.3 s into the shot and then
    // running past the effects' lifetime does not crash.
    ShootButton* made = button({568, 320});
    game.runNode(parent);
    made->shot({568, 320});
    game.advance(0.3f);
    game.runNode(Layer::create());
    game.advance(1.5f);
}

// ---- The "new" tag ----

TEST_F(ShootButtonTest, TheNewTagSitsAboveTheButtonInItsParentHiddenUntilAdded) {
    ShootButton* made = button({400, 300});
    // With the button at z 4, the tag goes in the parent at z 5. Its height is 0.24 of the
    // button's, and its y is 1.5 tag heights above the button's: a button 200 tall gives a tag 48
    // tall at y = 372.
    made->setLocalZOrder(4);
    game.runNode(parent);
    made->createNewLabel();
    Sprite* tag = made->newLabel;
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->getParent(), parent);
    EXPECT_EQ(tag->getLocalZOrder(), 5);
    EXPECT_FALSE(tag->isVisible());
    EXPECT_NEAR(tag->getBoundingBox().size.height, made->getBoundingBox().size.height * 0.24f, 0.01f);
    EXPECT_FLOAT_EQ(tag->getPositionX(), 400.0f);
    EXPECT_NEAR(tag->getPositionY(), 300.0f + 1.5f * tag->getBoundingBox().size.height, 0.01f);
    // Adding the tag shows it and starts exactly one action on it.
    made->addNewLabel();
    EXPECT_TRUE(tag->isVisible());
    EXPECT_EQ(tag->getNumberOfRunningActions(), 1);
    // The tag outlives neither the parent nor the button's hold on it.
    parent->removeChild(made, true);
}

TEST_F(ShootButtonTest, ANewTagNeedsAParent) {
    // This button is never added to a parent, so creating and adding the tag leaves newLabel null
    // and logs one line.
    ShootButton* made = ShootButton::createWithFile("playButton.json", "s1.atlas", 1.0f);
    made->createNewLabel();
    made->addNewLabel();
    EXPECT_EQ(made->newLabel, nullptr);
    EXPECT_EQ(game.logs().count("the button has none"), 1);
}

} // namespace
} // namespace kovra::test
