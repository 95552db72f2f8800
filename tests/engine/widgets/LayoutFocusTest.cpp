// Focus navigation in layouts: stepping along a row or column, looping, skipping focus-disabled
// widgets, asking enclosing layouts across the axis, entering a layout at its nearest or farthest
// child, whole-number distances, and searches that must end; driven by the arrow keys through the
// navigation controller.
#include "engine/widgets/Layout.h"

#include "engine/core/EventKeyboard.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/widgets/LayoutParameter.h"
#include "tests/engine/widgets/WidgetFixture.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kovra::ui {
namespace {

using Direction = Widget::FocusDirection;

// Opens the finder that chooses the child the focus enters.
class OpenLayout : public Layout {
public:
    // Made with new, then init, then autorelease, so the pool releases it unless a parent retains
    // it.
    static OpenLayout* create() {
        auto* layout = new OpenLayout();
        layout->init();
        layout->autorelease();
        return layout;
    }
    using Layout::findNearestChildWidgetIndex;
};

class LayoutFocusTest : public test::WidgetFixture {
protected:
    // Adapting to content is off, so the widget keeps the given size; the parent's layout type
    // decides where it is placed.
    static Widget* item(Node* parent, const std::string& name, const Size& size = Size(50, 50)) {
        Widget* widget = Widget::create();
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(size);
        widget->setName(name);
        parent->addChild(widget);
        return widget;
    }

    // The layout gets its type before its size and is added at once, so the next frame lays it
    // out.
    static Layout* container(Node* parent, Layout::Type type, const Size& size) {
        Layout* layout = Layout::create();
        layout->setLayoutType(type);
        layout->setContentSize(size);
        parent->addChild(layout);
        return layout;
    }

    // Moves the focus from the focused widget as the navigation controller does.
    Widget* move(Direction direction) {
        // A widget must already have focus. findNextFocusedWidget returns the widget found and, as
        // the row test checks, also moves focus to it.
        Widget* focused = Widget::getCurrentFocusedWidget();
        return focused->findNextFocusedWidget(direction, focused);
    }

    // Prints "null" instead of dereferencing, so a lost focus reads as a plain failed comparison.
    static std::string nameOf(const Widget* widget) { return widget != nullptr ? widget->getName() : "null"; }
};

TEST_F(LayoutFocusTest, StepsAlongARowAndStopsOrWrapsAtItsEnds) {
    struct Case {
        const char* name;
        const char* focused;
        Direction direction;
        bool loop;
        bool middleEnabled;
        const char* expected;
    };
    // Each case uses a 150-wide row of three 50-wide widgets a, b and c. loop sets looping, and
    // middleEnabled sets b's focus switch.
    const Case cases[] = {
        {"middle, right", "b", Direction::RIGHT, false, true, "c"},
        {"middle, left", "b", Direction::LEFT, false, true, "a"},
        {"last, right, no loop", "c", Direction::RIGHT, false, true, "c"},
        {"last, right, loop", "c", Direction::RIGHT, true, true, "a"},
        {"first, left, loop", "a", Direction::LEFT, true, true, "c"},
        {"first, left, no loop", "a", Direction::LEFT, false, true, "a"},
        {"across the row with no enclosing layout", "b", Direction::UP, false, true, "b"},
        {"disabled middle skipped rightwards", "a", Direction::RIGHT, false, false, "c"},
        {"disabled middle skipped leftwards", "c", Direction::LEFT, false, false, "a"},
    };
    // Each case builds its own row and removes it at the end, so no case sees another's widgets.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Layout* layoutRow = container(scene, Layout::Type::HORIZONTAL, Size(150, 50));
        layoutRow->setLoopFocus(row.loop);
        item(layoutRow, "a");
        item(layoutRow, "b")->setFocusEnabled(row.middleEnabled);
        item(layoutRow, "c");
        // The frame lays the row out, so the widgets' positions are known before focus moves.
        frame();
        // getChildByName gives a Node; the cast reaches requestFocus.
        static_cast<Widget*>(layoutRow->getChildByName(row.focused))->requestFocus();
        EXPECT_EQ(nameOf(move(row.direction)), row.expected);
        // The move must also make the found widget the focused one.
        EXPECT_EQ(nameOf(Widget::getCurrentFocusedWidget()), row.expected);
        layoutRow->removeFromParent();
    }
}

TEST_F(LayoutFocusTest, AcrossAColumnTheFocusStaysWithoutAnEnclosingLayout) {
    // The column holds top over bottom, and its parent is the scene, so no layout encloses it.
    Layout* column = container(scene, Layout::Type::VERTICAL, Size(50, 100));
    item(column, "top");
    Widget* bottom = item(column, "bottom");
    frame();
    bottom->requestFocus();
    // Moves across the column have nowhere to go and return the focused widget itself.
    EXPECT_EQ(move(Direction::LEFT), bottom);
    EXPECT_EQ(move(Direction::RIGHT), bottom);
    EXPECT_EQ(nameOf(move(Direction::UP)), "top");
}

TEST_F(LayoutFocusTest, EnteringAColumnPicksItsNearestOrFarthestChild) {
    // A row of "x" (at the row's bottom) and a column of "top" over "bottom"; "x" is at the left.
    struct Case {
        const char* name;
        bool columnFirst;
        Direction direction;
        const char* expected;
    };
    const Case cases[] = {
        {"from the left moving right: the nearest", false, Direction::RIGHT, "bottom"},
        {"from the right moving right (looping): the farthest", true, Direction::RIGHT, "top"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Layout* layoutRow = container(scene, Layout::Type::HORIZONTAL, Size(200, 100));
        // Looping lets a move right from the last child reach the first.
        layoutRow->setLoopFocus(true);
        Layout* column = nullptr;
        if (row.columnFirst) {
            column = container(layoutRow, Layout::Type::VERTICAL, Size(50, 100));
        }
        Widget* x = item(layoutRow, "x", Size(50, 20));
        // Bottom gravity puts x on the row's bottom line, at y 0..20.
        static_cast<LinearLayoutParameter*>(x->getLayoutParameter())->setGravity(LinearGravity::BOTTOM);
        if (!row.columnFirst) {
            column = container(layoutRow, Layout::Type::VERTICAL, Size(50, 100));
        }
        item(column, "top", Size(50, 20));
        // A top margin of 60 puts bottom 60 under top: top spans 80..100 of the column and bottom
        // 0..20, level with x.
        item(column, "bottom", Size(50, 20))->getLayoutParameter()->setMargin(Margin{0, 60, 0, 0});
        frame();
        x->requestFocus();
        // Entered from x moving right, the column gives the child level with x; wrapped round from
        // its far side, it gives top, which lies farther from x.
        EXPECT_EQ(nameOf(move(row.direction)), row.expected);
        layoutRow->removeFromParent();
    }
}

TEST_F(LayoutFocusTest, DistancesIntoNestedLayoutsAreWholeNumbers) {
    // From a widget at the origin, "far" is 10.9 away and "near" 10.4, each inside its own layout;
    // both count as 10, so the first in child order wins.
    Widget* base = item(scene, "base", Size::ZERO);
    base->setPosition(Vec2::ZERO);
    OpenLayout* outer = OpenLayout::create();
    scene->addChild(outer);
    // far is added first, so its layout is child 0 of outer.
    for (const auto& [name, x] : {std::pair<const char*, float>{"far", 10.9f}, {"near", 10.4f}}) {
        Layout* inner = container(outer, Layout::Type::ABSOLUTE, Size::ZERO);
        item(inner, name, Size::ZERO)->setPosition(Vec2(x, 0));
    }
    // The index returned is of outer's child, the inner layout holding the chosen widget.
    EXPECT_EQ(outer->findNearestChildWidgetIndex(Direction::RIGHT, base), 0);
}

TEST_F(LayoutFocusTest, ALayoutThatPassesNoFocusToItsChildrenKeepsItWithoutAParentLayout) {
    // The scene is the layout's parent, so there is no enclosing layout to ask.
    Layout* layout = container(scene, Layout::Type::HORIZONTAL, Size(100, 50));
    item(layout, "a");
    layout->setPassFocusToChild(false);
    layout->setFocused(true);
    // With passing switched off and focus held by the layout itself, moving right returns the
    // layout.
    EXPECT_EQ(layout->findNextFocusedWidget(Direction::RIGHT, layout), layout);
}

TEST_F(LayoutFocusTest, SearchesThroughFocusDisabledWidgetsEnd) {
    struct Case {
        const char* name;
        bool nodeFirst;
        Direction direction;
    };
    // A focus-disabled widget beside a child that is not a widget: the search comes back to it.
    const Case cases[] = {
        {"forwards", false, Direction::RIGHT},
        {"backwards", true, Direction::LEFT},
    };
    // nodeFirst puts the plain Node before the widget for the leftward search and after it for the
    // rightward one, so each search meets the Node.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Layout* layoutRow = container(scene, Layout::Type::HORIZONTAL, Size(100, 50));
        if (row.nodeFirst) {
            layoutRow->addChild(Node::create());
        }
        Widget* disabled = item(layoutRow, "disabled");
        disabled->setFocusEnabled(false);
        if (!row.nodeFirst) {
            layoutRow->addChild(Node::create());
        }
        frame();
        // Focus is set directly on the disabled widget, so the move starts from a widget the
        // search cannot pick.
        disabled->setFocused(true);
        EXPECT_EQ(move(row.direction), disabled) << "the focus stays";
        layoutRow->removeFromParent();
    }
}

TEST_F(LayoutFocusTest, TheArrowKeysMoveTheFocusThroughTheController) {
    Layout* layoutRow = container(scene, Layout::Type::HORIZONTAL, Size(150, 50));
    Widget* a = item(layoutRow, "a");
    item(layoutRow, "b");
    Widget* c = item(layoutRow, "c");
    frame();
    a->requestFocus();
    // D-pad navigation is a global switch; arrows move focus only while it is on.
    Widget::enableDpadNavigation(true);
    const auto press = [this](EventKeyboard::KeyCode key) {
        // true marks the key as pressed.
        EventKeyboard event(key, true);
        director->getEventDispatcher()->dispatchEvent(&event);
    };
    // Two presses take the focus from a to b to c.
    press(EventKeyboard::KeyCode::KEY_RIGHT_ARROW);
    press(EventKeyboard::KeyCode::KEY_RIGHT_ARROW);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), c);
    // A key that is not an arrow leaves the focus where it is.
    press(EventKeyboard::KeyCode::KEY_A);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), c);
    press(EventKeyboard::KeyCode::KEY_LEFT_ARROW);
    EXPECT_EQ(nameOf(Widget::getCurrentFocusedWidget()), "b");
    Widget::enableDpadNavigation(false);
    // With navigation off, the arrow is ignored.
    press(EventKeyboard::KeyCode::KEY_LEFT_ARROW);
    EXPECT_EQ(nameOf(Widget::getCurrentFocusedWidget()), "b");
}

} // namespace
} // namespace kovra::ui
