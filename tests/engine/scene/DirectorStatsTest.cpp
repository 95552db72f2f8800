// The director's statistics display: the labels over the built-in digit image, where they sit for
// each content scale factor and a view that shrinks the design, when they are rebuilt, and what they
// show and draw each frame.
#include "engine/scene/Director.h"

#include "engine/core/Ref.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kovra {
namespace {

std::array<LabelAtlas*, 3> statsLabels(const Director* director) {
    return {director->getFrameRateLabel(), director->getDrawCallLabel(), director->getVertexLabel()};
}

class DirectorStatsTest : public test::SceneFixture {
protected:
    void TearDown() override {
        for (Ref* held : kept) {
            held->release();
        }
        director->setContentScaleFactor(1);
        test::SceneFixture::TearDown();
    }

    // Keeps a label alive past a rebuild, so that a new label can't take its address.
    LabelAtlas* keep(LabelAtlas* label) {
        label->retain();
        kept.push_back(label);
        return label;
    }

    std::vector<Ref*> kept;
};

TEST_F(DirectorStatsTest, LabelsStartAtTheBottomLeftOverTheDigitImage) {
    const std::array<LabelAtlas*, 3> labels = statsLabels(director);
    for (const LabelAtlas* label : labels) {
        ASSERT_NE(label, nullptr);
    }
    EXPECT_EQ(labels[0]->getString(), "00.0");
    EXPECT_EQ(labels[1]->getString(), "000");
    EXPECT_EQ(labels[2]->getString(), "00000");

    Texture2D* texture = director->getTextureCache()->getTextureForKey("/kv_fps_images");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(labels[0]->getTexture(), texture);
    EXPECT_EQ(texture->getPixelsWide(), 999);
    EXPECT_EQ(texture->getPixelsHigh(), 54);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA4444);
    // The image's format is asked for only while it is made.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PixelFormat::RGBA8888);
}

TEST_F(DirectorStatsTest, LabelsAreSpacedAndScaledForTheContentScaleFactor) {
    struct Case {
        float scaleFactor;
        float spacing;
    };
    for (const Case& row : {Case{1, 22}, Case{2, 11}, Case{3, 7}}) {
        SCOPED_TRACE(testing::Message() << "factor " << row.scaleFactor);
        director->setContentScaleFactor(row.scaleFactor);
        const std::array<LabelAtlas*, 3> labels = statsLabels(director);
        for (size_t i = 0; i < labels.size(); ++i) {
            ASSERT_NE(labels[i], nullptr);
            EXPECT_EQ(labels[i]->getPosition(), Vec2(0, row.spacing * static_cast<float>(i)));
            EXPECT_FLOAT_EQ(labels[i]->getScale(), 1.0f / row.scaleFactor);
        }
        // The cells stay 12 × 32 pixels of the image whatever the factor.
        EXPECT_EQ(labels[2]->getContentSize(), Size(60, 32));
        const V3F_C4B_T2F_Quad& zero = labels[2]->getTextureAtlas()->getQuads()[0];
        EXPECT_FLOAT_EQ(zero.tl.texCoords.u, 24.0f / 999.0f);
        EXPECT_FLOAT_EQ(zero.tr.texCoords.u, 36.0f / 999.0f);
        EXPECT_FLOAT_EQ(zero.bl.texCoords.v, 32.0f / 54.0f);
    }
}

// A design larger than the frame is drawn smaller: the digits keep the image's pixels on screen.
TEST_F(DirectorStatsTest, LabelsKeepTheImagesPixelsWhereTheViewShrinksTheDesign) {
    GLView* view = director->getOpenGLView();
    const Size frame = view->getFrameSize();
    view->setDesignResolutionSize(2 * frame.width, 2 * frame.height, ResolutionPolicy::SHOW_ALL);
    ASSERT_FLOAT_EQ(view->getScaleY(), 0.5f);
    const std::array<LabelAtlas*, 3> labels = statsLabels(director);
    for (size_t i = 0; i < labels.size(); ++i) {
        ASSERT_NE(labels[i], nullptr);
        EXPECT_FLOAT_EQ(labels[i]->getScale(), 2.0f);
        EXPECT_EQ(labels[i]->getPosition(), Vec2(0, 44.0f * static_cast<float>(i)));
    }
    // A design drawn larger keeps the factor's scale.
    view->setDesignResolutionSize(frame.width / 2, frame.height / 2, ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(director->getFrameRateLabel()->getScale(), 1.0f);
    view->setDesignResolutionSize(frame.width, frame.height, ResolutionPolicy::SHOW_ALL);
}

TEST_F(DirectorStatsTest, LabelsAreRebuiltOnlyWhenTheFactorOrTheDesignChanges) {
    LabelAtlas* first = keep(director->getFrameRateLabel());
    first->setString("12.5");
    director->setContentScaleFactor(1);
    EXPECT_EQ(director->getFrameRateLabel(), first);

    director->setContentScaleFactor(2);
    LabelAtlas* second = keep(director->getFrameRateLabel());
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getString(), "12.5"); // the text survives the rebuild
    director->setContentScaleFactor(2);
    EXPECT_EQ(director->getFrameRateLabel(), second);

    // A design that crops the frame moves the labels to the visible origin.
    director->getOpenGLView()->setDesignResolutionSize(128, 256, ResolutionPolicy::NO_BORDER);
    const Vec2 origin = director->getVisibleOrigin();
    ASSERT_EQ(origin, Vec2(0, 64));
    EXPECT_NE(director->getFrameRateLabel(), second);
    EXPECT_EQ(director->getFrameRateLabel()->getPosition(), origin);
    EXPECT_EQ(director->getVertexLabel()->getPosition(), origin + Vec2(0, 22));
}

TEST_F(DirectorStatsTest, LabelsShowTheLastFrameAndDrawIntoThisOne) {
    Scene* scene = Scene::create();
    DrawNode* node = DrawNode::create();
    node->drawSegment(Vec2(100, 200), Vec2(200, 200), 5, Color4F::RED);
    scene->addChild(node);
    runAndDraw(scene);
    const Renderer* renderer = director->getRenderer();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_FALSE(test::anyPixelLit(0, 0, 60, 96));

    director->setDisplayStats(true);
    frame();
    // The scene's segment, then the three labels in one call of 11 + 15 + 15 quads.
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_EQ(renderer->getDrawnVertices(), 18 + 41 * 6);
    EXPECT_EQ(director->getDrawCallLabel()->getString(), "GL calls:     1");
    EXPECT_EQ(director->getVertexLabel()->getString(), "GL verts:    18");
    // One frame in the quarter second since the last refresh; the scripted clock stood still in it.
    EXPECT_EQ(director->getFrameRateLabel()->getString(), "4.0 / 0.000");
    EXPECT_TRUE(test::anyPixelLit(0, 0, 60, 32));
    EXPECT_TRUE(test::anyPixelLit(0, 22, 60, 32));
    EXPECT_TRUE(test::anyPixelLit(0, 44, 60, 32));

    director->setDisplayStats(false);
    frame();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_FALSE(test::anyPixelLit(0, 0, 60, 96));
}

} // namespace
} // namespace kovra
