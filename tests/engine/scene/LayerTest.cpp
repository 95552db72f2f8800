// Layers: the input switches and their listeners in a running scene, the colour layer's corners and
// drawing, and the gradient's corner colours.
#include "engine/scene/Layer.h"

#include "engine/core/EventAcceleration.h"
#include "engine/core/EventKeyboard.h"
#include "engine/platform/Device.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Journal = std::vector<std::string>;

// Writes "name:what" for every handler that runs, and for its own end.
class InputProbe : public Layer {
public:
    // The constructor is private; the name is set before init so that every entry carries it, and
    // the pool owns the new layer.
    static InputProbe* create(const std::string& name, Journal* journal) {
        auto* probe = new InputProbe(journal);
        probe->setName(name);
        probe->init();
        probe->autorelease();
        return probe;
    }
    // Recording the destruction lets a case show the layer died and that no handler ran after it.
    ~InputProbe() override { record("deleted"); }

    bool onTouchBegan(Touch*, Event*) override {
        record("began");
        // Returning true claims the touch, so in one-by-one mode its end comes back to this layer.
        return true;
    }
    void onTouchEnded(Touch*, Event*) override { record("ended"); }
    void onTouchesBegan(const std::vector<Touch*>&, Event*) override { record("touches began"); }
    void onTouchesEnded(const std::vector<Touch*>&, Event*) override { record("touches ended"); }
    void onKeyPressed(EventKeyboard::KeyCode, Event*) override { record("key pressed"); }
    void onKeyReleased(EventKeyboard::KeyCode, Event*) override { record("key released"); }
    void onAcceleration(Acceleration*, Event*) override { record("acceleration"); }

private:
    explicit InputProbe(Journal* journal) : _journal(journal) {}
    void record(const char* what) { _journal->push_back(getName() + ":" + what); }

    Journal* _journal;
};

// ---- input switches ----

class LayerInputTest;

// One parameterised case: what to do to the fixture, and the journal it must leave.
struct InputCase {
    const char* name;
    std::function<void(LayerInputTest&)> act;
    Journal expected;
};

// Lets gtest name a case by its text rather than dumping the bytes of the std::function.
void PrintTo(const InputCase& row, std::ostream* out) {
    *out << row.name;
}

// Two probe layers in the running scene, the upper one drawn on top of the lower one.
class LayerInputTest : public test::SceneFixture, public ::testing::WithParamInterface<InputCase> {
public:
    void SetUp() override {
        test::SceneFixture::SetUp();
        Scene* scene = Scene::create();
        lower = InputProbe::create("lower", &journal);
        upper = InputProbe::create("upper", &journal);
        // Lower goes in first and upper second, so upper is drawn on top and, in one-by-one mode,
        // hears a touch first.
        scene->addChild(lower);
        scene->addChild(upper);
        runAndDraw(scene);
    }

    void tap() {
        const intptr_t id = 1;
        const float x = 100;
        const float y = 100;
        // A begin and an end for the same touch id at (100, 100), entering through the view as the
        // platform would.
        director->getOpenGLView()->handleTouchesBegin(1, &id, &x, &y);
        director->getOpenGLView()->handleTouchesEnd(1, &id, &x, &y);
    }

    void pressKey() {
        // A press and a release of the back key, each dispatched at once.
        EventKeyboard pressed(EventKeyboard::KeyCode::KEY_BACK, true);
        director->getEventDispatcher()->dispatchEvent(&pressed);
        EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
        director->getEventDispatcher()->dispatchEvent(&released);
    }

    void accelerate() {
        // One reading is dispatched directly, because the headless device has no accelerometer.
        EventAcceleration event(Acceleration(0.1, 0.2, 0.3, 0.0));
        director->getEventDispatcher()->dispatchEvent(&event);
    }

    void oneByOne(InputProbe* probe) {
        // The mode is set before touch is turned on, so the listener is made in one-by-one mode.
        probe->setTouchMode(TouchDispatchMode::ONE_BY_ONE);
        probe->setTouchEnabled(true);
    }

    Journal journal;
    InputProbe* lower = nullptr;
    InputProbe* upper = nullptr;
};

TEST_P(LayerInputTest, HandlersHearWhileTheirSwitchIsOn) {
    GetParam().act(*this);
    EXPECT_EQ(journal, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, LayerInputTest,
    ::testing::Values(InputCase{"a swallowing layer on top takes the touch",
                                [](LayerInputTest& t) {
                                    t.oneByOne(t.lower);
                                    t.oneByOne(t.upper);
                                    t.tap();
                                },
                                {"upper:began", "upper:ended"}},
                      InputCase{"a layer that does not swallow lets the layer below have it too",
                                [](LayerInputTest& t) {
                                    t.oneByOne(t.lower);
                                    t.oneByOne(t.upper);
                                    // Without swallowing, each phase reaches upper first and then
                                    // lower.
                                    t.upper->setSwallowsTouches(false);
                                    t.tap();
                                },
                                {"upper:began", "lower:began", "upper:ended", "lower:ended"}},
                      InputCase{"a layer whose touch is off hears nothing",
                                [](LayerInputTest& t) {
                                    t.oneByOne(t.lower);
                                    t.oneByOne(t.upper);
                                    // Turning touch off removes upper's listener, so only lower
                                    // records anything.
                                    t.upper->setTouchEnabled(false);
                                    t.tap();
                                },
                                {"lower:began", "lower:ended"}},
                      InputCase{"touch switched on, off and on hears each touch once",
                                [](LayerInputTest& t) {
                                    t.upper->setTouchEnabled(true);
                                    t.upper->setTouchEnabled(false);
                                    // Only one pair is recorded, so each switch-off removed the
                                    // listener made before it.
                                    t.upper->setTouchEnabled(true);
                                    t.tap();
                                },
                                {"upper:touches began", "upper:touches ended"}},
                      InputCase{"a mode set while touch is off is only stored",
                                [](LayerInputTest& t) {
                                    t.upper->setTouchMode(TouchDispatchMode::ONE_BY_ONE);
                                    // This tap is heard by nobody; only after enabling does the
                                    // stored one-by-one mode take effect.
                                    t.tap();
                                    t.upper->setTouchEnabled(true);
                                    t.tap();
                                },
                                {"upper:began", "upper:ended"}},
                      InputCase{"touches come all at once by default",
                                [](LayerInputTest& t) {
                                    t.upper->setTouchEnabled(true);
                                    t.tap();
                                },
                                {"upper:touches began", "upper:touches ended"}},
                      InputCase{"the keyboard hears until switched off under its older name",
                                [](LayerInputTest& t) {
                                    t.upper->setKeyboardEnabled(true);
                                    t.pressKey();
                                    // The older name switches off the same keyboard listener, so
                                    // the second press and release go unheard.
                                    t.upper->setKeypadEnabled(false);
                                    t.pressKey();
                                },
                                {"upper:key pressed", "upper:key released"}},
                      InputCase{"the accelerometer hears readings until switched off",
                                [](LayerInputTest& t) {
                                    t.upper->setAccelerometerEnabled(true);
                                    t.accelerate();
                                    t.upper->setAccelerometerEnabled(false);
                                    t.accelerate();
                                },
                                {"upper:acceleration"}},
                      InputCase{"a destroyed layer leaves nothing that hears for it",
                                [](LayerInputTest& t) {
                                    t.oneByOne(t.upper);
                                    t.upper->setKeyboardEnabled(true);
                                    t.upper->setAccelerometerEnabled(true);
                                    // The scene held upper's only other reference, so removal
                                    // destroys it, and the later tap, key and reading record
                                    // nothing.
                                    t.upper->removeFromParent();
                                    t.tap();
                                    t.pressKey();
                                    t.accelerate();
                                },
                                {"upper:deleted"}}));

// The input defaults: every switch is off, touches come all at once and are swallowed, and the
// layer fills the window from the origin.
TEST_F(LayerInputTest, SwitchesStartOffAndTheDeviceHasNoAccelerometer) {
    EXPECT_FALSE(upper->isTouchEnabled());
    EXPECT_FALSE(upper->isKeyboardEnabled());
    EXPECT_FALSE(upper->isAccelerometerEnabled());
    EXPECT_EQ(upper->getTouchMode(), TouchDispatchMode::ALL_AT_ONCE);
    EXPECT_TRUE(upper->isSwallowsTouches());
    EXPECT_FALSE(Device::isAccelerometerAvailable());
    EXPECT_EQ(upper->getContentSize(), Size(test::kHeadlessGLWidth, test::kHeadlessGLHeight));
    EXPECT_EQ(upper->getBoundingBox().origin, Vec2::ZERO);
}

// ---- colour layers ----

class LayerColorTest : public test::SceneFixture {};

struct ColorCase {
    const char* name;
    std::function<LayerColor*()> create;
    Size size;
    Color4F corner;
};

TEST_F(LayerColorTest, CreationSetsCornersColoursAndBlending) {
    // Both sides use the width, so the expected window size is a square.
    const float side = static_cast<float>(test::kHeadlessGLWidth);
    const std::vector<ColorCase> cases = {
        {"colour and size", [] { return LayerColor::create(Color4B(255, 0, 0, 128), 100, 50); },
         Size(100, 50), Color4F(1, 0, 0, 128 / 255.0f)},
        {"colour over the window", [] { return LayerColor::create(Color4B(0, 51, 255, 255)); },
         Size(side, side), Color4F(0, 0.2f, 1, 1)},
        {"transparent black over the window", [] { return LayerColor::create(); }, Size(side, side),
         Color4F(0, 0, 0, 0)},
    };
    for (const ColorCase& row : cases) {
        SCOPED_TRACE(row.name);
        LayerColor* layer = row.create();
        const float w = row.size.width;
        const float h = row.size.height;
        EXPECT_EQ(layer->getContentSize(), row.size);
        // Corner order is bottom left, bottom right, top left, top right.
        EXPECT_EQ(layer->getSquareVertices(),
                  (std::array<Vec2, 4>{Vec2(0, 0), Vec2(w, 0), Vec2(0, h), Vec2(w, h)}));
        for (const Color4F& corner : layer->getSquareColors()) {
            EXPECT_EQ(corner, row.corner);
        }
        // Blending is non-premultiplied, as the corner colours keep straight alpha.
        EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    }
}

TEST_F(LayerColorTest, OpacityChangesReachEveryCorner) {
    Scene* scene = Scene::create();
    LayerColor* layer = LayerColor::create(Color4B(255, 255, 255, 255), 10, 10);
    scene->addChild(layer);
    runAndDraw(scene);

    // 51 / 255 = 0.2, the same on every corner.
    layer->setOpacity(51);
    for (const Color4F& corner : layer->getSquareColors()) {
        EXPECT_FLOAT_EQ(corner.a, 0.2f);
    }
    // The test counts on four frames covering the half second, so the fade is expected to reach
    // zero.
    layer->runAction(FadeTo::create(0.5f, 0));
    for (int i = 0; i < 4; ++i) {
        frame();
    }
    for (const Color4F& corner : layer->getSquareColors()) {
        EXPECT_EQ(corner.a, 0.0f);
    }
}

// Half-transparent red over the black clear colour, on a quarter of the window.
TEST_F(LayerColorTest, DrawsBlendedInOneCallOfFourVertices) {
    Scene* scene = Scene::create();
    // 128 × 128 at (64, 64) covers 64 to 192 on both axes.
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 128, 128);
    layer->setPosition(64, 64);
    scene->addChild(layer);
    runAndDraw(scene);

    const Color4B inside = test::readPixel(128, 128);
    // Half-alpha red over black blends to 255 × 128 / 255 ≈ 128.
    EXPECT_NEAR(inside.r, 128, 1);
    EXPECT_EQ(inside.g, 0);
    EXPECT_EQ(inside.b, 0);
    EXPECT_EQ(test::readPixel(20, 20), Color4B(0, 0, 0, 255));
    EXPECT_EQ(test::readPixel(220, 128), Color4B(0, 0, 0, 255));
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    // One batch of four vertices, with no extra vertices for the quad.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4);
}

// ---- gradients ----

// Corners: bottom left, bottom right, top left, top right. Red (start, alpha 128) to blue (end).
struct GradientCase {
    const char* name;
    Vec2 along;
    bool compressed;
    std::array<float, 4> startShare; // how far each corner is from the end colour towards the start
};

TEST_F(LayerColorTest, GradientCornersFollowTheVector) {
    const float near = 0.1464466f; // (√2 − 1) / 2√2
    const std::vector<GradientCase> cases = {
        {"downwards, compressed", Vec2(0, -1), true, {0, 0, 1, 1}},
        {"downwards, not compressed", Vec2(0, -1), false, {near, near, 1 - near, 1 - near}},
        {"to the right, compressed", Vec2(3, 0), true, {1, 0, 1, 0}},
        {"up and to the right, not compressed", Vec2(1, 1), false, {1, 0.5f, 0.5f, 0}},
    };
    for (const GradientCase& row : cases) {
        SCOPED_TRACE(row.name);
        LayerGradient* layer =
            LayerGradient::create(Color4B(255, 0, 0, 128), Color4B(0, 0, 255, 255), row.along);
        // Switching the interpolation mode recomputes the corner colours straight away.
        layer->setCompressedInterpolation(row.compressed);
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // A share of 1 is the start colour and 0 the end colour; alpha moves from the end's 1
            // towards the start's 128 / 255 by the same share.
            const float share = row.startShare[i];
            const Color4F& corner = layer->getSquareColors()[i];
            EXPECT_NEAR(corner.r, share, 1e-5f);
            EXPECT_EQ(corner.g, 0.0f);
            EXPECT_NEAR(corner.b, 1 - share, 1e-5f);
            EXPECT_NEAR(corner.a, 1 + (128 / 255.0f - 1) * share, 1e-5f);
        }
    }
}

TEST_F(LayerColorTest, GradientWithoutDirectionKeepsTheNodeColour) {
    // With a zero vector there is no direction, so all four corners take the node's colour, here
    // the start colour.
    LayerGradient* layer =
        LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), Vec2(0, 0));
    for (const Color4F& corner : layer->getSquareColors()) {
        EXPECT_EQ(corner, Color4F(1, 0, 0, 1));
    }
    // With (0, 1), bottom left gets the start colour and top right the end colour, and each setter
    // recomputes the corners.
    layer->setVector(Vec2(0, 1));
    layer->setEndColor(Color3B(0, 255, 0));
    layer->setStartColor(Color3B(0, 0, 255));
    EXPECT_EQ(layer->getSquareColors()[0], Color4F(0, 0, 1, 1));
    EXPECT_EQ(layer->getSquareColors()[3], Color4F(0, 1, 0, 1));
    // The default gradient's first corner is opaque black.
    EXPECT_EQ(LayerGradient::create()->getSquareColors()[0], Color4F(0, 0, 0, 1));
}

} // namespace
} // namespace kovra
