// Widget: claiming touches, the press highlight and the callbacks of each touch sequence, the
// propagation to enclosing widgets, size and position against the parent, layout parameters,
// cloning and the focus events, in a running headless scene driven by touches at design points.
#include "engine/widgets/Widget.h"

#include "engine/core/EventFocus.h"
#include "engine/core/EventListener.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/LayoutParameter.h"
#include "tests/engine/widgets/WidgetFixture.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kovra::ui {
namespace {

using Trace = std::vector<std::string>;

// Gives the word each trace entry uses for a touch phase. The switch has no default, so "?" is
// returned for any value outside the four enumerators.
const char* phaseName(Widget::TouchEventType type) {
    switch (type) {
    case Widget::TouchEventType::BEGAN:
        return "began";
    case Widget::TouchEventType::MOVED:
        return "moved";
    case Widget::TouchEventType::ENDED:
        return "ended";
    case Widget::TouchEventType::CANCELLED:
        return "cancelled";
    }
    return "?";
}

// Writes every touch phase a child offers it as "name<-sender:phase".
class InterceptingWidget : public Widget {
public:
    // Construct, init, name and autorelease. The name becomes the left side of each trace entry.
    // The widget is autoreleased, so something such as a parent must keep it past the current
    // frame.
    static InterceptingWidget* create(const std::string& name, Trace* trace) {
        auto* widget = new InterceptingWidget(trace);
        widget->init();
        widget->setName(name);
        widget->autorelease();
        return widget;
    }
    // Records the phase first, then hands it to the base class. That is what lets the phase
    // continue to the next enclosing widget, as the propagation test shows "outer" hearing after
    // "parent".
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override {
        _trace->push_back(getName() + "<-" + sender->getName() + ":" + phaseName(type));
        Widget::interceptTouchEvent(type, sender, touch);
    }

private:
    // The trace is not owned. The fixture's trace member outlives every widget built from it.
    explicit InterceptingWidget(Trace* trace) : _trace(trace) {}
    Trace* _trace;
};

// The target of the legacy selector.
class LegacyTarget : public Ref {
public:
    explicit LegacyTarget(Trace* trace) : _trace(trace) {}
    // Has the shape of Widget::TouchEventSelector once cast. Its "legacy:" entries come after the
    // "event:" ones, so on a claimed touch "legacy:began" is the last entry written.
    void onTouch(Ref*, Widget::TouchEventType type) {
        _trace->push_back(std::string("legacy:") + phaseName(type));
    }

private:
    Trace* _trace;
};

// Hears the focus events of the director's dispatcher.
class FocusProbe : public EventListener {
public:
    // Records each focus event as a (lost, gained) pair. The static_cast holds because the
    // listener is registered as Type::FOCUS.
    static FocusProbe* create(std::vector<std::pair<Widget*, Widget*>>* seen) {
        auto* probe = new FocusProbe();
        probe->init(Type::FOCUS, FOCUS_LISTENER_ID, [seen](Event* event) {
            auto* focus = static_cast<EventFocus*>(event);
            seen->emplace_back(focus->getWidgetLoseFocus(), focus->getWidgetGetFocus());
        });
        probe->autorelease();
        return probe;
    }
    // Returns no copy; these tests never clone the probe.
    EventListener* clone() override { return nullptr; }
};

class WidgetTest : public test::WidgetFixture {
public:
    // A 40 × 40 button centred at (50, 50), so covering 30..70 on both axes, inside a widget
    // parent inside a plain node; every callback writes into the trace.
    void SetUp() override {
        test::WidgetFixture::SetUp();
        holder = Node::create();
        parent = InterceptingWidget::create("parent", &trace);
        parent->setContentSize(Size(200, 200));
        // The anchor at zero with the default position puts the parent's corner at the world
        // origin. The button's local coordinates are then world coordinates, so centre (50, 50)
        // and size 40 give 30..70.
        parent->setAnchorPoint(Vec2::ZERO);
        button = InterceptingWidget::create("button", &trace);
        button->setContentSize(Size(40, 40));
        button->setPosition(Vec2(50, 50));
        // Without this no touch is claimed at all; the "touch switched off" row relies on it.
        button->setTouchEnabled(true);
        button->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
            trace.push_back(std::string("event:") + phaseName(type));
        });
        // The member function is cast to the selector type, so the legacy listener takes a Ref*
        // target.
        button->addTouchEventListener(&legacy,
                                      static_cast<Widget::TouchEventSelector>(&LegacyTarget::onTouch));
        button->addClickEventListener([this](Ref*) { trace.push_back("click"); });
        parent->addChild(button);
        holder->addChild(parent);
        scene->addChild(holder);
        // One frame is drawn so the new tree has been through a frame before any test sends
        // touches.
        frame();
    }

    Trace trace;
    // Declared after trace, so the address it keeps names an already constructed member.
    LegacyTarget legacy{&trace};
    Node* holder = nullptr;
    InterceptingWidget* parent = nullptr;
    InterceptingWidget* button = nullptr;
};

// A row counts as claimed only if the last entry is "legacy:began", the last thing written when
// the button takes a touch. Both edges, 30 and 70, are inside; 29 is not.
TEST_F(WidgetTest, ClaimsATouchOnlyInsideAVisibleEnabledWidgetUnderVisibleEnabledAncestors) {
    struct Case {
        const char* name;
        std::function<void(WidgetTest&)> change;
        Vec2 point;
        bool claimed;
    };
    const Case cases[] = {
        {"inside", nullptr, Vec2(50, 50), true},
        {"on the bottom-left edge", nullptr, Vec2(30, 30), true},
        {"on the top-right edge", nullptr, Vec2(70, 70), true},
        {"just outside", nullptr, Vec2(29, 50), false},
        {"invisible", [](WidgetTest& t) { t.button->setVisible(false); }, Vec2(50, 50), false},
        {"disabled", [](WidgetTest& t) { t.button->setEnabled(false); }, Vec2(50, 50), false},
        {"below a disabled widget", [](WidgetTest& t) { t.parent->setEnabled(false); }, Vec2(50, 50), false},
        {"below a hidden node", [](WidgetTest& t) { t.holder->setVisible(false); }, Vec2(50, 50), false},
        {"touch switched off", [](WidgetTest& t) { t.button->setTouchEnabled(false); }, Vec2(50, 50), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Rows without a change take the fixture as it stands.
        if (row.change) {
            row.change(*this);
        }
        trace.clear();
        touchBegan(row.point.x, row.point.y);
        // An empty trace means no interceptor or listener heard anything.
        const bool claimed = !trace.empty() && trace.back() == "legacy:began";
        EXPECT_EQ(claimed, row.claimed);
        EXPECT_EQ(button->isHighlighted(), row.claimed);
        // Cancelling ends the touch, so the next row never begins with a finger still down.
        touchCancelled(row.point.x, row.point.y);
        // Every switch any row can change is restored. Each row then sees only its own change, and
        // changes never pile up across rows.
        button->setVisible(true);
        button->setEnabled(true);
        parent->setEnabled(true);
        holder->setVisible(true);
        button->setTouchEnabled(true);
    }
}

// In each row the parent hears a phase before the button's listeners do. A release outside the
// button is still offered to the parent as "ended", but the listeners get "cancelled" and there is
// no click. A cancel is not offered to the parent.
TEST_F(WidgetTest, EachTouchSequenceDeliversItsCallbacksInOrder) {
    struct Case {
        const char* name;
        std::function<void(WidgetTest&)> touches;
        Trace expected;
    };
    const Case cases[] = {
        {"pressed and released inside",
         [](WidgetTest& t) { t.tap(50, 50); },
         {"parent<-button:began", "event:began", "legacy:began", "parent<-button:ended", "event:ended",
          "legacy:ended", "click"}},
        {"pressed inside, dragged out and released outside",
         [](WidgetTest& t) {
             t.touchBegan(50, 50);
             t.touchMoved(100, 100);
             t.touchEnded(100, 100);
         },
         {"parent<-button:began", "event:began", "legacy:began", "parent<-button:moved", "event:moved",
          "legacy:moved", "parent<-button:ended", "event:cancelled", "legacy:cancelled"}},
        {"dragged out and back in before the release",
         [](WidgetTest& t) {
             t.touchBegan(50, 50);
             t.touchMoved(100, 100);
             t.touchMoved(60, 60);
             t.touchEnded(60, 60);
         },
         {"parent<-button:began", "event:began", "legacy:began", "parent<-button:moved", "event:moved",
          "legacy:moved", "parent<-button:moved", "event:moved", "legacy:moved", "parent<-button:ended",
          "event:ended", "legacy:ended", "click"}},
        {"cancelled: not offered to the parent",
         [](WidgetTest& t) {
             t.touchBegan(50, 50);
             t.touchCancelled(50, 50);
         },
         {"parent<-button:began", "event:began", "legacy:began", "event:cancelled", "legacy:cancelled"}},
    };
    // The trace is cleared per row, and the highlight must be off after every sequence, including
    // the ones that end outside.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        trace.clear();
        row.touches(*this);
        EXPECT_EQ(trace, row.expected);
        EXPECT_FALSE(button->isHighlighted());
    }
}

TEST_F(WidgetTest, TheHighlightFollowsTheFingerInAndOut) {
    touchBegan(50, 50);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->getHighlightStyle(), Widget::HighlightStyle::HIGHLIGHTED);
    // (90, 90) is past the 70 edge, so the highlight goes off while the finger is still down.
    touchMoved(90, 90);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->getHighlightStyle(), Widget::HighlightStyle::NORMAL);
    // (50, 40) is back inside 30..70, so the highlight returns. The recorded positions below keep
    // the begin, last move and end points separately.
    touchMoved(50, 40);
    EXPECT_TRUE(button->isHighlighted());
    touchEnded(50, 40);
    EXPECT_EQ(button->getTouchBeganPosition(), Vec2(50, 50));
    EXPECT_EQ(button->getTouchMovePosition(), Vec2(50, 40));
    EXPECT_EQ(button->getTouchEndPosition(), Vec2(50, 40));
}

// Moves the parent under a new widget "outer". The nearest enclosing widget hears each phase
// first, then the next one out, and both hear it before the button's own listeners.
TEST_F(WidgetTest, EveryPhaseReachesEveryEnclosingWidgetUnlessPropagationIsOff) {
    auto* outer = InterceptingWidget::create("outer", &trace);
    // The retain keeps the parent alive between leaving the holder and joining outer. The release
    // afterwards leaves outer as its keeper.
    parent->retain();
    parent->removeFromParent();
    outer->addChild(parent);
    parent->release();
    holder->addChild(outer);
    frame();

    trace.clear();
    tap(50, 50);
    EXPECT_EQ(trace,
              (Trace{"parent<-button:began", "outer<-button:began", "event:began", "legacy:began",
                     "parent<-button:ended", "outer<-button:ended", "event:ended", "legacy:ended", "click"}));

    // With propagation off, no enclosing widget hears anything, but the button's own callbacks
    // still run.
    button->setPropagateTouchEvents(false);
    trace.clear();
    tap(50, 50);
    EXPECT_EQ(trace, (Trace{"event:began", "legacy:began", "event:ended", "legacy:ended", "click"}));
}

TEST_F(WidgetTest, ACallbackMayRemoveItsWidget) {
    // This listener is added after the fixture's click listener, so "click" is written before
    // "removed", and "removed" ends the trace.
    button->addClickEventListener([this](Ref* sender) {
        static_cast<Widget*>(sender)->removeFromParent();
        trace.push_back("removed");
    });
    trace.clear();
    tap(50, 50);
    EXPECT_EQ(trace.back(), "removed");
    EXPECT_EQ(parent->getChildrenCount(), 0);
    trace.clear();
    // The button is gone from the scene, so the second tap reaches nothing and writes nothing.
    tap(50, 50);
    EXPECT_TRUE(trace.empty());
}

// A touch must lie inside every clipping ancestor as well as the button. (50, 50) is inside all
// three. (35, 35) is inside the outer layout and the button but below the inner layout's 40. (65,
// 65) is inside the inner layout and the button but past the outer layout's 60.
TEST_F(WidgetTest, ATouchIsClippedByEveryEnclosingClippingLayout) {
    // Outer layout 0..60 × 0..60, inner layout 40..100 × 40..100; the button inside covers 30..70.
    Layout* outer = Layout::create();
    outer->setContentSize(Size(60, 60));
    outer->setClippingEnabled(true);
    Layout* inner = Layout::create();
    inner->setContentSize(Size(60, 60));
    inner->setPosition(Vec2(40, 40));
    inner->setClippingEnabled(true);
    // The same retain, remove and release order as above keeps the button alive while it changes
    // parent.
    button->retain();
    button->removeFromParent();
    // The inner layout sits at (40, 40), so a local (10, 10) puts the button's centre at world
    // (50, 50) again.
    button->setPosition(Vec2(10, 10)); // 30..70 in the world
    inner->addChild(button);
    button->release();
    outer->addChild(inner);
    scene->addChild(outer);
    frame();

    struct Case {
        Vec2 point;
        bool claimed;
    };
    const Case cases[] = {{Vec2(50, 50), true}, {Vec2(35, 35), false}, {Vec2(65, 65), false}};
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.point.x << ", " << row.point.y);
        trace.clear();
        tap(row.point.x, row.point.y);
        // Here any entry at all counts as claimed.
        EXPECT_EQ(!trace.empty(), row.claimed);
    }
}

// ---- size and position ----

class WidgetSizeTest : public test::WidgetFixture {};

// Values are checked only after the child and its parent enter the scene. Worked rows: a parent of
// zero width gives a width percent of 0, and 50 / 100 gives 0.5 for the height. 0.5 of 200 × 100
// is 100 × 50. A percent position of (0.25, 0.5) gives (50, 50). An absolute (50, 25) gives (0.25,
// 0.25).
TEST_F(WidgetSizeTest, SizeAndPositionFollowTheParentWhenEntering) {
    struct Case {
        const char* name;
        Size parentSize;
        std::function<void(Widget*)> setUp;
        Size contentSize;
        Size customSize;
        Vec2 sizePercent;
        Vec2 position;
        Vec2 positionPercent;
    };
    const Case cases[] = {
        {"absolute, parent of zero width", Size(0, 100),
         [](Widget* w) {
             w->setContentSize(Size(20, 50));
             w->setPosition(Vec2(10, 10));
         },
         Size(20, 50), Size(20, 50), Vec2(0, 0.5f), Vec2(10, 10), Vec2::ZERO},
        {"percent size in a 200 × 100 parent", Size(200, 100),
         [](Widget* w) {
             w->setSizeType(Widget::SizeMode::PERCENT);
             w->setSizePercent(Vec2(0.5f, 0.5f));
         },
         Size(100, 50), Size(100, 50), Vec2(0.5f, 0.5f), Vec2::ZERO, Vec2::ZERO},
        {"percent position in a 200 × 100 parent", Size(200, 100),
         [](Widget* w) {
             w->setPositionType(Widget::PositionMode::PERCENT);
             w->setPositionPercent(Vec2(0.25f, 0.5f));
         },
         Size::ZERO, Size::ZERO, Vec2::ZERO, Vec2(50, 50), Vec2(0.25f, 0.5f)},
        {"absolute position in a 200 × 100 parent", Size(200, 100),
         [](Widget* w) { w->setPosition(Vec2(50, 25)); }, Size::ZERO, Size::ZERO, Vec2::ZERO, Vec2(50, 25),
         Vec2(0.25f, 0.25f)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Widget* parent = Widget::create();
        // Switched off on both, as every row expects the sizes set on them to hold.
        parent->ignoreContentAdaptWithSize(false);
        parent->setContentSize(row.parentSize);
        Widget* child = Widget::create();
        child->ignoreContentAdaptWithSize(false);
        row.setUp(child);
        parent->addChild(child);
        scene->addChild(parent);
        EXPECT_EQ(child->getContentSize(), row.contentSize);
        EXPECT_EQ(child->getCustomSize(), row.customSize);
        EXPECT_EQ(child->getSizePercent(), row.sizePercent);
        EXPECT_EQ(child->getPosition(), row.position);
        EXPECT_EQ(child->getPositionPercent(), row.positionPercent);
        // Removing the parent empties the scene, so the next row starts fresh.
        parent->removeFromParent();
    }
}

// The child is recomputed when its parent's size changes after entering. 0.5 × 100 = 50 and 0.25 ×
// 40 = 10 give the size; 0.5 of (100, 40) gives position (50, 20).
TEST_F(WidgetSizeTest, APercentChildFollowsItsParentsSizeChanges) {
    Widget* parent = Widget::create();
    parent->ignoreContentAdaptWithSize(false);
    parent->setContentSize(Size(200, 100));
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setSizeType(Widget::SizeMode::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    child->setPositionType(Widget::PositionMode::PERCENT);
    child->setPositionPercent(Vec2(0.5f, 0.5f));
    parent->addChild(child);
    scene->addChild(parent);
    parent->setContentSize(Size(100, 40));
    EXPECT_EQ(child->getContentSize(), Size(50, 10));
    EXPECT_EQ(child->getPosition(), Vec2(50, 20));
}

// ---- layout parameters, cloning ----

TEST_F(WidgetSizeTest, EachParameterKindIsKeptAndTheLastSetIsCurrent) {
    Widget* widget = Widget::create();
    auto* linear = LinearLayoutParameter::create();
    linear->setGravity(LinearGravity::BOTTOM);
    auto* relative = RelativeLayoutParameter::create();
    relative->setRelativeName("r");
    relative->setMargin(Margin{1, 2, 3, 4});
    widget->setLayoutParameter(linear);
    widget->setLayoutParameter(relative);
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(), relative);
    EXPECT_EQ(widget->getLayoutParameter(LayoutParameterKind::LINEAR), linear);

    // The clone copies each kind as a new object with the same values, so the linear copy is not
    // the original.
    Widget* copy = widget->clone();
    auto* copiedLinear =
        dynamic_cast<LinearLayoutParameter*>(copy->getLayoutParameter(LayoutParameterKind::LINEAR));
    auto* copiedRelative =
        dynamic_cast<RelativeLayoutParameter*>(copy->getLayoutParameter(LayoutParameterKind::RELATIVE));
    ASSERT_NE(copiedLinear, nullptr);
    ASSERT_NE(copiedRelative, nullptr);
    EXPECT_NE(copiedLinear, linear);
    EXPECT_EQ(copiedLinear->getGravity(), LinearGravity::BOTTOM);
    EXPECT_EQ(copiedRelative->getRelativeName(), "r");
    EXPECT_EQ(copiedRelative->getMargin(), (Margin{1, 2, 3, 4}));
}

// Only widget children are copied. The plain Node added to the model is dropped, which leaves one
// child. That child is a new object carrying the original's name.
TEST_F(WidgetSizeTest, ACloneCopiesPropertiesCallbacksAndWidgetChildrenOnly) {
    Widget* model = Widget::create();
    model->ignoreContentAdaptWithSize(false);
    model->setContentSize(Size(30, 20));
    model->setPosition(Vec2(7, 9));
    model->setName("model");
    model->setTag(4);
    model->setEnabled(false);
    model->setFlippedX(true);
    model->setOpacity(100);
    int clicks = 0;
    model->addClickEventListener([&clicks](Ref*) { ++clicks; });
    Widget* child = Widget::create();
    child->setName("child");
    model->addChild(child);
    model->addChild(Node::create());

    Widget* copy = model->clone();
    EXPECT_EQ(copy->getContentSize(), Size(30, 20));
    EXPECT_EQ(copy->getPosition(), Vec2(7, 9));
    EXPECT_EQ(copy->getName(), "model");
    EXPECT_EQ(copy->getTag(), 4);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_EQ(copy->getOpacity(), 100);
    ASSERT_EQ(copy->getChildrenCount(), 1);
    EXPECT_EQ(copy->getChildren().at(0)->getName(), "child");
    EXPECT_NE(copy->getChildren().at(0), child);
}

// ---- focus ----

class WidgetFocusTest : public test::WidgetFixture {
protected:
    void SetUp() override {
        test::WidgetFixture::SetUp();
        // The probe is added to the director's dispatcher at fixed priority 1, so every focus
        // event the widgets dispatch lands in events.
        director->getEventDispatcher()->addEventListenerWithFixedPriority(FocusProbe::create(&events), 1);
    }
    // Each entry is (lost, gained).
    std::vector<std::pair<Widget*, Widget*>> events;
};

// c was never focused, so the widget that does hold focus, a, is reported as the loser. b takes
// over focus.
TEST_F(WidgetFocusTest, AFocusEventTakesTheFocusedWidgetAsTheLoserWhenTheNamedOneHasNoFocus) {
    Widget* a = Widget::create();
    Widget* b = Widget::create();
    Widget* c = Widget::create();
    a->setFocused(true);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a);

    b->dispatchFocusEvent(c, b);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, a);
    EXPECT_EQ(events[0].second, b);
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);

    // Dispatching from a widget to itself sends no event.
    b->dispatchFocusEvent(b, b);
    EXPECT_EQ(events.size(), 1u) << "the same widget: nothing is dispatched";
}

// The counter gives a different answer on a second call, so if the hook were asked twice the
// result or the count would show it.
TEST_F(WidgetFocusTest, TheNextFocusHookIsAskedOnceAndItsAnswerTaken) {
    Widget* a = Widget::create();
    Widget* first = Widget::create();
    Widget* second = Widget::create();
    a->setFocused(true);
    int asked = 0;
    a->onNextFocusedWidget = [&](Widget::FocusDirection) {
        return ++asked == 1 ? first : second;
    };
    EXPECT_EQ(a->findNextFocusedWidget(Widget::FocusDirection::RIGHT, a), first);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(first->isFocused());
}

// The pool is cleared so that the release drops the last reference and destroys a. Both the
// current focus and the controller created by enableDpadNavigation must then be gone.
TEST_F(WidgetFocusTest, DestroyingTheFocusedWidgetClearsTheFocusAndTheController) {
    Widget* a = Widget::create();
    a->retain();
    a->setFocused(true);
    Widget::enableDpadNavigation(true);
    ASSERT_NE(Widget::getFocusNavigationController(), nullptr);
    EXPECT_EQ(Widget::getFocusNavigationController()->getFirstFocusedWidget(), a);
    PoolManager::getInstance()->getCurrentPool()->clear();
    a->release();
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    EXPECT_EQ(Widget::getFocusNavigationController(), nullptr);
}

} // namespace
} // namespace kovra::ui
