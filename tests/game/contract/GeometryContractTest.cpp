// What the layouts and hit tests rely on of geometry: rectangles that hold their edges, the anchor
// constants, and conversions between a node's space and the world.
#include "engine/math/Rect.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

TEST(GeometryContract, RectanglesHoldTheirEdges) {
    const Rect rect(10, 20, 30, 40);
    struct Case {
        Vec2 point;
        bool inside;
    };
    const Case cases[] = {
        {{10, 20}, true},      {{40, 60}, true},      {{10, 60}, true},
        {{40, 20}, true},      {{25, 40}, true},      {{9.999f, 40}, false},
        {{40.01f, 40}, false}, {{25, 19.99f}, false}, {{25, 60.01f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rect.containsPoint(c.point), c.inside) << c.point.x << "," << c.point.y;
    }
    Rect moved;
    moved.setRect(1, 2, 3, 4);
    EXPECT_TRUE(moved.containsPoint(Vec2(4, 6)));
}

TEST(GeometryContract, AnchorConstants) {
    const std::pair<Vec2, Vec2> anchors[] = {
        {Vec2::ANCHOR_MIDDLE, {0.5f, 0.5f}},     {Vec2::ANCHOR_MIDDLE_LEFT, {0, 0.5f}},
        {Vec2::ANCHOR_MIDDLE_RIGHT, {1, 0.5f}},  {Vec2::ANCHOR_MIDDLE_TOP, {0.5f, 1}},
        {Vec2::ANCHOR_MIDDLE_BOTTOM, {0.5f, 0}}, {Vec2::ANCHOR_TOP_LEFT, {0, 1}},
        {Vec2::ANCHOR_TOP_RIGHT, {1, 1}},        {Vec2::ANCHOR_BOTTOM_LEFT, {0, 0}},
        {Vec2::ANCHOR_BOTTOM_RIGHT, {1, 0}},
    };
    for (const auto& [anchor, expected] : anchors) {
        EXPECT_EQ(anchor, expected);
    }
}

// A 100×50 node anchored in its middle at (200, 100), scaled by 2: its box in the parent, and points
// in its own space with the origin at its bottom-left corner before scaling.
TEST(GeometryContract, NodeSpaceAndBoundingBox) {
    test::GameHarness game;
    Node* node = Node::create();
    node->setContentSize(Size(100, 50));
    node->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    node->setPosition(Vec2(200, 100));
    node->setScale(2.0f);
    const Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 100);
    EXPECT_FLOAT_EQ(box.origin.y, 50);
    EXPECT_FLOAT_EQ(box.size.width, 200);
    EXPECT_FLOAT_EQ(box.size.height, 100);
    const Vec2 local = node->convertToNodeSpace(Vec2(200, 100));
    EXPECT_FLOAT_EQ(local.x, 50);
    EXPECT_FLOAT_EQ(local.y, 25);
    const Vec2 world = node->convertToWorldSpace(Vec2(0, 0));
    EXPECT_FLOAT_EQ(world.x, 100);
    EXPECT_FLOAT_EQ(world.y, 50);
}

} // namespace
} // namespace kovra
