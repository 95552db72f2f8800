// Layout clipping and background in pixels: nested stencil and scissor layouts, the GL state left
// behind, the enclosing scissor box kept for later siblings, stencil nesting deeper than the
// surface's bits, and the background colour, gradient and nine-sliced image.
#include "engine/widgets/Layout.h"

#include "engine/platform/GLFunctions.h"
#include "engine/scene/Layer.h"
#include "engine/widgets/Scale9Sprite.h"
#include "tests/engine/widgets/PanelSheet.h"
#include "tests/engine/widgets/WidgetFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace kovra::ui {
namespace {

// Pixels that no layer paints are expected to read as this.
const Color4B kBlack(0, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);

// Reads one integer of GL state; value starts at 0, so a query that writes nothing reads as 0.
GLint glInteger(GLenum name) {
    GLint value = 0;
    KV_GL(GetIntegerv(name, &value));
    return value;
}

class LayoutClippingTest : public test::WidgetFixture {
protected:
    // The frame's origin becomes the position in the parent, under the layout's default anchor;
    // clipping is switched on before its type is set.
    static Layout* clipping(Layout::ClippingType type, const Rect& frame) {
        Layout* layout = Layout::create();
        layout->setContentSize(frame.size);
        layout->setPosition(frame.origin);
        layout->setClippingEnabled(true);
        layout->setClippingType(type);
        return layout;
    }

    // A layer of the colour over the whole window, placed so whatever its parent's position.
    static LayerColor* everywhere(Node* parent, Color4B colour) {
        LayerColor* layer = LayerColor::create(colour, 256, 256);
        // convertToNodeSpace(Vec2::ZERO) is the parent-space point that lands on the window
        // origin, so the 256 × 256 layer covers the whole window wherever its parent is, and any
        // unpainted pixel shows the clipping.
        layer->setPosition(parent->convertToNodeSpace(Vec2::ZERO));
        parent->addChild(layer);
        return layer;
    }

    // SCOPED_TRACE adds the probe's coordinates to any failure, since one call checks several
    // points.
    void expectPixels(const std::vector<std::pair<Vec2, Color4B>>& probes) {
        for (const auto& [point, colour] : probes) {
            SCOPED_TRACE(testing::Message() << point.x << ", " << point.y);
            EXPECT_EQ(test::readPixel(static_cast<int>(point.x), static_cast<int>(point.y)), colour);
        }
    }

    // Gives the state every clipping layout must leave once drawing is done: stencil test off,
    // function ALWAYS, the write mask's low eight bits set, KEEP on failure, the layout's nesting
    // depth back at 0 and all colour channels writable.
    void expectStencilStateRestored() {
        EXPECT_EQ(KV_GL(IsEnabled(GL_STENCIL_TEST)), GL_FALSE);
        EXPECT_EQ(glInteger(GL_STENCIL_FUNC), GL_ALWAYS);
        // Only the low eight bits of the write mask are compared.
        EXPECT_EQ(static_cast<GLuint>(glInteger(GL_STENCIL_WRITEMASK)) & 0xFFu, 0xFFu);
        EXPECT_EQ(glInteger(GL_STENCIL_FAIL), GL_KEEP);
        EXPECT_EQ(Layout::getStencilClippingDepth(), 0);
        GLboolean colorMask[4] = {};
        KV_GL(GetBooleanv(GL_COLOR_WRITEMASK, colorMask));
        EXPECT_TRUE(colorMask[0] && colorMask[1] && colorMask[2] && colorMask[3]);
    }
};

TEST_F(LayoutClippingTest, NestedLayoutsDrawOnlyWhereBothRectanglesAre) {
    // Both clipping types must give the same pixels and leave the same state.
    for (Layout::ClippingType type : {Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR}) {
        SCOPED_TRACE(type == Layout::ClippingType::STENCIL ? "stencil" : "scissor");
        // Outer 20..120, inner 70..170 on both axes; a later sibling paints the top rows blue.
        Layout* outer = clipping(type, Rect(20, 20, 100, 100));
        // The inner origin is in outer's space, 20 + 50 = 70 in the world, so only 70..120 on both
        // axes lies inside both.
        Layout* inner = clipping(type, Rect(50, 50, 100, 100));
        outer->addChild(inner);
        everywhere(inner, kGreen);
        Node* root = Node::create();
        root->addChild(outer);
        LayerColor* after = LayerColor::create(kBlue, 256, 16);
        after->setPosition(Vec2(0, 240));
        root->addChild(after);
        show(root);
        // (100, 100) is in both rectangles, (40, 40) only in the outer, (150, 150) only in the
        // inner and (200, 30) in neither. The blue sibling at 240..256 is drawn after the layouts
        // and must not be clipped.
        expectPixels({{Vec2(100, 100), kGreen},
                      {Vec2(40, 40), kBlack},
                      {Vec2(150, 150), kBlack},
                      {Vec2(200, 30), kBlack},
                      {Vec2(100, 248), kBlue}});
        expectStencilStateRestored();
        // Scissoring must be off again after the scissor pass as well.
        EXPECT_EQ(KV_GL(IsEnabled(GL_SCISSOR_TEST)), GL_FALSE);
    }
}

TEST_F(LayoutClippingTest, ARotatedStencilLayoutClipsToItsTurnedRectangle) {
    // 80 × 80 about its centre at (128, 128), turned 45°: its corners point up, down, left and right.
    Layout* layout = clipping(Layout::ClippingType::STENCIL, Rect(128, 128, 80, 80));
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));
    layout->setRotation(45);
    // The 300 × 300 content starting at −100 covers the layout and well beyond, so the pixels show
    // only the clip.
    LayerColor* content = LayerColor::create(kGreen, 300, 300);
    content->setPosition(Vec2(-100, -100));
    layout->addChild(content);
    show(layout);
    // Turned 45°, the square reaches 40 × √2 ≈ 56.6 from the centre along each axis, so (128,
    // 180), 52 up, is inside. For (93, 93) and (163, 163), |dx| + |dy| = 70 exceeds 56.6, so they
    // are outside though both lie in the unturned square 88..168.
    expectPixels({{Vec2(128, 128), kGreen},
                  {Vec2(128, 180), kGreen},
                  {Vec2(93, 93), kBlack},
                  {Vec2(163, 163), kBlack}});
}

TEST_F(LayoutClippingTest, AnInnerScissorGivesTheEnclosingBoxBackToLaterSiblings) {
    // Outer 20..120; inside it, an inner layout 70..170 below a plain node, then a blue layer over
    // everything, drawn after the inner layout.
    Layout* outer = clipping(Layout::ClippingType::SCISSOR, Rect(20, 20, 100, 100));
    // The plain node puts a non-layout between the two clipping layouts.
    Node* plain = Node::create();
    outer->addChild(plain);
    Layout* inner = clipping(Layout::ClippingType::SCISSOR, Rect(50, 50, 100, 100));
    plain->addChild(inner);
    everywhere(inner, kGreen);
    // This layer is drawn over the whole window but clipped by outer: where it shows, the outer
    // box was in force again after the inner layout.
    LayerColor* later = everywhere(outer, kBlue);
    // Local z-order 1 draws it after plain and the inner layout, which are at 0.
    later->setLocalZOrder(1);
    LayerColor* greenOnTop = LayerColor::create(kGreen, 40, 40);
    greenOnTop->setPosition(Vec2(60, 60)); // 80..120 in the world, over the blue
    outer->addChild(greenOnTop, 2);
    show(outer);
    // (40, 40) is blue because the outer box is back; (100, 100) is the green on top. (150, 150)
    // is inside the inner box but outside outer, black since neither green nor blue may draw
    // there; (200, 200) is outside both.
    expectPixels({{Vec2(40, 40), kBlue},
                  {Vec2(100, 100), kGreen},
                  {Vec2(150, 150), kBlack},
                  {Vec2(200, 200), kBlack}});
}

TEST_F(LayoutClippingTest, StencilLayoutsNestedDeeperThanTheBitsClipNoFurther) {
    test::LogCapture log;
    // Eight layouts over 10..210 use up the eight stencil bits; a ninth over 10..60 has none left.
    Layout* outermost = clipping(Layout::ClippingType::STENCIL, Rect(10, 10, 200, 200));
    Layout* parent = outermost;
    for (int depth = 1; depth < 8; ++depth) {
        // Each deeper layout sits at its parent's origin with the same 200 × 200, so all eight
        // clip to 10..210.
        Layout* next = clipping(Layout::ClippingType::STENCIL, Rect(0, 0, 200, 200));
        parent->addChild(next);
        parent = next;
    }
    // In the world the ninth covers 10..60, which would keep the blue content out altogether.
    Layout* ninth = clipping(Layout::ClippingType::STENCIL, Rect(0, 0, 50, 50));
    parent->addChild(ninth);
    LayerColor* content = LayerColor::create(kBlue, 256, 256);
    content->setPosition(Vec2(90, 90)); // 100.. in the world
    ninth->addChild(content);
    show(outermost);
    // Blue at (150, 150) shows the ninth clip is not applied, and black at (230, 230) shows the
    // eight outer ones still are; (30, 30) lies below the content.
    expectPixels({{Vec2(150, 150), kBlue}, {Vec2(230, 230), kBlack}, {Vec2(30, 30), kBlack}});
    // The shortage of bits is logged once.
    EXPECT_EQ(log.count("stencil bits"), 1);
    expectStencilStateRestored();
}

TEST_F(LayoutClippingTest, BackgroundsDrawColourGradientAndNineSlicedImageBelowTheChildren) {
    test::addPanelSheet();
    Layout* solid = Layout::create();
    solid->setContentSize(Size(60, 60));
    solid->setPosition(Vec2(10, 10));
    // The red background is drawn first and the blue child at world 50..60 over it.
    solid->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    solid->setBackGroundColor(Color3B(255, 0, 0));
    LayerColor* child = LayerColor::create(kBlue, 10, 10);
    child->setPosition(Vec2(40, 40));
    solid->addChild(child);

    Layout* gradient = Layout::create();
    gradient->setContentSize(Size(60, 60));
    gradient->setPosition(Vec2(90, 10));
    gradient->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    gradient->setBackGroundColor(Color3B(255, 255, 255), Color3B(0, 0, 0));

    Layout* image = Layout::create();
    // Nine-slicing is switched on before the image is set, and the size comes after, so the image
    // is stretched to 90 × 60.
    image->setBackGroundImageScale9Enabled(true);
    image->setBackGroundImage("panel", Widget::TextureResType::SPRITE_FRAME);
    image->setContentSize(Size(90, 60));
    image->setPosition(Vec2(20, 120));

    Node* root = Node::create();
    // The casts to Node* give the braced list one element type.
    for (Node* node : {static_cast<Node*>(solid), static_cast<Node*>(gradient), static_cast<Node*>(image)}) {
        root->addChild(node);
    }
    show(root);
    ASSERT_NE(image->getBackGroundImage(), nullptr);
    EXPECT_EQ(image->getBackGroundImage()->getContentSize(), Size(90, 60));
    // (20, 20) is solid's red background and (55, 55) its blue child over it. The image spans
    // 20..110 and 120..180, with two probes near opposite corners and one near the middle.
    expectPixels({{Vec2(20, 20), Color4B(255, 0, 0, 255)},
                  {Vec2(55, 55), kBlue},
                  {Vec2(23, 123), test::panelCell(2, 0)},
                  {Vec2(106, 176), test::panelCell(0, 2)},
                  {Vec2(65, 150), test::panelCell(1, 1)}});
    // Downwards from white at the top to black at the bottom.
    const Color4B top = test::readPixel(120, 66);
    const Color4B bottom = test::readPixel(120, 14);
    // Only the red channel is compared, with wide margins either side; x 120 lies in the
    // gradient's 90..150, and rows 66 and 14 are 4 points inside its top and bottom.
    EXPECT_GT(top.r, 200);
    EXPECT_LT(bottom.r, 55);
}

} // namespace
} // namespace kovra::ui
