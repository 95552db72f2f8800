// A scripted touch through the headless host: pixels handed to the GL view reach the listener of the
// topmost node of a running scene that claims them, with their points in world coordinates.
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Touch.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kovra {
namespace {

// What a button's listener saw of a touch it claimed.
struct Hit {
    std::string button;
    std::string phase;
    int touchId;
    Vec2 world;
    Vec2 local;
};

// A 480×320 pixel headless surface showing a 240×160 design resolution (2 pixels per unit), with a
// running scene of buttons: nodes whose swallowing listeners claim touches inside their content.
class TouchEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        GLViewImpl* view = test::makeHeadlessGLView(480, 320);
        ASSERT_NE(view, nullptr);
        view->setDesignResolutionSize(240, 160, ResolutionPolicy::SHOW_ALL);
        director = Director::getInstance();
        director->setClock([this] { return now; });
        director->setOpenGLView(view);
        director->setProjection(Director::Projection::_2D);
        scene = Scene::create();
        director->runWithScene(scene);
        director->startAnimation();
    }
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        director->end();
        director->mainLoop();
        GLView::resetTouchSlots();
    }

    void frame() {
        now += std::chrono::milliseconds(16);
        director->mainLoop();
    }
    // The scene runs from the first drawn frame; the first frame after starting is skipped.
    void runScene() {
        frame();
        frame();
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    Node* addButton(Node* parent, const std::string& name, const Vec2& position, const Size& size) {
        Node* button = Node::create();
        button->setPosition(position);
        button->setContentSize(size);
        parent->addChild(button);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this, name](Touch* touch, Event* event) {
            const Node* target = event->getCurrentTarget();
            const Vec2 local = target->convertToNodeSpace(touch->getLocation());
            if (!Rect(Vec2::ZERO, target->getContentSize()).containsPoint(local)) {
                return false;
            }
            hits.push_back({name, "began", touch->getId(), touch->getLocation(), local});
            return true;
        };
        listener->onTouchEnded = [this, name](Touch* touch, Event* event) {
            const Vec2 local = event->getCurrentTarget()->convertToNodeSpace(touch->getLocation());
            hits.push_back({name, "ended", touch->getId(), touch->getLocation(), local});
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, button);
        return button;
    }

    // One platform event per phase with every touch of the table, points in pixels.
    struct Finger {
        intptr_t platformId;
        float x;
        float y;
    };
    void tap(const std::vector<Finger>& fingers) {
        std::vector<intptr_t> ids;
        std::vector<float> xs;
        std::vector<float> ys;
        for (const Finger& finger : fingers) {
            ids.push_back(finger.platformId);
            xs.push_back(finger.x);
            ys.push_back(finger.y);
        }
        const int count = static_cast<int>(fingers.size());
        director->getOpenGLView()->handleTouchesBegin(count, ids.data(), xs.data(), ys.data());
        director->getOpenGLView()->handleTouchesEnd(count, ids.data(), xs.data(), ys.data());
    }

    std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
    Director* director = nullptr;
    Scene* scene = nullptr;
    std::vector<Hit> hits;
};

void expectHitNear(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(TouchEndToEndTest, EachTouchReachesTheTopmostButtonUnderItInWorldCoordinates) {
    // World rectangles: back x 20..120, y 20..80; front, added later and so on top, x 60..160,
    // y 40..100; small, inside a parent at (150, 100) scaled 2, x 170..210, y 110..130.
    addButton(scene, "back", Vec2(20, 20), Size(100, 60));
    addButton(scene, "front", Vec2(60, 40), Size(100, 60));
    Node* scaled = Node::create();
    scaled->setPosition(Vec2(150, 100));
    scaled->setScale(2.0f);
    scene->addChild(scaled);
    addButton(scaled, "small", Vec2(10, 5), Size(20, 10));
    runScene();

    struct Row {
        const char* name;
        Finger finger;
        const char* button; // null: nobody claims it
        Vec2 world;
        Vec2 local;
    };
    // Pixel (x, y) is view point (x / 2, y / 2) and world point (x / 2, 160 - y / 2).
    const Row rows[] = {
        {"where front covers back", {101, 200, 200}, "front", Vec2(100, 60), Vec2(40, 20)},
        {"on back alone", {102, 60, 260}, "back", Vec2(30, 30), Vec2(10, 10)},
        {"on the button of a scaled parent", {103, 380, 80}, "small", Vec2(190, 120), Vec2(10, 5)},
        {"on no button", {104, 460, 20}, nullptr, Vec2(230, 150), Vec2()},
    };
    std::vector<Finger> fingers;
    for (const Row& row : rows) {
        fingers.push_back(row.finger);
    }
    tap(fingers);

    // The view gives the fingers slots 0, 1, 2, 3 in order.
    for (int slot = 0; slot < 4; ++slot) {
        const Row& row = rows[slot];
        SCOPED_TRACE(row.name);
        std::vector<Hit> seen;
        for (const Hit& hit : hits) {
            if (hit.touchId == slot) {
                seen.push_back(hit);
            }
        }
        if (row.button == nullptr) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(seen.size(), 2u) << "began and ended, to one button only";
        for (const Hit& hit : seen) {
            EXPECT_EQ(hit.button, row.button);
            expectHitNear(hit.world, row.world);
            expectHitNear(hit.local, row.local);
        }
        EXPECT_EQ(seen[0].phase, "began");
        EXPECT_EQ(seen[1].phase, "ended");
    }
}

TEST_F(TouchEndToEndTest, ATouchFallsThroughToTheButtonBelowOnceTheTopOneLeaves) {
    addButton(scene, "back", Vec2(20, 20), Size(100, 60));
    Node* front = addButton(scene, "front", Vec2(60, 40), Size(100, 60));
    runScene();

    const Finger overBoth{7, 200, 200};
    tap({overBoth});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].button, "front");

    hits.clear();
    front->removeFromParent();
    tap({overBoth});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].button, "back");
    expectHitNear(hits[0].local, Vec2(80, 40));
}

} // namespace
} // namespace kovra
