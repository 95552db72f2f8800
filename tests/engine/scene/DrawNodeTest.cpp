// DrawNode: vertices added per shape, growth of the vertex list, refused and degenerate shapes, and
// what reaches the screen with and without vertex-array objects.
#include "engine/scene/DrawNode.h"

#include "engine/core/Configuration.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;

const std::vector<Vec2> kTriangle = {Vec2(0, 0), Vec2(10, 0), Vec2(5, 10)};
const std::vector<Vec2> kSquare = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};

void polygon(DrawNode* node, const std::vector<Vec2>& points, float borderWidth, const Color4F& border) {
    node->drawPolygon(points.data(), static_cast<int>(points.size()), Color4F::GREEN, borderWidth, border);
}

bool allFinite(const DrawNode* node) {
    for (ssize_t i = 0; i < node->getVertexCount(); ++i) {
        const V2F_C4B_T2F& vertex = node->getVertices()[i];
        for (float value : {vertex.vertices.x, vertex.vertices.y, vertex.texCoords.u, vertex.texCoords.v}) {
            if (!std::isfinite(value)) {
                return false;
            }
        }
    }
    return true;
}

class DrawNodeTest : public test::SceneFixture {
protected:
    void TearDown() override {
        Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
        test::SceneFixture::TearDown();
    }

    // The GPU as it is, or without vertex-array objects; nodes decide when they are made.
    static void useVAOs(bool on) {
        GPUInfo info = queryGPUInfo();
        if (!on) {
            const std::string name = "vertex_array_object";
            for (auto at = info.extensions.find(name); at != std::string::npos;
                 at = info.extensions.find(name)) {
                info.extensions.erase(at, name.size());
            }
        }
        Configuration::getInstance()->gatherGPUInfo(info);
    }

    Renderer* renderer() const { return director->getRenderer(); }
};

// ---- vertices ----

struct ShapeCase {
    const char* name;
    std::function<void(DrawNode*)> draw;
    ssize_t vertices;
    int refusals; // log lines
};

TEST_F(DrawNodeTest, EachShapeAddsItsVertices) {
    const Vec2 pair[] = {Vec2(0, 0), Vec2(10, 0)};
    const std::vector<ShapeCase> cases = {
        {"segment", [](DrawNode* n) { n->drawSegment(Vec2(0, 0), Vec2(10, 0), 2, Color4F::RED); }, 18, 0},
        {"dot", [](DrawNode* n) { n->drawDot(Vec2(5, 5), 3, Color4F::RED); }, 6, 0},
        // One fill triangle and six rim triangles.
        {"triangle without border", [](DrawNode* n) { polygon(n, kTriangle, 0, Color4F::BLUE); }, 21, 0},
        // Two fill triangles and eight border triangles.
        {"square with border", [](DrawNode* n) { polygon(n, kSquare, 2, Color4F::BLUE); }, 30, 0},
        {"square with a transparent border", [](DrawNode* n) { polygon(n, kSquare, 2, Color4F(0, 0, 1, 0)); },
         30, 0},
        {"two points", [&](DrawNode* n) { n->drawPolygon(pair, 2, Color4F::GREEN, 0, Color4F::BLUE); }, 0, 1},
        {"one point", [&](DrawNode* n) { n->drawPolygon(pair, 1, Color4F::GREEN, 0, Color4F::BLUE); }, 0, 1},
        {"no points", [](DrawNode* n) { n->drawPolygon(nullptr, 4, Color4F::GREEN, 0, Color4F::BLUE); }, 0,
         1},
    };
    for (const ShapeCase& row : cases) {
        SCOPED_TRACE(row.name);
        DrawNode* node = DrawNode::create();
        ASSERT_NE(node, nullptr);
        test::LogCapture capture;
        row.draw(node);
        EXPECT_EQ(node->getVertexCount(), row.vertices);
        EXPECT_EQ(static_cast<int>(capture.lines().size()), row.refusals);
        EXPECT_TRUE(allFinite(node));
    }
}

TEST_F(DrawNodeTest, SegmentFollowsItsDirectionWithFadingCapCorners) {
    DrawNode* node = DrawNode::create();
    node->drawSegment(Vec2(10, 20), Vec2(30, 20), 4, Color4F::RED);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (ssize_t i = 0; i < node->getVertexCount(); ++i) {
        const V2F_C4B_T2F& vertex = node->getVertices()[i];
        minX = std::min(minX, vertex.vertices.x);
        maxX = std::max(maxX, vertex.vertices.x);
        minY = std::min(minY, vertex.vertices.y);
        maxY = std::max(maxY, vertex.vertices.y);
        EXPECT_EQ(vertex.colors, kRed);
    }
    // Widened by the radius on each side and capped by the radius beyond each end.
    EXPECT_FLOAT_EQ(minX, 6);
    EXPECT_FLOAT_EQ(maxX, 34);
    EXPECT_FLOAT_EQ(minY, 16);
    EXPECT_FLOAT_EQ(maxY, 24);
    // The first vertex is a cap corner beyond the end point, with an antialiasing vector longer than 1.
    const Tex2F corner = node->getVertices()[0].texCoords;
    EXPECT_GT(std::hypot(corner.u, corner.v), 1.0f);
}

// Corners whose edges reverse or vanish would divide zero by zero.
TEST_F(DrawNodeTest, DegenerateShapesStayFinite) {
    const std::vector<std::vector<Vec2>> polygons = {
        {Vec2(0, 0), Vec2(10, 0), Vec2(5, 0)},               // the second edge turns straight back
        {Vec2(0, 0), Vec2(0, 0), Vec2(10, 10), Vec2(0, 10)}, // a repeated point
        {Vec2(3, 3), Vec2(3, 3), Vec2(3, 3)},                // all in one place
    };
    for (const std::vector<Vec2>& points : polygons) {
        for (float border : {0.0f, 2.0f}) {
            DrawNode* node = DrawNode::create();
            polygon(node, points, border, Color4F::BLUE);
            EXPECT_EQ(node->getVertexCount(), 9 * static_cast<ssize_t>(points.size()) - 6);
            EXPECT_TRUE(allFinite(node)) << points.size() << " points, border " << border;
        }
    }
    DrawNode* node = DrawNode::create();
    node->drawSegment(Vec2(5, 5), Vec2(5, 5), 3, Color4F::RED);
    EXPECT_TRUE(allFinite(node));
}

TEST_F(DrawNodeTest, VertexListDoublesWhenFull) {
    DrawNode* node = DrawNode::create();
    EXPECT_EQ(node->getVertexCapacity(), DrawNode::kInitialCapacity);
    for (int i = 0; i < 28; ++i) {
        node->drawSegment(Vec2(0, static_cast<float>(i)), Vec2(10, static_cast<float>(i)), 1, Color4F::RED);
    }
    EXPECT_EQ(node->getVertexCount(), 504);
    EXPECT_EQ(node->getVertexCapacity(), 512);
    node->drawSegment(Vec2(0, 30), Vec2(10, 30), 1, Color4F::RED);
    EXPECT_EQ(node->getVertexCount(), 522);
    EXPECT_EQ(node->getVertexCapacity(), 1024);

    // One append larger than the list grows it by its own size.
    std::vector<Vec2> many;
    for (int i = 0; i < 400; ++i) {
        const float angle = static_cast<float>(i) * 0.0157f;
        many.emplace_back(100 * std::cos(angle), 100 * std::sin(angle));
    }
    node->clear();
    EXPECT_EQ(node->getVertexCapacity(), 1024);
    polygon(node, many, 0, Color4F::BLUE);
    EXPECT_EQ(node->getVertexCount(), 3594);
    EXPECT_EQ(node->getVertexCapacity(), 1024 + 3594);
}

// ---- drawing ----

TEST_F(DrawNodeTest, ShapesReachTheScreenInOneCallWithAndWithoutVAOs) {
    for (const bool vao : {true, false}) {
        SCOPED_TRACE(vao ? "with VAOs" : "without VAOs");
        useVAOs(vao);
        DrawNode* node = DrawNode::create();
        // A horizontal bar of radius 5 along y = 100, and a green square with a blue border.
        node->drawSegment(Vec2(40, 100), Vec2(200, 100), 5, Color4F::RED);
        const std::vector<Vec2> square = {Vec2(40, 160), Vec2(100, 160), Vec2(100, 220), Vec2(40, 220)};
        polygon(node, square, 2, Color4F::BLUE);
        show(node);

        EXPECT_EQ(renderer()->getDrawnBatches(), 1);
        EXPECT_EQ(renderer()->getDrawnVertices(), 18 + 30);
        EXPECT_EQ(test::readPixel(120, 100), kRed);
        EXPECT_EQ(test::readPixel(120, 103), kRed);
        EXPECT_EQ(test::readPixel(120, 108), kBlack);
        EXPECT_EQ(test::readPixel(120, 92), kBlack);
        EXPECT_EQ(test::readPixel(70, 190), kGreen);
        EXPECT_EQ(test::readPixel(40, 190), kBlue);
        EXPECT_EQ(test::readPixel(30, 190), kBlack);

        // A shape added after a draw is uploaded at the next one.
        node->drawDot(Vec2(180, 190), 10, Color4F::BLUE);
        frame();
        EXPECT_EQ(renderer()->getDrawnVertices(), 18 + 30 + 6);
        EXPECT_EQ(test::readPixel(180, 190), kBlue);
        EXPECT_EQ(test::readPixel(171, 181), kBlack); // outside the disc, inside its square
    }
}

// Points and lines keep lists of their own, each growing as the triangles' does.
TEST_F(DrawNodeTest, PointsAndLinesHaveTheirOwnLists) {
    DrawNode* node = DrawNode::create();
    EXPECT_EQ(node->getPointCapacity(), DrawNode::kInitialPointCapacity);
    EXPECT_EQ(node->getLineCapacity(), DrawNode::kInitialLineCapacity);
    for (int i = 0; i < 65; ++i) {
        node->drawPoint(Vec2(static_cast<float>(i), 0), 2, Color4F::RED);
    }
    node->drawLine(Vec2(0, 0), Vec2(5, 5), Color4F::GREEN);
    EXPECT_EQ(node->getPointCount(), 65);
    EXPECT_EQ(node->getPointCapacity(), 128);
    EXPECT_EQ(node->getLineVertexCount(), 2);
    EXPECT_EQ(node->getVertexCount(), 0);
    node->clear();
    EXPECT_EQ(node->getPointCount(), 0);
    EXPECT_EQ(node->getLineVertexCount(), 0);
}

// Each list that holds anything is one draw call: triangles, then points (one size and colour for
// all, the last given), then lines two pixels wide.
TEST_F(DrawNodeTest, PointsAndLinesReachTheScreen) {
    for (const bool vao : {true, false}) {
        SCOPED_TRACE(vao ? "with VAOs" : "without VAOs");
        useVAOs(vao);
        DrawNode* node = DrawNode::create();
        node->drawPoint(Vec2(60, 60), 3, Color4F::GREEN);
        node->drawPoint(Vec2(90, 60), 6, Color4F::RED);
        node->drawLine(Vec2(20, 150.5f), Vec2(220, 150.5f), Color4F::BLUE);
        show(node);
        EXPECT_EQ(renderer()->getDrawnBatches(), 2);
        EXPECT_EQ(renderer()->getDrawnVertices(), 2 + 2);
        EXPECT_EQ(test::readPixel(60, 60), kRed);
        EXPECT_EQ(test::readPixel(62, 62), kRed);
        EXPECT_EQ(test::readPixel(64, 60), kBlack);
        EXPECT_EQ(test::readPixel(120, 150), kBlue);
        EXPECT_EQ(test::readPixel(120, 154), kBlack);

        node->drawSegment(Vec2(40, 100), Vec2(200, 100), 5, Color4F::RED);
        frame();
        EXPECT_EQ(renderer()->getDrawnBatches(), 3);
        EXPECT_EQ(renderer()->getDrawnVertices(), 18 + 2 + 2);
        EXPECT_EQ(test::readPixel(120, 100), kRed);
    }
}

TEST_F(DrawNodeTest, ClearedNodeQueuesNothing) {
    Scene* scene = Scene::create();
    DrawNode* node = DrawNode::create();
    node->drawSegment(Vec2(40, 100), Vec2(200, 100), 5, Color4F::RED);
    scene->addChild(node);
    runAndDraw(scene);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);

    node->clear();
    frame();
    EXPECT_EQ(renderer()->getDrawnBatches(), 0);
    EXPECT_EQ(test::readPixel(120, 100), kBlack);
}

} // namespace
} // namespace kovra
