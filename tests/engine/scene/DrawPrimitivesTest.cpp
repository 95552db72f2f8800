// DrawPrimitives: the draw colour, immediate points, lines and polylines read back from the screen
// and counted in the renderer's statistics, and the shared program taken again after free.
#include "engine/scene/DrawPrimitives.h"

#include "engine/platform/GLFunctions.h"
#include "engine/renderer/Renderer.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra {
namespace {

using test::kBlack;
using test::kRed;

// A cleared window in the director's 2D projection, red drawing colour and fresh statistics.
class DrawPrimitivesTest : public test::SceneFixture {
protected:
    // Runs the base setup first, then switches to the 2D projection so the coordinates drawn below
    // land on the window pixels that readPixel checks. The clear makes unlit pixels read black,
    // and resetting the statistics lets each test count only its own draws.
    void SetUp() override {
        test::SceneFixture::SetUp();
        director->setProjection(Director::Projection::_2D);
        KV_GL(Clear(GL_COLOR_BUFFER_BIT));
        DrawPrimitives::setDrawColor4B(255, 0, 0, 255);
        director->getRenderer()->clearDrawStats();
    }

    void TearDown() override {
        // The colour and point size are static and shared by every later test, so they go back to
        // white and 1 here.
        DrawPrimitives::s_color = Color4F::WHITE;
        DrawPrimitives::setPointSize(1);
        test::SceneFixture::TearDown();
    }

    Renderer* renderer() const { return director->getRenderer(); }
};

TEST_F(DrawPrimitivesTest, DrawColourIsEachChannelOver255) {
    DrawPrimitives::setDrawColor4B(255, 0, 0, 128);
    // Each channel is divided by 255: alpha 128 becomes 128/255.0f, about 0.502, and red 255
    // becomes exactly 1.
    EXPECT_EQ(DrawPrimitives::s_color, Color4F(1, 0, 0, 128 / 255.0f));
}

TEST_F(DrawPrimitivesTest, LinesAndPolylinesDrawInOneCallEach) {
    // A y of 50.5 is the centre of pixel row 50, so the one-pixel line covers that row.
    DrawPrimitives::drawLine(Vec2(10, 50.5f), Vec2(200, 50.5f));
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    EXPECT_EQ(renderer()->getDrawnVertices(), 2);
    EXPECT_EQ(test::readPixel(100, 50), kRed);
    EXPECT_EQ(test::readPixel(100, 60), kBlack);

    // Closed: the last point joins the first, along x = 20.5.
    const std::vector<Vec2> corners = {Vec2(20.5f, 100.5f), Vec2(120.5f, 100.5f), Vec2(120.5f, 200.5f),
                                       Vec2(20.5f, 200.5f)};
    DrawPrimitives::drawPoly(corners.data(), 4, true);
    // Batches and vertices add up across the test: the line drew 2 vertices and the closed square
    // adds its 4, giving 6.
    EXPECT_EQ(renderer()->getDrawnBatches(), 2);
    EXPECT_EQ(renderer()->getDrawnVertices(), 6);
    EXPECT_EQ(test::readPixel(20, 150), kRed);
    EXPECT_EQ(test::readPixel(70, 150), kBlack);

    KV_GL(Clear(GL_COLOR_BUFFER_BIT));
    // When open, the edge from the fourth point back to the first is left out, so the left side at
    // x = 20 stays black and the right side at x = 120 is lit.
    DrawPrimitives::drawPoly(corners.data(), 4, false);
    EXPECT_EQ(test::readPixel(120, 150), kRed);
    EXPECT_EQ(test::readPixel(20, 150), kBlack);

    // A count of zero and a null point array both draw nothing, so the batch total stays at 3.
    DrawPrimitives::drawPoly(corners.data(), 0, true);
    DrawPrimitives::drawPoly(nullptr, 4, true);
    EXPECT_EQ(renderer()->getDrawnBatches(), 3);
}

TEST_F(DrawPrimitivesTest, PointsTakeThePointSizeAndTheProgramComesBackAfterFree) {
    // A point of size 5 centred on pixel 30 covers pixels 28 to 32, so (32, 32) is lit and (34,
    // 34) is not.
    DrawPrimitives::setPointSize(5);
    DrawPrimitives::drawPoint(Vec2(30.5f, 30.5f));
    EXPECT_EQ(renderer()->getDrawnVertices(), 1);
    EXPECT_EQ(test::readPixel(30, 30), kRed);
    EXPECT_EQ(test::readPixel(32, 32), kRed);
    EXPECT_EQ(test::readPixel(34, 34), kBlack);

    // After the shared program is freed, the next draw takes it again and still renders. The batch
    // total of 2 counts the point drawn before the free.
    DrawPrimitives::free();
    DrawPrimitives::drawPoint(Vec2(60.5f, 60.5f));
    EXPECT_EQ(renderer()->getDrawnBatches(), 2);
    EXPECT_EQ(test::readPixel(60, 60), kRed);
}

} // namespace
} // namespace kovra
