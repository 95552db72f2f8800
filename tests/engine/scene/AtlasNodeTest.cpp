// AtlasNode: refused set-ups, cell counts in points and pixels, blend and colour by the texture's
// alpha, and drawing its quads in one call.
#include "engine/scene/AtlasNode.h"

#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/engine/scene/SolidTexture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra {
namespace {

using test::kBlack;
using test::kRed;
using test::kWhite;

// Shows the cell counts.
class ProbeAtlasNode : public AtlasNode {
public:
    // The ignore flag is set before initWithTexture because the cell counts are fixed during init.
    // The node is autoreleased first, so on a refused init the caller gets nullptr while the
    // autorelease pool still holds the node.
    static ProbeAtlasNode* create(Texture2D* texture, int tileWidth, int tileHeight, bool ignoreScale) {
        auto* node = new ProbeAtlasNode();
        node->autorelease();
        node->setIgnoreContentScaleFactor(ignoreScale);
        // The capacity is 1 because these tests only read the cell counts, never the quads.
        return node->initWithTexture(texture, tileWidth, tileHeight, 1) ? node : nullptr;
    }
    int itemsPerRow() const { return _itemsPerRow; }
    int itemsPerColumn() const { return _itemsPerColumn; }
};

// Builds a white quad covering x to x + side and y to y + side, mapped to the whole texture with v
// = 0 at the top. For example, square(20, 20, 40) covers 20..60 on both axes.
V3F_C4B_T2F_Quad square(float x, float y, float side) {
    V3F_C4B_T2F_Quad quad;
    quad.tl = {Vec3(x, y + side, 0), kWhite, Tex2F(0, 0)};
    quad.bl = {Vec3(x, y, 0), kWhite, Tex2F(0, 1)};
    quad.tr = {Vec3(x + side, y + side, 0), kWhite, Tex2F(1, 0)};
    quad.br = {Vec3(x + side, y, 0), kWhite, Tex2F(1, 1)};
    return quad;
}

// Some tests change the director's content scale factor. Resetting it to 1 keeps later tests from
// starting at a factor of 2.
class AtlasNodeTest : public test::SceneFixture {
protected:
    void TearDown() override {
        director->setContentScaleFactor(1);
        test::SceneFixture::TearDown();
    }
};

// Cell counts divide the texture by the cell sides, so a side of 0 is refused before it divides.
TEST_F(AtlasNodeTest, MissingTexturesAndEmptyCellsAreRefused) {
    struct Case {
        const char* name;
        bool texture;
        int width;
        int height;
        int items;
    };
    const std::vector<Case> cases = {
        {"no texture", false, 8, 8, 1},        {"zero width", true, 0, 8, 1},
        {"zero height", true, 8, 0, 1},        {"negative width", true, -4, 8, 1},
        {"negative capacity", true, 8, 8, -1},
    };
    // One 16 × 16 texture serves every row. Only the row's texture flag decides whether it is
    // passed or nullptr is passed instead.
    Texture2D* texture = test::makeSolidTexture(16, 16, kRed);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh capture for each row means each refusal must log exactly one line of its own.
        test::LogCapture capture;
        EXPECT_EQ(AtlasNode::create(row.texture ? texture : nullptr, row.width, row.height, row.items),
                  nullptr);
        EXPECT_EQ(capture.lines().size(), 1u);
    }
}

TEST_F(AtlasNodeTest, CellsAreCountedInPointsOrInPixels) {
    struct Case {
        float scaleFactor;
        bool ignoreScale;
        int perRow;
        int perColumn;
    };
    // A 64 × 32 pixel texture in 16 × 8 cells; at factor 2 it measures 32 × 16 points.
    const std::vector<Case> cases = {{1, false, 4, 4}, {1, true, 4, 4}, {2, false, 2, 2}, {2, true, 4, 4}};
    // Worked counts: at factor 1, 64 / 16 = 4 per row and 32 / 8 = 4 per column. At factor 2 in
    // points, 32 / 16 = 2 and 16 / 8 = 2. When the factor is ignored, the counts stay at 4 and 4.
    Texture2D* texture = test::makeSolidTexture(64, 32, kRed);
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << "factor " << row.scaleFactor << ", ignored " << row.ignoreScale);
        // The factor must be set before create, since the node reads it only while it counts its
        // cells.
        director->setContentScaleFactor(row.scaleFactor);
        ProbeAtlasNode* node = ProbeAtlasNode::create(texture, 16, 8, row.ignoreScale);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->itemsPerRow(), row.perRow);
        EXPECT_EQ(node->itemsPerColumn(), row.perColumn);
    }
}

TEST_F(AtlasNodeTest, TexturesAlphaPicksBlendAndWhetherOpacityScalesTheColour) {
    struct Case {
        const char* name;
        bool premultiplied;
        uint8_t opacity;
        BlendFunc blend;
        Color3B displayed;
    };
    const Color3B colour(200, 100, 50);
    // At opacity 128, a premultiplied texture scales each channel by 128 / 255: 200 becomes 100,
    // 100 becomes 50 and 50 becomes 25. With straight alpha the displayed colour stays as set.
    const std::vector<Case> cases = {
        {"premultiplied, opaque", true, 255, BlendFunc::ALPHA_PREMULTIPLIED, colour},
        {"premultiplied, half", true, 128, BlendFunc::ALPHA_PREMULTIPLIED, Color3B(100, 50, 25)},
        {"straight, half", false, 128, BlendFunc::ALPHA_NON_PREMULTIPLIED, colour},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        AtlasNode* node = AtlasNode::create(test::makeSolidTexture(8, 8, kRed, row.premultiplied), 8, 8, 1);
        ASSERT_NE(node, nullptr);
        node->setColor(colour);
        node->setOpacity(row.opacity);
        EXPECT_EQ(node->getBlendFunc(), row.blend);
        // Opacity scaling of the colour is switched on exactly when the texture is premultiplied.
        EXPECT_EQ(node->isOpacityModifyRGB(), row.premultiplied);
        // getColor keeps the colour as set, even when the displayed colour is scaled.
        EXPECT_EQ(node->getColor(), colour);
        EXPECT_EQ(node->getDisplayedColor(), row.displayed);
    }
}

TEST_F(AtlasNodeTest, SwitchingOpacityHandlingOrTextureKeepsTheColour) {
    AtlasNode* node = AtlasNode::create(test::makeSolidTexture(8, 8, kRed, true), 8, 8, 1);
    node->setColor(Color3B(200, 100, 50));
    node->setOpacity(128);
    // Turning scaling off restores the unscaled displayed colour. Turning it back on applies
    // opacity 128 again.
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->getColor(), Color3B(200, 100, 50));
    EXPECT_EQ(node->getDisplayedColor(), Color3B(200, 100, 50));
    node->setOpacityModifyRGB(true);
    EXPECT_EQ(node->getDisplayedColor(), Color3B(100, 50, 25));

    // Changing to a straight-alpha texture re-derives both the blend function and the scaling flag
    // from the new texture, but leaves the set colour alone.
    node->setTexture(test::makeSolidTexture(8, 8, kRed, false));
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getColor(), Color3B(200, 100, 50));
}

TEST_F(AtlasNodeTest, DrawsAtMostItsCapacityInOneCall) {
    AtlasNode* node = AtlasNode::create(test::makeSolidTexture(8, 8, kRed), 8, 8, 2);
    ASSERT_NE(node, nullptr);
    // The squares cover x 20..60 and 120..160 at y 20..60. The gap at x = 100 stays clear, so it
    // reads black.
    const V3F_C4B_T2F_Quad quads[] = {square(20, 20, 40), square(120, 20, 40)};
    for (ssize_t i = 0; i < 2; ++i) {
        node->getTextureAtlas()->updateQuad(&quads[i], i);
    }
    Scene* scene = Scene::create();
    scene->addChild(node);
    runAndDraw(scene);
    // Both quads go out in one batch: 2 quads × 6 vertices (two triangles each) = 12.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 12);
    EXPECT_EQ(test::readPixel(40, 40), kRed);
    EXPECT_EQ(test::readPixel(100, 40), kBlack);
    EXPECT_EQ(test::readPixel(140, 40), kRed);

    // More than the atlas holds would read past its quads.
    node->setQuadsToDraw(100);
    // Asking for 100 quads still draws 12 vertices, because the count is held to the atlas
    // capacity of 2.
    frame();
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 12);

    // With one quad, 6 vertices are drawn and the second square at x 140 no longer appears.
    node->setQuadsToDraw(1);
    frame();
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 6);
    EXPECT_EQ(test::readPixel(140, 40), kBlack);
}

} // namespace
} // namespace kovra
