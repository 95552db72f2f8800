// Events, touches and listeners: the values that travel through the event dispatcher.
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventAcceleration.h"
#include "engine/core/EventCustom.h"
#include "engine/core/EventFocus.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/EventTouch.h"
#include "engine/core/Touch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Each test ends by undoing global state: the view-to-world converter and the objects that
// create() placed in the current autorelease pool.
class EventTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Without this reset, a converter left installed by one test would change getLocation
        // results in every later test.
        Touch::setViewToWorld(nullptr);
        // Listeners made by create() are held only by the pool (reference count 1 below), so
        // clearing the pool ends them between tests.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// ---- Events ----

TEST_F(EventTest, EventsStartUnstoppedWithoutTarget) {
    // The name passed in is stored as the event name, and the event type is CUSTOM.
    EventCustom event("director_after_draw");
    EXPECT_EQ(event.getType(), Event::Type::CUSTOM);
    EXPECT_FALSE(event.isStopped());
    EXPECT_EQ(event.getCurrentTarget(), nullptr);
    EXPECT_EQ(event.getUserData(), nullptr);
    EXPECT_EQ(event.getEventName(), "director_after_draw");

    int data = 0;
    // User data is an untyped pointer that is stored and returned as given. stopPropagation only
    // sets the flag that isStopped reports.
    event.setUserData(&data);
    event.stopPropagation();
    EXPECT_EQ(event.getUserData(), &data);
    EXPECT_TRUE(event.isStopped());
}

TEST_F(EventTest, EventKindsCarryTheirTypeAndPayload) {
    EventTouch touchEvent;
    EXPECT_EQ(touchEvent.getType(), Event::Type::TOUCH);
    EXPECT_EQ(touchEvent.getEventCode(), EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(touchEvent.getTouches().empty());
    // Room for MAX_TOUCHES is reserved up front, even though the list starts empty.
    EXPECT_GE(touchEvent.getTouches().capacity(), static_cast<std::size_t>(EventTouch::MAX_TOUCHES));

    Touch first;
    Touch second;
    touchEvent.setEventCode(EventTouch::EventCode::CANCELLED);
    // Only raw pointers are stored and the count stays at 1, so the event does not retain its
    // touches and they must outlive it.
    touchEvent.setTouches({&first, &second});
    EXPECT_EQ(touchEvent.getEventCode(), EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(touchEvent.getTouches(), (std::vector<Touch*>{&first, &second}));
    EXPECT_EQ(first.getReferenceCount(), 1u) << "touches are not retained";

    const EventKeyboard keyboard(EventKeyboard::KeyCode::KEY_BACK, true);
    EXPECT_EQ(keyboard.getType(), Event::Type::KEYBOARD);
    EXPECT_EQ(keyboard.getKeyCode(), EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_TRUE(keyboard.isPressed());

    // The reading goes out of scope before the checks, so the event keeps its own Acceleration, a
    // Ref with count 1, rather than pointing at the local.
    EventAcceleration* acceleration = nullptr;
    {
        const Acceleration reading(0.5, -1.0, 9.81, 12.25);
        acceleration = new EventAcceleration(reading);
    }
    EXPECT_EQ(acceleration->getType(), Event::Type::ACCELERATION);
    EXPECT_EQ(acceleration->getAcceleration()->x, 0.5);
    EXPECT_EQ(acceleration->getAcceleration()->y, -1.0);
    EXPECT_EQ(acceleration->getAcceleration()->z, 9.81);
    EXPECT_EQ(acceleration->getAcceleration()->timestamp, 12.25);
    EXPECT_EQ(acceleration->getAcceleration()->getReferenceCount(), 1u);
    // The event made with new is given up through release.
    acceleration->release();

    int losing = 0;
    int gaining = 0;
    // The focus event only stores and returns these pointers, so any two distinct addresses serve
    // as the two widgets.
    auto* widgetLosing = reinterpret_cast<ui::Widget*>(&losing);
    auto* widgetGaining = reinterpret_cast<ui::Widget*>(&gaining);
    const EventFocus focus(widgetLosing, widgetGaining);
    EXPECT_EQ(focus.getType(), Event::Type::FOCUS);
    EXPECT_EQ(focus.getWidgetLoseFocus(), widgetLosing);
    EXPECT_EQ(focus.getWidgetGetFocus(), widgetGaining);
}

// ---- Touch ----

TEST_F(EventTest, SetTouchInfoCapturesTheStartOnce) {
    struct Step {
        float x, y;
        Vec2 start, previous, current;
    };
    // Trace: the first call sets start, previous and current to (10,20). The second keeps the
    // start, moves the old current (10,20) into previous and sets current to (15,26). The third
    // sets previous to (15,26) and current to (17,30).
    const Step steps[] = {
        {10, 20, {10, 20}, {10, 20}, {10, 20}},
        {15, 26, {10, 20}, {10, 20}, {15, 26}},
        {17, 30, {10, 20}, {15, 26}, {17, 30}},
    };
    Touch touch;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "to " << step.x << "," << step.y);
        // The id is rewritten to 3 on every call.
        touch.setTouchInfo(3, step.x, step.y);
        EXPECT_EQ(touch.getId(), 3);
        EXPECT_EQ(touch.getStartLocationInView(), step.start);
        EXPECT_EQ(touch.getPreviousLocationInView(), step.previous);
        EXPECT_EQ(touch.getLocationInView(), step.current);
    }
}

TEST_F(EventTest, WorldLocationsGoThroughTheInstalledConverter) {
    Touch touch;
    touch.setTouchInfo(0, 10, 20);
    touch.setTouchInfo(0, 14, 25);
    EXPECT_EQ(touch.getLocation(), Vec2(14, 25)) << "identity while no converter is installed";
    // The delta is current minus previous: (14-10, 25-20) = (4,5).
    EXPECT_EQ(touch.getDelta(), Vec2(4, 5));

    // A 100-unit-high view: y flips, so moving down the view moves down the world.
    Touch::setViewToWorld([](const Vec2& p) { return Vec2(p.x, 100 - p.y); });
    // Each stored point goes through the converter: y 25 becomes 75 and the previous and start y
    // 20 becomes 80. The delta is taken from the converted points, so y gives 75-80 = -5, while
    // the in-view location stays unconverted.
    EXPECT_EQ(touch.getLocation(), Vec2(14, 75));
    EXPECT_EQ(touch.getPreviousLocation(), Vec2(10, 80));
    EXPECT_EQ(touch.getStartLocation(), Vec2(10, 80));
    EXPECT_EQ(touch.getDelta(), Vec2(4, -5));
    EXPECT_EQ(touch.getLocationInView(), Vec2(14, 25));

    // Passing nullptr removes the converter, and locations are passed through unchanged again.
    Touch::setViewToWorld(nullptr);
    EXPECT_EQ(touch.getLocation(), Vec2(14, 25));
}

// ---- Listeners ----

TEST_F(EventTest, ListenersAreFiledUnderTheirKindsIds) {
    EXPECT_EQ(EventListenerTouchOneByOne::LISTENER_ID, "__kv_touch_one_by_one");
    EXPECT_EQ(EventListenerTouchAllAtOnce::LISTENER_ID, "__kv_touch_all_at_once");
    EXPECT_EQ(EventListenerKeyboard::LISTENER_ID, "__kv_keyboard");
    EXPECT_EQ(EventListenerAcceleration::LISTENER_ID, "__kv_acceleration");
    EXPECT_EQ(EventListener::FOCUS_LISTENER_ID, "__kv_focus_event");
    EXPECT_EQ(EventListener::MOUSE_LISTENER_ID, "__kv_mouse");
    EXPECT_EQ(EventListener::CONTROLLER_LISTENER_ID, "__kv_controller");

    struct Case {
        EventListener* listener;
        EventListener::Type type;
        std::string id;
    };
    // Each built-in kind has a fixed id, while a custom listener is filed under the event name it
    // was created with.
    const Case cases[] = {
        {EventListenerTouchOneByOne::create(), EventListener::Type::TOUCH_ONE_BY_ONE,
         "__kv_touch_one_by_one"},
        {EventListenerTouchAllAtOnce::create(), EventListener::Type::TOUCH_ALL_AT_ONCE,
         "__kv_touch_all_at_once"},
        {EventListenerKeyboard::create(), EventListener::Type::KEYBOARD, "__kv_keyboard"},
        {EventListenerAcceleration::create(nullptr), EventListener::Type::ACCELERATION, "__kv_acceleration"},
        {EventListenerCustom::create("director_after_draw", [](EventCustom*) {}), EventListener::Type::CUSTOM,
         "director_after_draw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(c.listener->getType(), c.type);
        EXPECT_EQ(c.listener->getListenerID(), c.id);
        // Fresh listeners start paused, enabled, unregistered, with fixed priority 0 and no node.
        EXPECT_TRUE(c.listener->isPaused());
        EXPECT_TRUE(c.listener->isEnabled());
        EXPECT_FALSE(c.listener->isRegistered());
        EXPECT_EQ(c.listener->getFixedPriority(), 0);
        EXPECT_EQ(c.listener->getAssociatedNode(), nullptr);
        EXPECT_EQ(c.listener->getReferenceCount(), 1u) << "held by the autorelease pool only";
    }
}

TEST_F(EventTest, AvailabilityFollowsTheCallbacks) {
    const auto touchBegan = [](Touch*, Event*) {
        return true;
    };
    const auto touches = [](const std::vector<Touch*>&, Event*) {
    };
    const auto key = [](EventKeyboard::KeyCode, Event*) {
    };
    struct Case {
        const char* name;
        std::function<EventListener*()> make;
        bool available;
    };
    // Availability depends on which callbacks are set. One-by-one needs onTouchBegan, and moved
    // plus ended are not enough. All-at-once and keyboard need any one callback. Acceleration is
    // available even with a null callback. Custom needs its callback.
    const Case cases[] = {
        {"one-by-one without onTouchBegan",
         [] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchMoved = [](Touch*, Event*) {
             };
             l->onTouchEnded = [](Touch*, Event*) {
             };
             return l;
         },
         false},
        {"one-by-one with onTouchBegan",
         [&] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = touchBegan;
             return l;
         },
         true},
        {"all-at-once without callbacks", [] { return EventListenerTouchAllAtOnce::create(); }, false},
        {"all-at-once with onTouchesEnded only",
         [&] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesEnded = touches;
             return l;
         },
         true},
        {"keyboard without callbacks", [] { return EventListenerKeyboard::create(); }, false},
        {"keyboard with onKeyReleased only",
         [&] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = key;
             return l;
         },
         true},
        {"acceleration without a callback", [] { return EventListenerAcceleration::create(nullptr); }, true},
        {"custom with a callback", [] { return EventListenerCustom::create("a", [](EventCustom*) {}); },
         true},
        {"custom without a callback", [] { return EventListenerCustom::create("a", nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each make() builds a fresh listener, which the pool holds until TearDown.
        EXPECT_EQ(c.make()->checkAvailable(), c.available);
    }
}

TEST_F(EventTest, ClonesCopyTheirKindsPartsAndStartUnregistered) {
    std::vector<std::string> calls;
    auto* oneByOne = EventListenerTouchOneByOne::create();
    // The callbacks capture calls by reference, so a clone's calls land in the same vector, which
    // shows the clone carries the callbacks over.
    oneByOne->onTouchBegan = [&](Touch*, Event*) {
        // The comma operator records "began" and then returns true.
        return calls.emplace_back("began"), true;
    };
    oneByOne->onTouchMoved = [&](Touch*, Event*) {
        calls.emplace_back("moved");
    };
    oneByOne->onTouchEnded = [&](Touch*, Event*) {
        calls.emplace_back("ended");
    };
    oneByOne->onTouchCancelled = [&](Touch*, Event*) {
        calls.emplace_back("cancelled");
    };
    // The clone is taken once with each swallow value, so it must copy the flag rather than use a
    // default.
    for (const bool swallow : {false, true}) {
        SCOPED_TRACE(swallow ? "swallowing" : "not swallowing");
        calls.clear();
        oneByOne->setSwallowTouches(swallow);
        EventListenerTouchOneByOne* copy = oneByOne->clone();
        ASSERT_NE(copy, oneByOne);
        EXPECT_EQ(copy->isSwallowTouches(), swallow);
        EXPECT_FALSE(copy->isRegistered());
        EXPECT_TRUE(copy->isPaused());
        // Whatever state the original is in, the clone starts unregistered and paused.
        EXPECT_TRUE(copy->onTouchBegan(nullptr, nullptr));
        copy->onTouchMoved(nullptr, nullptr);
        copy->onTouchEnded(nullptr, nullptr);
        copy->onTouchCancelled(nullptr, nullptr);
        EXPECT_EQ(calls, (std::vector<std::string>{"began", "moved", "ended", "cancelled"}));
    }

    calls.clear();
    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesMoved = [&](const std::vector<Touch*>&, Event*) {
        calls.emplace_back("touches moved");
    };
    EventListenerTouchAllAtOnce* allCopy = allAtOnce->clone();
    EXPECT_TRUE(allCopy->checkAvailable());
    // Callbacks left unset stay empty on the clone, and onTouchesMoved alone is enough to make it
    // available.
    EXPECT_EQ(allCopy->onTouchesBegan, nullptr);
    allCopy->onTouchesMoved({}, nullptr);

    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) {
        calls.emplace_back("key pressed");
    };
    EventListenerKeyboard* keyboardCopy = keyboard->clone();
    EXPECT_EQ(keyboardCopy->onKeyReleased, nullptr);
    keyboardCopy->onKeyPressed(EventKeyboard::KeyCode::KEY_A, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"touches moved", "key pressed"}));

    EventListenerCustom* custom = EventListenerCustom::create("director_after_visit", [](EventCustom*) {});
    EventListenerCustom* customCopy = custom->clone();
    // A custom clone keeps the event name as its id, and keeps its callback, so it stays
    // available.
    EXPECT_EQ(customCopy->getListenerID(), "director_after_visit");
    EXPECT_TRUE(customCopy->checkAvailable());
    // An acceleration clone keeps its kind's fixed id.
    EXPECT_EQ(EventListenerAcceleration::create(nullptr)->clone()->getListenerID(), "__kv_acceleration");
}

} // namespace
} // namespace kovra
