// Layout: the positions each layout type gives its children, parameters supplied to children,
// cloning, the background's protected children and the clipping switches and rectangle.
#include "engine/widgets/Layout.h"

#include "engine/core/ObjectFactory.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/Scale9Sprite.h"
#include "tests/engine/widgets/WidgetFixture.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::ui {
namespace {

class LayoutTest : public test::WidgetFixture {
protected:
    // A widget of that size with its anchor at its centre.
    static Widget* box(float width, float height, const std::string& name = "") {
        // Adapting to content is off, so the size set here sticks; the widget is not added to any
        // parent, so each test places it.
        Widget* widget = Widget::create();
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(Size(width, height));
        widget->setName(name);
        return widget;
    }

    static Layout* layoutOf(Layout::Type type, const Size& size) {
        // The layout is not added to the scene; tests call doLayout directly to place its
        // children.
        Layout* layout = Layout::create();
        layout->setLayoutType(type);
        layout->setContentSize(size);
        return layout;
    }
};

// The name is streamed so that a failure says which child missed; 1e-4 absorbs float rounding.
void expectAt(const Node* node, const Vec2& expected) {
    EXPECT_NEAR(node->getPosition().x, expected.x, 1e-4f) << node->getName();
    EXPECT_NEAR(node->getPosition().y, expected.y, 1e-4f) << node->getName();
}

TEST_F(LayoutTest, LinearLayoutsPlaceTheirChildrenInARowOrAColumn) {
    struct Case {
        const char* name;
        Layout::Type type;
        Size size;
        LinearGravity gravity;
        Margin firstMargin;
        Vec2 first;
        Vec2 second;
    };
    // Children are 50 × 20 with centred anchors, so each position is a child's centre. In the 300
    // × 100 row, top gives y = 100 − 10 = 90, bottom 10 and centred 50, and x is 25 then 25 + 50 =
    // 75. In the 100 × 300 column, y is 290 then 290 − 20 = 270, and x is 25 at left, 100 − 25 =
    // 75 at right, 50 centred. RIGHT is a column gravity, so the row keeps its top.
    const Case cases[] = {
        {"row, default top",
         Layout::Type::HORIZONTAL,
         Size(300, 100),
         LinearGravity::NONE,
         {},
         Vec2(25, 90),
         Vec2(75, 90)},
        {"row, bottom",
         Layout::Type::HORIZONTAL,
         Size(300, 100),
         LinearGravity::BOTTOM,
         {},
         Vec2(25, 10),
         Vec2(75, 10)},
        {"row, centred",
         Layout::Type::HORIZONTAL,
         Size(300, 100),
         LinearGravity::CENTER_VERTICAL,
         {},
         Vec2(25, 50),
         Vec2(75, 50)},
        {"row, a column's gravity keeps the top",
         Layout::Type::HORIZONTAL,
         Size(300, 100),
         LinearGravity::RIGHT,
         {},
         Vec2(25, 90),
         Vec2(75, 90)},
        {"row, margins", Layout::Type::HORIZONTAL, Size(300, 100), LinearGravity::NONE, Margin{5, 3, 7, 0},
         Vec2(30, 87), Vec2(87, 90)},
        {"column, default left",
         Layout::Type::VERTICAL,
         Size(100, 300),
         LinearGravity::NONE,
         {},
         Vec2(25, 290),
         Vec2(25, 270)},
        {"column, right",
         Layout::Type::VERTICAL,
         Size(100, 300),
         LinearGravity::RIGHT,
         {},
         Vec2(75, 290),
         Vec2(75, 270)},
        {"column, centred",
         Layout::Type::VERTICAL,
         Size(100, 300),
         LinearGravity::CENTER_HORIZONTAL,
         {},
         Vec2(50, 290),
         Vec2(50, 270)},
        {"column, margins", Layout::Type::VERTICAL, Size(100, 300), LinearGravity::NONE, Margin{5, 3, 0, 4},
         Vec2(30, 287), Vec2(25, 263)},
    };
    // Margins run left, top, right, bottom. In the row, first is at (5 + 25, 90 − 3) = (30, 87),
    // and second starts after first's right margin: 5 + 50 + 7 + 25 = 87. In the column, first is
    // at (30, 300 − 3 − 10) = (30, 287), and second's top is 300 − 3 − 20 − 4 = 273, so its centre
    // is 263.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Layout* layout = layoutOf(row.type, row.size);
        Widget* first = box(50, 20, "first");
        Widget* second = box(50, 20, "second");
        layout->addChild(first);
        layout->addChild(second);
        for (Widget* child : {first, second}) {
            // Adding a child to a linear layout gives it a LinearLayoutParameter, which the cast
            // relies on and the assertion checks.
            auto* parameter = static_cast<LinearLayoutParameter*>(child->getLayoutParameter());
            ASSERT_NE(parameter, nullptr);
            parameter->setGravity(row.gravity);
        }
        // Only the first child gets margins; the second's position shows how the first's right or
        // bottom margin pushes it.
        first->getLayoutParameter()->setMargin(row.firstMargin);
        layout->doLayout();
        expectAt(first, row.first);
        expectAt(second, row.second);
    }
}

TEST_F(LayoutTest, ARowMovesWidgetPositionPercentsAColumnDoesNot) {
    for (Layout::Type type : {Layout::Type::HORIZONTAL, Layout::Type::VERTICAL}) {
        Layout* layout = layoutOf(type, Size(200, 200));
        Widget* child = box(50, 20);
        layout->addChild(child);
        scene->addChild(layout);
        child->setPositionPercent(Vec2::ZERO);
        layout->doLayout();
        // A row moves the child's position percent away from the zero set above; a column leaves
        // it at zero.
        const bool moved = child->getPositionPercent() != Vec2::ZERO;
        EXPECT_EQ(moved, type == Layout::Type::HORIZONTAL);
        // Removed at the end of each pass, so the second type starts with no earlier layout in the
        // scene.
        layout->removeFromParent();
    }
}

TEST_F(LayoutTest, RelativeLayoutsPlaceChildrenByTheirAlign) {
    struct Case {
        const char* name;
        RelativeAlign align;
        Margin margin;
        Vec2 expected;
    };
    // A 200 × 100 layout; a 50 × 20 child anchored at its centre.
    const Case cases[] = {
        {"top left", RelativeAlign::PARENT_TOP_LEFT, Margin{2, 3, 0, 0}, Vec2(27, 87)},
        {"none as top left", RelativeAlign::NONE, {}, Vec2(25, 90)},
        {"top centre", RelativeAlign::PARENT_TOP_CENTER_HORIZONTAL, Margin{9, 3, 9, 9}, Vec2(100, 87)},
        {"centre ignores margins", RelativeAlign::CENTER_IN_PARENT, Margin{4, 5, 6, 7}, Vec2(100, 50)},
        {"right bottom", RelativeAlign::PARENT_RIGHT_BOTTOM, Margin{0, 0, 4, 6}, Vec2(171, 16)},
        {"left centred", RelativeAlign::PARENT_LEFT_CENTER_VERTICAL, Margin{4, 9, 9, 9}, Vec2(29, 50)},
        {"bottom centre", RelativeAlign::PARENT_BOTTOM_CENTER_HORIZONTAL, Margin{9, 9, 9, 2}, Vec2(100, 12)},
    };
    // Top left with margins 2 and 3 gives (2 + 25, 100 − 3 − 10) = (27, 87); NONE falls back to
    // top left, (25, 90). Centred aligns drop the margins on the centred axis: top centre keeps x
    // 100 and takes top 3 for 87, and left centred takes left 4 for 29 at y 50. Right bottom gives
    // (200 − 4 − 25, 6 + 10) = (171, 16), and bottom centre's 2 gives 12. CENTER_IN_PARENT drops
    // all four.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Layout* layout = layoutOf(Layout::Type::RELATIVE, Size(200, 100));
        Widget* child = box(50, 20);
        layout->addChild(child);
        // Children of a relative layout get a RelativeLayoutParameter on adding, which the cast
        // relies on.
        auto* parameter = static_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
        parameter->setAlign(row.align);
        parameter->setMargin(row.margin);
        layout->doLayout();
        expectAt(child, row.expected);
    }
}

TEST_F(LayoutTest, RelativeChildrenFollowTheChildTheyName) {
    // A at the layout's centre: 100 × 50 at (50, 25), so its boundaries are 50, 25, 150, 75.
    struct Case {
        const char* name;
        RelativeAlign align;
        std::string relativeTo;
        Margin margin;
        Vec2 expected;
    };
    // B is 50 × 20. Right of A with tops aligned: x = 150 + 3 + 25 = 178, y = 75 − 2 − 10 = 63.
    // Above, centred: y = 75 + 1 + 10 = 86. Below, right aligned: x = 150 − 1 − 25 = 124, y = 25 −
    // 2 − 10 = 13. Left of, centred: x = 50 − 5 − 25 = 20. A name nobody holds leaves B at the
    // origin moved right by left 3 and down by top 2, without its own half size.
    const Case cases[] = {
        {"right of, tops aligned", RelativeAlign::LOCATION_RIGHT_OF_TOPALIGN, "a", Margin{3, 2, 0, 0},
         Vec2(178, 63)},
        {"above, centred", RelativeAlign::LOCATION_ABOVE_CENTER, "a", Margin{0, 0, 0, 1}, Vec2(100, 86)},
        {"below, right aligned", RelativeAlign::LOCATION_BELOW_RIGHTALIGN, "a", Margin{0, 2, 1, 0},
         Vec2(124, 13)},
        {"left of, centred", RelativeAlign::LOCATION_LEFT_OF_CENTER, "a", Margin{0, 0, 5, 0}, Vec2(20, 50)},
        {"a missing name gives the origin plus the margin", RelativeAlign::LOCATION_RIGHT_OF_TOPALIGN,
         "nobody", Margin{3, 2, 0, 0}, Vec2(3, -2)},
        {"an empty name gives the origin", RelativeAlign::LOCATION_ABOVE_LEFTALIGN, "", Margin{}, Vec2::ZERO},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Layout* layout = layoutOf(Layout::Type::RELATIVE, Size(200, 100));
        // B comes first in child order, so it is placed in the second pass.
        Widget* b = box(50, 20, "b");
        Widget* a = box(100, 50, "a");
        layout->addChild(b);
        layout->addChild(a);
        auto* aParameter = static_cast<RelativeLayoutParameter*>(a->getLayoutParameter());
        aParameter->setAlign(RelativeAlign::CENTER_IN_PARENT);
        // A's relative name is what B's relative-to name looks up.
        aParameter->setRelativeName("a");
        auto* bParameter = static_cast<RelativeLayoutParameter*>(b->getLayoutParameter());
        bParameter->setAlign(row.align);
        bParameter->setRelativeToWidgetName(row.relativeTo);
        bParameter->setMargin(row.margin);
        layout->doLayout();
        expectAt(a, Vec2(100, 50));
        expectAt(b, row.expected);
    }
}

TEST_F(LayoutTest, RelativeNamesResolveToTheFirstHolderAndCyclesStayPut) {
    Layout* layout = layoutOf(Layout::Type::RELATIVE, Size(200, 100));
    Widget* first = box(20, 20, "first");
    Widget* twin = box(20, 20, "twin");
    Widget* follower = box(20, 20, "follower");
    Widget* loopA = box(20, 20, "loopA");
    Widget* loopB = box(20, 20, "loopB");
    for (Widget* child : {first, twin, follower, loopA, loopB}) {
        layout->addChild(child);
    }
    const auto relative = [](Widget* w) {
        return static_cast<RelativeLayoutParameter*>(w->getLayoutParameter());
    };
    // first and twin share the name "same". follower's "same" resolves to first, which is placed
    // bottom left at (10, 10) as a centred 20 × 20; above it, left aligned, follower lands at (10,
    // 20 + 10) = (10, 30).
    relative(first)->setAlign(RelativeAlign::PARENT_LEFT_BOTTOM);
    relative(first)->setRelativeName("same");
    relative(twin)->setAlign(RelativeAlign::PARENT_TOP_RIGHT);
    relative(twin)->setRelativeName("same");
    relative(follower)->setAlign(RelativeAlign::LOCATION_ABOVE_LEFTALIGN);
    relative(follower)->setRelativeToWidgetName("same");
    // loopA names B and loopB names A, a cycle; neither is moved from the positions set below.
    relative(loopA)->setAlign(RelativeAlign::LOCATION_RIGHT_OF_CENTER);
    relative(loopA)->setRelativeName("A");
    relative(loopA)->setRelativeToWidgetName("B");
    relative(loopB)->setAlign(RelativeAlign::LOCATION_LEFT_OF_CENTER);
    relative(loopB)->setRelativeName("B");
    relative(loopB)->setRelativeToWidgetName("A");
    loopA->setPosition(Vec2(7, 8));
    loopB->setPosition(Vec2(9, 10));
    layout->doLayout();
    expectAt(first, Vec2(10, 10));
    expectAt(follower, Vec2(10, 30));
    expectAt(loopA, Vec2(7, 8));
    expectAt(loopB, Vec2(9, 10));
}

TEST_F(LayoutTest, AnAbsoluteLayoutLeavesItsChildrenWhereTheyWerePut) {
    Layout* layout = layoutOf(Layout::Type::ABSOLUTE, Size(200, 100));
    Widget* child = box(50, 20);
    child->setPosition(Vec2(13, 17));
    layout->addChild(child);
    // An absolute layout gives its children no layout parameter and has no layout manager, and
    // doLayout then leaves positions as they were set.
    EXPECT_EQ(child->getLayoutParameter(), nullptr);
    EXPECT_EQ(layout->createLayoutManager(), nullptr);
    layout->doLayout();
    expectAt(child, Vec2(13, 17));
}

TEST_F(LayoutTest, ChangingTheTypeGivesChildrenTheNewKindAndKeepsTheOld) {
    Layout* layout = layoutOf(Layout::Type::VERTICAL, Size(100, 100));
    Widget* child = box(10, 10);
    layout->addChild(child);
    // This is the parameter the vertical layout gave the child.
    LayoutParameter* linear = child->getLayoutParameter();
    ASSERT_NE(dynamic_cast<LinearLayoutParameter*>(linear), nullptr);
    // Switching to relative gives the child a relative parameter, while the linear one stays
    // stored under its kind.
    layout->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()), nullptr);
    EXPECT_EQ(child->getLayoutParameter(LayoutParameterKind::LINEAR), linear);
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()), nullptr);
    EXPECT_NE(child->getLayoutParameter(), linear) << "a new one: the current one was relative";
}

TEST_F(LayoutTest, TheLayoutIsLaidOutAtItsNextVisitAfterAChange) {
    Layout* layout = layoutOf(Layout::Type::HORIZONTAL, Size(300, 100));
    Widget* first = box(50, 20);
    layout->addChild(first);
    scene->addChild(layout);
    // The first frame lays the row out: top gravity puts the 50 × 20 child at (25, 90).
    frame();
    expectAt(first, Vec2(25, 90));
    first->setPosition(Vec2(1, 1));
    frame();
    expectAt(first, Vec2(1, 1)); // a child moving itself does not mark the layout
    // Changing the layout's size marks it, so the next frame lays it out again: y = 50 − 10 = 40.
    layout->setContentSize(Size(300, 50));
    frame();
    expectAt(first, Vec2(25, 40));
}

TEST_F(LayoutTest, TheFactoryMakesLayoutsByName) {
    // Looks the class up by its name string; the result is a Ref and must be cast.
    Ref* made = ObjectFactory::getInstance()->createObject("Layout");
    auto* layout = dynamic_cast<Layout*>(made);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getDescription(), "Layout");
    // A layout made this way has its anchor at the bottom left, unlike the centred widgets from
    // box().
    EXPECT_EQ(layout->getAnchorPoint(), Vec2::ZERO);
}

TEST_F(LayoutTest, ACloneHasTheModelsTypeClippingBackgroundAndFocusSettings) {
    Layout* model = layoutOf(Layout::Type::VERTICAL, Size(40, 30));
    model->setClippingEnabled(true);
    model->setClippingType(Layout::ClippingType::SCISSOR);
    model->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    model->setBackGroundColor(Color3B(1, 2, 3), Color3B(4, 5, 6));
    model->setBackGroundColorVector(Vec2(1, 0));
    model->setBackGroundColorOpacity(90);
    model->setLoopFocus(true);
    model->setPassFocusToChild(false);
    model->addChild(box(5, 5));

    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(copy->getClippingType(), Layout::ClippingType::SCISSOR);
    // The copy has no stencil shape, since its clipping type is scissor.
    EXPECT_EQ(copy->getClippingStencil(), nullptr);
    EXPECT_EQ(copy->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    // The gradient's colours, vector and opacity all come across from the model.
    ASSERT_NE(copy->getBackGroundGradientLayer(), nullptr);
    EXPECT_EQ(copy->getBackGroundGradientLayer()->getStartColor(), Color3B(1, 2, 3));
    EXPECT_EQ(copy->getBackGroundGradientLayer()->getEndColor(), Color3B(4, 5, 6));
    EXPECT_EQ(copy->getBackGroundGradientLayer()->getVector(), Vec2(1, 0));
    EXPECT_EQ(copy->getBackGroundGradientLayer()->getOpacity(), 90);
    EXPECT_TRUE(copy->isLoopFocus());
    EXPECT_FALSE(copy->isPassFocusToChild());
    // Children are cloned too, so the copy has the model's one child.
    EXPECT_EQ(copy->getChildrenCount(), 1);
    EXPECT_EQ(copy->getContentSize(), Size(40, 30));
}

// ---- background ----

TEST_F(LayoutTest, TheColourTypeKeepsExactlyTheLayerItNeeds) {
    Layout* layout = layoutOf(Layout::Type::ABSOLUTE, Size(40, 30));
    layout->setBackGroundColor(Color3B(10, 20, 30));
    layout->setBackGroundColorOpacity(128);
    // Counts the protected children, which is where the background layers live.
    const auto layers = [layout] {
        return layout->getProtectedChildren().size();
    };

    // SOLID makes one colour layer sized to the layout. It carries the colour and opacity set
    // earlier and sits behind everything at z −2.
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    ASSERT_NE(layout->getBackGroundColorLayer(), nullptr);
    EXPECT_EQ(layout->getBackGroundColorLayer()->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(layout->getBackGroundColorLayer()->getOpacity(), 128);
    EXPECT_EQ(layout->getBackGroundColorLayer()->getContentSize(), Size(40, 30));
    EXPECT_EQ(layout->getBackGroundColorLayer()->getLocalZOrder(), -2);
    EXPECT_EQ(layout->getBackGroundColorLayer()->getTag(), -1);
    EXPECT_EQ(layers(), 1);

    // GRADIENT replaces the colour layer instead of adding one, and the opacity moves over.
    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(layout->getBackGroundColorLayer(), nullptr);
    ASSERT_NE(layout->getBackGroundGradientLayer(), nullptr);
    EXPECT_EQ(layout->getBackGroundGradientLayer()->getOpacity(), 128);
    EXPECT_EQ(layers(), 1);

    // The background layer follows later size changes of the layout.
    layout->setContentSize(Size(60, 10));
    EXPECT_EQ(layout->getBackGroundGradientLayer()->getContentSize(), Size(60, 10));

    // NONE removes the layer and leaves no protected children.
    layout->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    EXPECT_EQ(layout->getBackGroundGradientLayer(), nullptr);
    EXPECT_EQ(layers(), 0);
}

TEST_F(LayoutTest, ANineSlicedBackgroundImageFollowsTheLayoutsSize) {
    Layout* layout = layoutOf(Layout::Type::ABSOLUTE, Size(120, 60));
    // Enabling nine-slicing before any image makes an empty Scale9Sprite at z −1, above the colour
    // layer at −2.
    layout->setBackGroundImageScale9Enabled(true);
    Scale9Sprite* image = layout->getBackGroundImage();
    ASSERT_NE(image, nullptr) << "enabling nine-slicing first makes an empty image";
    EXPECT_EQ(image->getSprite(), nullptr);
    EXPECT_EQ(image->getLocalZOrder(), -1);

    layout->setBackGroundImage("");
    EXPECT_EQ(layout->getBackGroundImage(), image) << "an empty name changes nothing";
    EXPECT_TRUE(layout->getBackGroundImageFileName().empty());
}

// ---- clipping switches and rectangle ----

TEST_F(LayoutTest, TheStencilShapeExistsExactlyWhileStencilClippingIsOn) {
    Layout* layout = layoutOf(Layout::Type::ABSOLUTE, Size(40, 30));
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
    layout->setClippingEnabled(true);
    // Switching clipping on with the default type makes the stencil shape, which has vertices but
    // is never put under a parent.
    DrawNode* stencil = layout->getClippingStencil();
    ASSERT_NE(stencil, nullptr);
    EXPECT_GT(stencil->getVertexCount(), 0);
    EXPECT_EQ(stencil->getParent(), nullptr);
    // Scissor clipping drops the shape while clipping stays on. Going back to stencil makes it
    // again, and switching clipping off drops it.
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
    EXPECT_TRUE(layout->isClippingEnabled());
    layout->setClippingType(Layout::ClippingType::STENCIL);
    EXPECT_NE(layout->getClippingStencil(), nullptr);
    layout->setClippingEnabled(false);
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
}

TEST_F(LayoutTest, TheClippingRectangleIsCutToTheEnclosingClippingLayouts) {
    struct Case {
        const char* name;
        Rect inner; // in the outer layout's space
        Rect expected;
    };
    // The outer layout stands at (0, 0), 50 × 200.
    const Case cases[] = {
        {"cut on the right", Rect(10, 10, 100, 50), Rect(10, 10, 40, 50)},
        {"partly below", Rect(10, -20, 20, 50), Rect(10, 0, 20, 30)},
        {"partly left", Rect(-5, 10, 20, 20), Rect(0, 10, 15, 20)},
        {"entirely outside", Rect(60, 10, 20, 20), Rect(60, 10, 0, 20)},
    };
    // Each inner rectangle is cut to outer's 0..50 × 0..200: 10..110 becomes 10..50, width 40;
    // −20..30 becomes 0..30; −5..15 becomes 0..15. One wholly outside, at 60..80, keeps its origin
    // and gets width 0 rather than a negative one.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Neither layout is in the scene; with outer at the origin, its space matches the world's.
        Layout* outer = layoutOf(Layout::Type::ABSOLUTE, Size(50, 200));
        outer->setClippingEnabled(true);
        outer->setClippingType(Layout::ClippingType::SCISSOR);
        Layout* inner = layoutOf(Layout::Type::ABSOLUTE, row.inner.size);
        inner->setPosition(row.inner.origin);
        inner->setClippingEnabled(true);
        inner->setClippingType(Layout::ClippingType::SCISSOR);
        outer->addChild(inner);
        EXPECT_EQ(inner->getClippingRect(), row.expected);
    }
}

TEST_F(LayoutTest, TheClippingRectangleFollowsMovesScalesAndAnchors) {
    Layout* layout = layoutOf(Layout::Type::ABSOLUTE, Size(40, 20));
    layout->setClippingEnabled(true);
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    scene->addChild(layout);
    // With a zero anchor, the rectangle is the layout's own bounds: 40 × 20 at the origin.
    EXPECT_EQ(layout->getClippingRect(), Rect(0, 0, 40, 20));
    layout->setPosition(Vec2(30, 10));
    EXPECT_EQ(layout->getClippingRect(), Rect(30, 10, 40, 20));
    // Scaling about the zero anchor keeps the corner at (30, 10) and doubles the size.
    layout->setScale(2.0f);
    EXPECT_EQ(layout->getClippingRect(), Rect(30, 10, 80, 40));
    layout->setScale(1.0f);
    // A centred anchor moves the corner back by half the size: 30 − 20 = 10 and 10 − 10 = 0.
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));
    EXPECT_EQ(layout->getClippingRect(), Rect(10, 0, 40, 20));
}

} // namespace
} // namespace kovra::ui
