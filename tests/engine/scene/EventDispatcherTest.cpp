// The event dispatcher: order of delivery, touch claiming and swallowing, changes made by callbacks
// while a dispatch runs, and scene-graph listeners following their nodes in a running scene.
#include "engine/scene/EventDispatcher.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventAcceleration.h"
#include "engine/core/EventCustom.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/EventTouch.h"
#include "engine/core/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Calls = std::vector<std::string>;
using Code = EventTouch::EventCode;

// Makes the listener record "tag began 0" and so on into calls, and claim each touch when told.
void recordTouches(EventListenerTouchOneByOne* listener, Calls& calls, const std::string& tag, bool claims) {
    // The value that onTouchBegan returns is the claim. calls is captured by reference because the
    // test reads it afterwards, while tag and claims are copied because the lambdas outlive this
    // call.
    listener->onTouchBegan = [&calls, tag, claims](Touch* touch, Event*) {
        calls.push_back(tag + " began " + std::to_string(touch->getId()));
        return claims;
    };
    listener->onTouchMoved = [&calls, tag](Touch* touch, Event*) {
        calls.push_back(tag + " moved " + std::to_string(touch->getId()));
    };
    listener->onTouchEnded = [&calls, tag](Touch* touch, Event*) {
        calls.push_back(tag + " ended " + std::to_string(touch->getId()));
    };
}

// The event lives on the stack and is dispatched at once, so the event and the touch vector only
// need to last through this call.
void sendTouches(EventDispatcher* dispatcher, Code code, const std::vector<Touch*>& touches) {
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    dispatcher->dispatchEvent(&event);
}

// A listener of kind Base that counts its destruction and can be paused by hand, as a node would.
template <class Base> class ListenerProbe : public Base {
public:
    explicit ListenerProbe(int* deaths) : _deaths(deaths) {}
    // Counts into a counter that the test owns, so a test can see the exact moment the last
    // reference goes.
    ~ListenerProbe() override { ++*_deaths; }
    using EventListener::setPaused;

private:
    int* _deaths;
};

using TouchProbe = ListenerProbe<EventListenerTouchOneByOne>;
using CustomProbe = ListenerProbe<EventListenerCustom>;

class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own dispatcher, enabled explicitly, and two touches with ids 0 and 1
        // at separate positions.
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
        first.setTouchInfo(0, 10, 10);
        second.setTouchInfo(1, 20, 20);
    }
    void TearDown() override {
        // Releases the dispatcher, then drains the autorelease pool so listeners made by create()
        // and no longer registered are freed before the next test.
        dispatcher->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A one-by-one listener that records "tag began" and so on, and claims each touch when told.
    EventListenerTouchOneByOne* addTouchListener(const std::string& tag, int priority, bool claims,
                                                 bool swallows = false) {
        auto* listener = EventListenerTouchOneByOne::create();
        recordTouches(listener, tag, claims);
        listener->setSwallowTouches(swallows);
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }
    void recordTouches(EventListenerTouchOneByOne* listener, const std::string& tag, bool claims) {
        // The call is qualified to reach the free function, which this member of the same name
        // hides.
        kovra::recordTouches(listener, calls, tag, claims);
    }
    // An all-at-once listener that records the ids of the touches it gets, such as "all began 0 1".
    void addAllAtOnceListener(int priority) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Builds one callback per phase. The phase is a string literal, so keeping only its
        // pointer inside the lambda stays valid.
        const auto record = [this](const char* phase) {
            return [this, phase](const std::vector<Touch*>& touches, Event*) {
                std::string call = std::string("all ") + phase;
                for (const Touch* touch : touches) {
                    call += " " + std::to_string(touch->getId());
                }
                calls.push_back(call);
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
    }
    EventListenerCustom* addCustomListener(const std::string& name, const std::string& tag, int priority) {
        auto* listener =
            EventListenerCustom::create(name, [this, tag](EventCustom*) { calls.push_back(tag); });
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }
    // A probe on "ping" at the given priority, owned by the dispatcher alone.
    CustomProbe* addProbe(int priority, const std::function<void(CustomProbe*)>& onPing) {
        // new gives the probe one reference. Once the dispatcher has registered it, the release at
        // the end leaves the dispatcher as its only owner, so a removal destroys it and adds to
        // deaths.
        auto* probe = new CustomProbe(&deaths);
        probe->init("ping", [probe, onPing](EventCustom*) { onPing(probe); });
        dispatcher->addEventListenerWithFixedPriority(probe, priority);
        probe->release();
        return probe;
    }
    void sendTouches(Code code, const std::vector<Touch*>& touches) {
        kovra::sendTouches(dispatcher, code, touches);
    }

    EventDispatcher* dispatcher = nullptr;
    Touch first;
    Touch second;
    Calls calls;
    int deaths = 0;
    // Gathers the log lines written during the test. Tests clear it before counting the lines that
    // one step produces.
    test::LogCapture capture;
};

// ---- Registration and order ----

TEST_F(EventDispatcherTest, CustomListenersHearTheirEventByName) {
    std::vector<void*> seen;
    const auto record = [&](EventCustom* event) {
        calls.push_back(event->getEventName());
        seen.push_back(event->getUserData());
    };
    EventListenerCustom* afterDraw = dispatcher->addCustomEventListener("director_after_draw", record);
    dispatcher->addCustomEventListener("director_after_update", record);
    EXPECT_TRUE(afterDraw->isRegistered());
    EXPECT_FALSE(afterDraw->isPaused());
    // addCustomEventListener registers with fixed priority 1.
    EXPECT_EQ(afterDraw->getFixedPriority(), 1);

    int frame = 7;
    dispatcher->dispatchCustomEvent("director_after_draw", &frame);
    // Nothing listens for this name, so the call reaches no one and adds nothing to calls.
    dispatcher->dispatchCustomEvent("director_after_visit");
    EXPECT_EQ(calls, (Calls{"director_after_draw"}));
    // The user-data pointer given to dispatchCustomEvent reaches the callback unchanged.
    EXPECT_EQ(seen, (std::vector<void*>{&frame}));

    // Removing by name drops only the listeners for that name, so after_update still hears its
    // event.
    dispatcher->removeCustomEventListeners("director_after_draw");
    dispatcher->dispatchCustomEvent("director_after_draw");
    dispatcher->dispatchCustomEvent("director_after_update");
    EXPECT_EQ(calls, (Calls{"director_after_draw", "director_after_update"}));
}

TEST_F(EventDispatcherTest, EachEventKindReachesTheListenersOfItsKind) {
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](EventKeyboard::KeyCode key, Event*) {
        calls.push_back("pressed " + std::to_string(static_cast<int>(key)));
    };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    auto* releasedOnly = EventListenerKeyboard::create();
    // This listener sets only onKeyReleased, so a key press passes it by and it records only the
    // release.
    releasedOnly->onKeyReleased = [this](EventKeyboard::KeyCode, Event*) {
        calls.push_back("released");
    };
    dispatcher->addEventListenerWithFixedPriority(releasedOnly, 2);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerAcceleration::create([this](Acceleration* reading, Event*) {
            calls.push_back("acceleration " + std::to_string(static_cast<int>(reading->z)));
        }),
        1);

    struct Case {
        const char* name;
        std::function<void()> send;
        Calls expected;
    };
    const auto enterKey = std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_ENTER));
    const Case cases[] = {
        {"key pressed",
         [&] {
             EventKeyboard event(EventKeyboard::KeyCode::KEY_ENTER, true);
             dispatcher->dispatchEvent(&event);
         },
         {"pressed " + enterKey}},
        {"key released",
         [&] {
             EventKeyboard event(EventKeyboard::KeyCode::KEY_ENTER, false);
             dispatcher->dispatchEvent(&event);
         },
         {"released"}},
        {"acceleration",
         [&] {
             // The listener records the z component, 9, as "acceleration 9".
             EventAcceleration event(Acceleration(0, 0, 9, 1));
             dispatcher->dispatchEvent(&event);
         },
         {"acceleration 9"}},
        {"touch without touch listeners", [&] { sendTouches(Code::BEGAN, {&first}); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        c.send();
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(EventDispatcherTest, FixedPrioritiesRunAscendingInRegistrationOrderWhenEqual) {
    // Listeners are registered out of order to show that the dispatcher sorts them by priority.
    for (const int priority : {3, -1, 1, -5}) {
        addCustomListener("ping", std::to_string(priority), priority);
    }
    // Ties keep the order of registration, so "1" runs before "1 again".
    addCustomListener("ping", "1 again", 1);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(calls, (Calls{"-5", "-1", "1", "1 again", "3"}));

    // A later addition is sorted in before the next dispatch.
    calls.clear();
    // The newcomer is registered between dispatches and is sorted in between -5 and -1.
    addCustomListener("ping", "-3", -3);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(calls, (Calls{"-5", "-3", "-1", "1", "1 again", "3"}));
}

TEST_F(EventDispatcherTest, StopPropagationEndsTheWalk) {
    struct Case {
        int stopper;
        Calls expected;
    };
    const Case cases[] = {
        {-5, {"-5"}},
        {-1, {"-5", "-1"}},
        {2, {"-5", "-1", "2"}},
        {4, {"-5", "-1", "2", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopper);
        dispatcher->removeAllEventListeners();
        calls.clear();
        for (const int priority : {-5, -1, 2, 4}) {
            // c is captured by reference, which holds because the loop element outlives the
            // dispatch. The stopping listener still records its own call, and only the listeners
            // after it are skipped.
            auto* listener = EventListenerCustom::create("ping", [this, priority, &c](EventCustom* event) {
                calls.push_back(std::to_string(priority));
                if (priority == c.stopper) {
                    event->stopPropagation();
                }
            });
            dispatcher->addEventListenerWithFixedPriority(listener, priority);
        }
        dispatcher->dispatchCustomEvent("ping");
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(EventDispatcherTest, DisabledDispatcherAndDisabledListenersHearNothing) {
    EventListenerCustom* listener = addCustomListener("ping", "heard", 1);
    // A disabled dispatcher delivers nothing, and so does a disabled listener on an enabled
    // dispatcher.
    dispatcher->setEnabled(false);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_TRUE(calls.empty());

    dispatcher->setEnabled(true);
    listener->setEnabled(false);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_TRUE(calls.empty());

    listener->setEnabled(true);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(calls, (Calls{"heard"}));
}

TEST_F(EventDispatcherTest, RefusedRegistrations) {
    struct Case {
        const char* name;
        std::function<EventListener*()> add;
        bool logged;
    };
    const Case cases[] = {
        {"fixed priority 0",
         [&] {
             // Priority 0 is refused with one log line.
             auto* listener =
                 EventListenerCustom::create("ping", [this](EventCustom*) { calls.push_back("0"); });
             dispatcher->addEventListenerWithFixedPriority(listener, 0);
             return listener;
         },
         true},
        {"a one-by-one listener without onTouchBegan",
         [&] {
             // A one-by-one listener without onTouchBegan is refused without a log line.
             auto* listener = EventListenerTouchOneByOne::create();
             listener->onTouchEnded = [this](Touch*, Event*) {
                 calls.push_back("ended");
             };
             dispatcher->addEventListenerWithFixedPriority(listener, 1);
             return listener;
         },
         false},
        {"a custom listener without callback",
         [&] { return dispatcher->addCustomEventListener("ping", nullptr); }, false},
        {"a custom listener under a built-in kind's id",
         [&] {
             // The name starting with __kv_ is the id of a built-in kind, so the custom listener
             // is refused and one line is logged.
             return dispatcher->addCustomEventListener("__kv_touch_one_by_one",
                                                       [this](EventCustom*) { calls.push_back("custom"); });
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        EventListener* listener = c.add();
        ASSERT_NE(listener, nullptr);
        // Each refused listener comes back unregistered. The dispatches and touches that follow
        // reach none of them, so calls stays empty.
        EXPECT_FALSE(listener->isRegistered());
        EXPECT_EQ(capture.lines().size(), c.logged ? 1u : 0u);
    }
    dispatcher->dispatchCustomEvent("ping");
    sendTouches(Code::BEGAN, {&first});
    sendTouches(Code::ENDED, {&first});
    EXPECT_TRUE(calls.empty());

    capture.clear();
    // A custom dispatch under a built-in kind's id logs once.
    dispatcher->dispatchCustomEvent("__kv_keyboard");
    EXPECT_EQ(capture.lines().size(), 1u) << "a custom event may not pose as a built-in kind";
}

TEST_F(EventDispatcherTest, RegisteringTwiceIsRefused) {
    EventListenerCustom* listener = addCustomListener("ping", "heard", 1);
    // A second registration of the same listener logs once and does not register it again. The
    // first registration still holds, and the listener is called once.
    dispatcher->addEventListenerWithFixedPriority(listener, 2);
    EXPECT_EQ(capture.lines().size(), 1u);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(calls, (Calls{"heard"}));
}

// ---- Touches ----

TEST_F(EventDispatcherTest, OneByOneClaimingAndSwallowing) {
    struct Case {
        const char* name;
        bool firstClaims;
        bool firstSwallows;
        bool withAllAtOnce;
        Calls expected;
    };
    const Case cases[] = {
        {"a swallowing claimer keeps the touch from the next listener",
         true,
         true,
         false,
         {"a began 0", "a began 1", "a moved 0", "a moved 1", "a ended 0", "a ended 1"}},
        {"a swallowing claimer keeps the touch from all-at-once listeners too",
         true,
         true,
         true,
         {"a began 0", "a began 1", "a moved 0", "a moved 1", "a ended 0", "a ended 1"}},
        {"a claimer that does not swallow shares the touch",
         true,
         false,
         true,
         {"a began 0", "b began 0", "a began 1", "b began 1", "all began 0 1", "a moved 0", "b moved 0",
          "a moved 1", "b moved 1", "all moved 0 1", "a ended 0", "b ended 0", "a ended 1", "b ended 1",
          "all ended 0 1"}},
        {"a listener that does not claim hears only began",
         false,
         true,
         true,
         {"a began 0", "b began 0", "a began 1", "b began 1", "all began 0 1", "b moved 0", "b moved 1",
          "all moved 0 1", "b ended 0", "b ended 1", "all ended 0 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dispatcher->removeAllEventListeners();
        calls.clear();
        // The listeners run as a at -1, all-at-once at 1 and b at 2. The expected lists show that
        // each touch goes through every one-by-one listener before all-at-once listeners get the
        // remaining touches in one call.
        EventListenerTouchOneByOne* a = addTouchListener("a", -1, c.firstClaims, c.firstSwallows);
        EventListenerTouchOneByOne* b = addTouchListener("b", 2, true);
        if (c.withAllAtOnce) {
            // The all-at-once listener is added only in the cases whose expected lists include
            // "all" calls.
            addAllAtOnceListener(1);
        }
        for (const Code code : {Code::BEGAN, Code::MOVED, Code::ENDED}) {
            sendTouches(code, {&first, &second});
        }
        EXPECT_EQ(calls, c.expected);
        // A claim ends with the touch's ended call, so neither listener keeps one after the
        // sequence.
        EXPECT_TRUE(a->getClaimedTouches().empty());
        EXPECT_TRUE(b->getClaimedTouches().empty());
    }
}

TEST_F(EventDispatcherTest, SwallowingLeavesUnclaimedTouchesToAllAtOnceListeners) {
    auto* picky = EventListenerTouchOneByOne::create();
    // picky claims only touch 1, and because it swallows, the all-at-once listener gets touch 0
    // alone. Moves of touch 1 are swallowed even though picky has no onTouchMoved.
    picky->onTouchBegan = [](Touch* touch, Event*) {
        return touch->getId() == 1;
    };
    picky->setSwallowTouches(true);
    dispatcher->addEventListenerWithFixedPriority(picky, -1);
    addAllAtOnceListener(1);
    sendTouches(Code::BEGAN, {&first, &second});
    sendTouches(Code::MOVED, {&first, &second});
    EXPECT_EQ(calls, (Calls{"all began 0", "all moved 0"}));
}

TEST_F(EventDispatcherTest, StoppedTouchEventReachesNoFurtherListener) {
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](Touch* touch, Event* event) {
        calls.push_back("stopper began " + std::to_string(touch->getId()));
        // Stopping inside began for touch 0 ends the whole event: touch 1 never reaches the
        // stopper, and b and the all-at-once listener hear nothing.
        event->stopPropagation();
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, -1);
    addTouchListener("b", 1, true);
    addAllAtOnceListener(2);
    sendTouches(Code::BEGAN, {&first, &second});
    EXPECT_EQ(calls, (Calls{"stopper began 0"}));
}

// The ways a listener stops listening, each with its way back.
struct StopCase {
    const char* name;
    std::function<void(TouchProbe*)> stop;
    std::function<void(TouchProbe*)> resume;
};

std::vector<StopCase> stopCases(EventDispatcher* dispatcher) {
    return {
        {"disabled", [](TouchProbe* l) { l->setEnabled(false); },
         [](TouchProbe* l) {
             l->setEnabled(true);
         }},
        {"paused", [](TouchProbe* l) { l->setPaused(true); },
         [](TouchProbe* l) {
             l->setPaused(false);
         }},
        {"removed", [dispatcher](TouchProbe* l) { dispatcher->removeEventListener(l); },
         [dispatcher](TouchProbe* l) {
             // Adding back uses priority 1, the same one the test registers with.
             dispatcher->addEventListenerWithFixedPriority(l, 1);
         }},
    };
}

// A touch claimed by a listener must not outlive the listener's listening: a later return to
// listening (or a touch record reused for a new finger) would otherwise deliver moved and ended
// calls for a touch whose began it never saw.
TEST_F(EventDispatcherTest, ClaimsAreDroppedWhenTheListenerStopsListening) {
    for (const bool insideTouchBegan : {false, true}) {
        for (const StopCase& c : stopCases(dispatcher)) {
            SCOPED_TRACE(testing::Message()
                         << c.name << (insideTouchBegan ? " inside onTouchBegan" : " later"));
            calls.clear();
            auto* listener = new TouchProbe(&deaths);
            listener->init();
            recordTouches(listener, "a", true);
            if (insideTouchBegan) {
                // In this variant the listener stops listening during its own began and then
                // returns true. The claim it returns must not be kept.
                listener->onTouchBegan = [&c, listener](Touch*, Event*) {
                    c.stop(listener);
                    return true;
                };
            }
            // The probe starts with the test's reference from new, so it survives each stop. The
            // removal and release at the end of the loop destroy it: 2 variants × 3 ways gives 6
            // deaths.
            dispatcher->addEventListenerWithFixedPriority(listener, 1);

            sendTouches(Code::BEGAN, {&first});
            if (!insideTouchBegan) {
                EXPECT_EQ(listener->getClaimedTouches(), (std::vector<Touch*>{&first}));
                c.stop(listener);
            }
            EXPECT_TRUE(listener->getClaimedTouches().empty());
            // This end comes while the listener is not listening. After it resumes, the move and
            // end of the touch find no claim, so began is the only call recorded, or nothing at
            // all when the stop came inside began.
            sendTouches(Code::ENDED, {&first});
            c.resume(listener);
            sendTouches(Code::MOVED, {&first});
            sendTouches(Code::ENDED, {&first});
            EXPECT_EQ(calls, insideTouchBegan ? Calls{} : Calls{"a began 0"});

            dispatcher->removeEventListener(listener);
            listener->release();
        }
    }
    EXPECT_EQ(deaths, 6);
}

// The view deletes a touch once it has ended, and a later touch may get the same record: every
// listener forgets it, also one that its end never reached.
TEST_F(EventDispatcherTest, AnEndedTouchLeavesNoClaimBehindWhereItsEndDidNotReach) {
    for (const Code end : {Code::ENDED, Code::CANCELLED}) {
        SCOPED_TRACE(end == Code::ENDED ? "ended" : "cancelled");
        dispatcher->removeAllEventListeners();
        calls.clear();
        EventListenerTouchOneByOne* stopper = addTouchListener("a", -1, true);
        const auto stop = [](Touch*, Event* event) {
            event->stopPropagation();
        };
        // a stops propagation on the end, so b, which comes later, never hears it, yet b's claim
        // must still be dropped.
        stopper->onTouchEnded = stop;
        stopper->onTouchCancelled = stop;
        EventListenerTouchOneByOne* later = addTouchListener("b", 1, true);
        sendTouches(Code::BEGAN, {&first});
        ASSERT_EQ(later->getClaimedTouches(), std::vector<Touch*>{&first});
        sendTouches(end, {&first});
        EXPECT_TRUE(later->getClaimedTouches().empty());
        // With every claim gone, a later move for the same touch reaches neither listener.
        sendTouches(Code::MOVED, {&first});
        EXPECT_EQ(calls, (Calls{"a began 0", "b began 0"}));
    }
}

TEST_F(EventDispatcherTest, CloneOfAClaimingListenerClaimsNothing) {
    EventListenerTouchOneByOne* original = addTouchListener("a", 1, true, true);
    sendTouches(Code::BEGAN, {&first});
    ASSERT_EQ(original->getClaimedTouches().size(), 1u);

    // The clone keeps the swallow setting but none of the claims. Its callbacks also record "a",
    // so a single "a moved 0" shows that only the original heard the move.
    EventListenerTouchOneByOne* copy = original->clone();
    EXPECT_TRUE(copy->getClaimedTouches().empty());
    EXPECT_TRUE(copy->isSwallowTouches());
    dispatcher->addEventListenerWithFixedPriority(copy, -1);
    sendTouches(Code::MOVED, {&first});
    EXPECT_EQ(calls, (Calls{"a began 0", "a moved 0"})) << "only the original claimed the touch";
}

TEST_F(EventDispatcherTest, ListenerRemovedInItsOwnTouchBeganKeepsNoClaimAndGoesAtTheEnd) {
    auto* listener = new TouchProbe(&deaths);
    listener->init();
    // The listener removes itself during its own began. It stays alive while the callback runs and
    // goes when the dispatch settles, and the true it returns claims nothing. It does not swallow,
    // so the all-at-once listener still gets touch 0.
    listener->onTouchBegan = [&](Touch*, Event*) {
        dispatcher->removeEventListener(listener);
        EXPECT_EQ(deaths, 0) << "alive while its callback runs";
        return true;
    };
    listener->onTouchMoved = [this](Touch*, Event*) {
        calls.push_back("moved");
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    // After this release the dispatcher is the only owner.
    listener->release();
    addAllAtOnceListener(2);

    sendTouches(Code::BEGAN, {&first});
    EXPECT_EQ(deaths, 1);
    sendTouches(Code::MOVED, {&first});
    EXPECT_EQ(calls, (Calls{"all began 0", "all moved 0"}));
}

// ---- Changes made by callbacks ----

// A nested dispatch of the same id runs inside an outer walk over the same arrays: settling it
// must not take entries out from under the outer walk.
TEST_F(EventDispatcherTest, NestedDispatchLeavesTheOuterWalkIntact) {
    struct Case {
        const char* name;
        int listeners;
        Calls expected;
    };
    const Case cases[] = {
        {"the outer walk still reaches the later listeners", 3, {"1", "2", "3", "2", "3"}},
        {"the only listener removes itself", 1, {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // The counter is reset for each case because the probes of the earlier case were destroyed
        // by removeAllEventListeners.
        deaths = 0;
        bool nested = false;
        for (int priority = 1; priority <= c.listeners; ++priority) {
            addProbe(priority, [&, priority](CustomProbe* self) {
                calls.push_back(std::to_string(priority));
                if (priority == 1 && !nested) {
                    nested = true;
                    dispatcher->removeEventListener(self);
                    dispatcher->dispatchCustomEvent("ping");
                    EXPECT_FALSE(self->isRegistered()) << "read after the nested dispatch";
                }
            });
        }
        dispatcher->dispatchCustomEvent("ping");
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(deaths, 1) << "the removed listener goes when the outer dispatch settles";
        dispatcher->removeAllEventListeners();
        // Clearing the rest destroys each remaining probe, so deaths equals the number of
        // listeners in the case.
        EXPECT_EQ(deaths, c.listeners);
    }
}

TEST_F(EventDispatcherTest, NestedTouchDispatchLeavesTheOuterWalkIntact) {
    Touch third;
    third.setTouchInfo(2, 30, 30);
    auto* remover = new TouchProbe(&deaths);
    remover->init();
    remover->onTouchBegan = [&](Touch* touch, Event*) {
        calls.push_back("remover began " + std::to_string(touch->getId()));
        dispatcher->removeEventListener(remover);
        // The nested touch begins while the outer one is still being handled. b hears touch 2
        // first, then the outer walk reaches b for touch 0, and the remover dies only once
        // everything has settled.
        sendTouches(Code::BEGAN, {&third});
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(remover, 1);
    remover->release();
    addTouchListener("b", 2, true);

    sendTouches(Code::BEGAN, {&first});
    EXPECT_EQ(calls, (Calls{"remover began 0", "b began 2", "b began 0"}));
    EXPECT_EQ(deaths, 1);
}

TEST_F(EventDispatcherTest, ListenerRemovedInItsCallbackLivesUntilTheDispatchSettles) {
    bool done = false;
    addProbe(1, [&](CustomProbe* self) {
        if (done) {
            return;
        }
        done = true;
        dispatcher->removeEventListener(self);
        // Removing the same listener twice is harmless. During the nested dispatch it is still
        // alive and keeps its listener id.
        dispatcher->removeEventListener(self);
        dispatcher->dispatchCustomEvent("ping");
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(self->getListenerID(), "ping");
    });
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(deaths, 1);
}

TEST_F(EventDispatcherTest, ListenersAddedByCallbacksStartWithTheNextDispatch) {
    struct Case {
        const char* name;
        bool nestedDispatch;
    };
    const Case cases[] = {{"added in a callback", false}, {"added before a nested dispatch", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dispatcher->removeAllEventListeners();
        calls.clear();
        bool added = false;
        auto* adder = EventListenerCustom::create("ping", [&](EventCustom*) {
            calls.push_back("adder");
            if (added) {
                return;
            }
            added = true;
            // Listeners added inside a callback do not run in the current dispatch, and not in a
            // nested one either. From the next dispatch on they are sorted by priority: -1, then
            // the adder at 1, then 5.
            addCustomListener("ping", "newcomer", -1);
            addCustomListener("ping", "late newcomer", 5);
            if (c.nestedDispatch) {
                dispatcher->dispatchCustomEvent("ping");
            }
        });
        dispatcher->addEventListenerWithFixedPriority(adder, 1);
        dispatcher->dispatchCustomEvent("ping");
        // This local list of calls hides the fixture's Touch member of the same name inside this
        // loop.
        const Calls first = c.nestedDispatch ? Calls{"adder", "adder"} : Calls{"adder"};
        EXPECT_EQ(calls, first);

        calls.clear();
        dispatcher->dispatchCustomEvent("ping");
        EXPECT_EQ(calls, (Calls{"newcomer", "adder", "late newcomer"}));
    }
}

TEST_F(EventDispatcherTest, TouchListenerAddedDuringATouchMissesTheRestOfThatEvent) {
    bool added = false;
    auto* adder = EventListenerTouchOneByOne::create();
    adder->onTouchBegan = [&](Touch*, Event*) {
        if (!added) {
            added = true;
            // The newcomer is added while touch 0 begins and misses touch 1 of the same event. The
            // next event's touch reaches it.
            addTouchListener("newcomer", 2, true);
        }
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(adder, 1);
    sendTouches(Code::BEGAN, {&first, &second});
    EXPECT_TRUE(calls.empty());
    sendTouches(Code::BEGAN, {&first});
    EXPECT_EQ(calls, (Calls{"newcomer began 0"}));
}

TEST_F(EventDispatcherTest, ListenerAddedAndRemovedInOneDispatchIsNeverCalled) {
    auto* latecomer = new CustomProbe(&deaths);
    latecomer->init("ping", [this](EventCustom*) { calls.push_back("latecomer"); });
    auto* adder = EventListenerCustom::create("ping", [&](EventCustom*) {
        // The latecomer is added and removed within one dispatch, so it is never called. The
        // dispatcher hands back its reference and leaves only the test's, which the release then
        // drops.
        dispatcher->addEventListenerWithFixedPriority(latecomer, 2);
        dispatcher->removeEventListener(latecomer);
    });
    dispatcher->addEventListenerWithFixedPriority(adder, 1);
    dispatcher->dispatchCustomEvent("ping");
    dispatcher->removeEventListener(adder);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(latecomer->isRegistered());
    EXPECT_EQ(latecomer->getReferenceCount(), 1u) << "the dispatcher gave back its reference";
    latecomer->release();
    EXPECT_EQ(deaths, 1);
}

// Removal during a dispatch leaves the entry until the dispatch settles; adding the listener back
// meanwhile (or before that id is dispatched again) must still file it once.
TEST_F(EventDispatcherTest, ListenerRemovedAndAddedBackIsCalledOncePerDispatch) {
    struct Case {
        const char* name;
        const char* removedDuring; // the event whose callback removes the listener
        bool addBackInside;
    };
    const Case cases[] = {
        {"removed and added back in its own callback", "ping", true},
        {"removed while another id is dispatched, added back later", "pong", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dispatcher->removeAllEventListeners();
        calls.clear();
        deaths = 0;
        CustomProbe* target = addProbe(1, [this](CustomProbe*) { calls.push_back("target"); });
        // This extra reference keeps the target alive across its removal. After the final removal
        // the count is back to this one, and the release destroys it.
        target->retain();
        bool done = false;
        auto* mover = EventListenerCustom::create(c.removedDuring, [&](EventCustom*) {
            if (done) {
                return;
            }
            done = true;
            dispatcher->removeEventListener(target);
            if (c.addBackInside) {
                dispatcher->addEventListenerWithFixedPriority(target, 3);
            }
        });
        // mover runs after the target, at priority 2. The target is added back at 3, and any
        // duplicate entry would show up as an extra "target" call below.
        dispatcher->addEventListenerWithFixedPriority(mover, 2);
        dispatcher->dispatchCustomEvent(c.removedDuring);
        if (!c.addBackInside) {
            dispatcher->addEventListenerWithFixedPriority(target, 3);
        }
        // Calls are cleared so the first dispatch's own call doesn't count. Each of the next two
        // dispatches must reach the target exactly once.
        calls.clear();
        dispatcher->dispatchCustomEvent("ping");
        dispatcher->dispatchCustomEvent("ping");
        EXPECT_EQ(calls, (Calls{"target", "target"}));

        dispatcher->removeEventListener(target);
        EXPECT_EQ(target->getReferenceCount(), 1u);
        target->release();
        EXPECT_EQ(deaths, 1);
    }
}

// ---- Removal ----

TEST_F(EventDispatcherTest, RemovalOutsideADispatchDeletesAtOnce) {
    CustomProbe* probe = addProbe(1, [](CustomProbe*) {});
    // Outside a dispatch, removal destroys the listener at once.
    dispatcher->removeEventListener(probe);
    EXPECT_EQ(deaths, 1);
    dispatcher->removeEventListener(nullptr);

    addProbe(1, [](CustomProbe*) {});
    addProbe(-2, [](CustomProbe*) {});
    // Removing by id takes the listeners at every priority for that id, which brings deaths to 3.
    dispatcher->removeEventListenersForListenerID("ping");
    EXPECT_EQ(deaths, 3);
}

TEST_F(EventDispatcherTest, RemoveAllKeepsTheInternalListeners) {
    const std::vector<std::string> internal = {"event_come_to_foreground", "event_come_to_background",
                                               "event_renderer_recreated"};
    const std::vector<std::string> others = {"director_after_draw", "ping"};
    for (const std::string& name : internal) {
        addCustomListener(name, name, 1);
    }
    for (const std::string& name : others) {
        addCustomListener(name, name, 1);
    }
    addTouchListener("touch", 1, true);

    // Listeners on the three internal names survive removeAllEventListeners. The others, touch
    // included, are gone, so calls holds just the internal names in order.
    dispatcher->removeAllEventListeners();
    for (const std::string& name : internal) {
        dispatcher->dispatchCustomEvent(name);
    }
    for (const std::string& name : others) {
        dispatcher->dispatchCustomEvent(name);
    }
    sendTouches(Code::BEGAN, {&first});
    EXPECT_EQ(calls, internal);
}

TEST_F(EventDispatcherTest, RemoveAllInsideACallbackAlsoDropsWaitingListeners) {
    auto* clearer = EventListenerCustom::create("ping", [&](EventCustom*) {
        calls.push_back("clearer");
        addCustomListener("pong", "waiting", 1);
        // Clearing inside a callback also drops the "pong" listener added just before it, and
        // "after" at priority 2 is not reached even in this dispatch.
        dispatcher->removeAllEventListeners();
    });
    dispatcher->addEventListenerWithFixedPriority(clearer, 1);
    addCustomListener("ping", "after", 2);
    dispatcher->dispatchCustomEvent("ping");
    dispatcher->dispatchCustomEvent("ping");
    dispatcher->dispatchCustomEvent("pong");
    EXPECT_EQ(calls, (Calls{"clearer"}));
}

TEST_F(EventDispatcherTest, DestructionReleasesEveryListener) {
    auto* probe = new CustomProbe(&deaths);
    probe->init("event_come_to_background", [](EventCustom*) {});
    dispatcher->addEventListenerWithFixedPriority(probe, 1);
    probe->release();
    addProbe(1, [](CustomProbe*) {});
    // Destroying the dispatcher releases every listener, the one on an internal name included. A
    // new dispatcher follows because TearDown releases one.
    dispatcher->release();
    EXPECT_EQ(deaths, 2);
    dispatcher = new EventDispatcher();
}

// ---- Scene-graph listeners ----

// A node that counts its destruction.
class ProbeNode : public Node {
public:
    // Makes, initialises and autoreleases the node. The private constructor forces this path.
    static ProbeNode* create(int* deaths) {
        auto* node = new ProbeNode(deaths);
        node->init();
        node->autorelease();
        return node;
    }
    ~ProbeNode() override { ++*_deaths; }

private:
    explicit ProbeNode(int* deaths) : _deaths(deaths) {}

    int* _deaths;
};

// The director's dispatcher with a running scene, stepped by hand on a scripted clock. Each case
// builds below a fresh container node in the running scene.
class SceneGraphDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        // The director reads the time from now, which frame advances by 16 ms, so frames do not
        // depend on the real clock.
        director->setClock([this] { return now; });
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        first.setTouchInfo(0, 10, 10);
        second.setTouchInfo(1, 20, 20);
    }
    void TearDown() override {
        // The pool is drained before the director ends, so objects made by create() that nothing
        // else keeps are released first.
        PoolManager::getInstance()->getCurrentPool()->clear();
        director->end();
        director->mainLoop();
    }

    // The scene starts running with the first frame drawn after runWithScene.
    void run(Scene* scene) {
        director->runWithScene(scene);
        director->startAnimation();
        // Two frames are needed: the scene starts running with the first frame drawn after
        // runWithScene.
        frame();
        frame();
        ASSERT_EQ(director->getRunningScene(), scene);
        ASSERT_TRUE(scene->isRunning());
    }
    void frame() {
        now += std::chrono::milliseconds(16);
        director->mainLoop();
    }
    // A new container in the running scene (run first), held by the tree alone.
    Node* freshRoot() {
        Node* root = addNode(director->getRunningScene());
        // Draining the pool leaves the container held only by the tree, so removeFromParent at the
        // end of a case destroys it.
        PoolManager::getInstance()->getCurrentPool()->clear();
        return root;
    }
    Node* addNode(Node* parent, int localZOrder = 0, float globalZOrder = 0.0f) {
        Node* node = Node::create();
        // The global Z is set before the node joins its parent.
        node->setGlobalZOrder(globalZOrder);
        parent->addChild(node, localZOrder);
        return node;
    }
    EventListenerTouchOneByOne* listen(Node* node, const std::string& tag, bool claims = false) {
        auto* listener = EventListenerTouchOneByOne::create();
        recordTouches(listener, calls, tag, claims);
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }
    // A listener that only the dispatcher holds, counting its destruction.
    TouchProbe* listenWithProbe(Node* node, const std::string& tag, int* deaths) {
        auto* listener = new TouchProbe(deaths);
        listener->init();
        recordTouches(listener, calls, tag, false);
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        listener->release();
        return listener;
    }
    void sendTouches(Code code, const std::vector<Touch*>& touches) {
        kovra::sendTouches(dispatcher, code, touches);
    }

    // The clock starts at an arbitrary point 100 s into steady_clock time.
    std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Touch first;
    Touch second;
    Calls calls;
};

TEST_F(SceneGraphDispatchTest, TheNodeDrawnOnTopHearsFirst) {
    run(Scene::create());
    // A node of the tree below the container; parent is the index of an earlier node, -1 the container.
    struct TreeEntry {
        const char* name;
        int parent;
        int localZOrder;
        float globalZOrder;
    };
    struct Case {
        const char* name;
        std::vector<TreeEntry> tree;
        bool registeredBackwards;
        Calls expected;
    };
    // Listeners hear in reverse drawing order. A child below zero is drawn before its parent,
    // global Z outranks the whole tree, and among equals the later sibling is drawn last and so
    // hears first. In the global Z case c is b's child at local Z 1, so it is drawn after b and
    // hears before it.
    const Case cases[] = {
        {"a later sibling at the same local and global Z",
         {{"a", -1, 0, 0}, {"b", -1, 0, 0}},
         false,
         {"b", "a"}},
        {"registered in any order", {{"a", -1, 0, 0}, {"b", -1, 0, 0}}, true, {"b", "a"}},
        {"a child below zero is drawn before its parent",
         {{"parent", -1, 0, 0}, {"child", 0, -1, 0}},
         false,
         {"parent", "child"}},
        {"a child at zero is drawn after its parent",
         {{"parent", -1, 0, 0}, {"child", 0, 0, 0}},
         false,
         {"child", "parent"}},
        {"a higher local Z added earlier", {{"a", -1, 2, 0}, {"b", -1, 1, 0}}, false, {"a", "b"}},
        {"global Z 5 outranks global Z 0 wherever it sits",
         {{"top", -1, -5, 5}, {"b", -1, 0, 0}, {"c", 1, 1, 0}},
         false,
         {"top", "c", "b"}},
        {"a negative global Z ranks below every node at 0",
         {{"a", -1, 3, -1}, {"b", -1, -3, 0}},
         false,
         {"b", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = freshRoot();
        std::vector<Node*> nodes;
        for (const TreeEntry& entry : c.tree) {
            // parent indexes an earlier entry, and -1 means the container.
            Node* parent = entry.parent < 0 ? root : nodes[static_cast<size_t>(entry.parent)];
            nodes.push_back(addNode(parent, entry.localZOrder, entry.globalZOrder));
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            const size_t at = c.registeredBackwards ? nodes.size() - 1 - i : i;
            listen(nodes[at], c.tree[at].name);
        }
        calls.clear();
        sendTouches(Code::BEGAN, {&first});
        Calls expected;
        for (const std::string& tag : c.expected) {
            expected.push_back(tag + " began 0");
        }
        EXPECT_EQ(calls, expected);
        // Taking the container out after each case keeps the next case's nodes apart from this
        // one's.
        root->removeFromParent();
    }
}

TEST_F(SceneGraphDispatchTest, SceneGraphListenersSitBetweenNegativeAndPositiveFixedPriorities) {
    run(Scene::create());
    Node* root = freshRoot();
    for (const int priority : {1, -1}) {
        auto* fixed = EventListenerTouchOneByOne::create();
        // The fixed-priority listeners are registered before the scene-graph ones. Order still
        // comes from priority: -1 first, then the nodes drawn last first, then 1.
        recordTouches(fixed, calls, std::to_string(priority), false);
        dispatcher->addEventListenerWithFixedPriority(fixed, priority);
    }
    listen(addNode(root), "a");
    listen(addNode(root), "b");
    sendTouches(Code::BEGAN, {&first});
    EXPECT_EQ(calls, (Calls{"-1 began 0", "b began 0", "a began 0", "1 began 0"}));
}

TEST_F(SceneGraphDispatchTest, MovingANodeReSortsItsListeners) {
    run(Scene::create());
    Node* root = freshRoot();
    Node* a = addNode(root);
    Node* b = addNode(root);
    listen(a, "a");
    listen(b, "b");
    struct Step {
        const char* name;
        std::function<void()> move;
        Calls expected;
    };
    // The steps build on one another. In the last one the child at -1 is drawn before a, and a, at
    // local Z 1, is drawn after b again once b's global Z is back to 0.
    const Step steps[] = {
        {"as added", [] {}, {"b began 0", "a began 0"}},
        {"a raised above b", [&] { a->setLocalZOrder(1); }, {"a began 0", "b began 0"}},
        {"b given a higher global Z", [&] { b->setGlobalZOrder(2.0f); }, {"b began 0", "a began 0"}},
        {"the parent of a child below zero moved",
         [&] {
             listen(addNode(a, -1), "child of a");
             b->setGlobalZOrder(0.0f);
         },
         {"a began 0", "child of a began 0", "b began 0"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.move();
        calls.clear();
        sendTouches(Code::BEGAN, {&first});
        EXPECT_EQ(calls, step.expected);
    }
}

// A node raised while its touch is down puts its swallowing listener first: the end goes no
// further, and the listener below still forgets the touch.
TEST_F(SceneGraphDispatchTest, AnEndedTouchLeavesNoClaimBehindAReSortedSwallower) {
    run(Scene::create());
    Node* root = freshRoot();
    // top, at local Z 1, hears began first and claims without swallowing, and then the swallower
    // claims too. Raising the swallower to 2 puts it first, so it swallows the end, which never
    // reaches top, yet top's claim is still dropped.
    Node* top = addNode(root, 1);
    Node* swallower = addNode(root, 0);
    EventListenerTouchOneByOne* below = listen(top, "top", true);
    listen(swallower, "swallower", true)->setSwallowTouches(true);
    sendTouches(Code::BEGAN, {&first});
    ASSERT_EQ(below->getClaimedTouches(), std::vector<Touch*>{&first});
    swallower->setLocalZOrder(2);
    sendTouches(Code::ENDED, {&first});
    EXPECT_EQ(calls, (Calls{"top began 0", "swallower began 0", "swallower ended 0"}));
    EXPECT_TRUE(below->getClaimedTouches().empty());
}

TEST_F(SceneGraphDispatchTest, ListenersRegisteredBeforeTheSceneRunsAreSortedOnceItRuns) {
    Scene* scene = Scene::create();
    Node* a = addNode(scene);
    Node* b = addNode(scene);
    listen(a, "a");
    listen(b, "b");
    // Nodes whose scene is not running do not hear. Once the scene runs, their listeners are
    // sorted like any others.
    sendTouches(Code::BEGAN, {&first});
    EXPECT_TRUE(calls.empty()) << "nodes that are not running do not hear";

    run(scene);
    sendTouches(Code::BEGAN, {&first});
    EXPECT_EQ(calls, (Calls{"b began 0", "a began 0"}));
}

// A claim must not outlive the listener's listening: otherwise the touch's ended call would arrive
// once the node runs again, for a touch record the view has since freed or reused.
TEST_F(SceneGraphDispatchTest, ListenersFollowTheirNodeOutOfAndBackIntoTheScene) {
    run(Scene::create());
    struct Case {
        const char* name;
        std::function<void(Node* root, Node* node)> leave;
        std::function<void(Node* root, Node* node)> comeBack;
    };
    const Case cases[] = {
        {"node paused", [](Node*, Node* node) { node->pause(); },
         [](Node*, Node* node) {
             node->resume();
         }},
        {"subtree paused through the dispatcher",
         [&](Node* root, Node*) { dispatcher->pauseEventListenersForTarget(root, true); },
         [&](Node* root, Node*) {
             dispatcher->resumeEventListenersForTarget(root, true);
         }},
        {"node taken out without cleanup",
         [](Node*, Node* node) {
             // The extra reference keeps the node alive outside the tree. Taking it out without
             // cleanup keeps its listeners registered but not listening, until it is added back
             // and released.
             node->retain();
             node->removeFromParentAndCleanup(false);
         },
         [](Node* root, Node* node) {
             root->addChild(node);
             node->release();
         }},
        {"subtree's listeners removed",
         [&](Node* root, Node*) { dispatcher->removeEventListenersForTarget(root, true); },
         [&](Node*, Node* node) {
             listen(node, "a", true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = freshRoot();
        Node* node = addNode(root);
        EventListenerTouchOneByOne* listener = listen(node, "a", true);
        calls.clear();
        // In each case the touch is claimed and the node leaves, which must drop the claim. The
        // end of touch 0 and the begin of touch 1 while the node is away reach nothing, and
        // neither do the later move and end of the first touch. Only the fresh begin after the
        // return is heard, giving two "a began 0" calls.
        sendTouches(Code::BEGAN, {&first});
        ASSERT_EQ(listener->getClaimedTouches().size(), 1u);

        c.leave(root, node);
        EXPECT_TRUE(listener->getClaimedTouches().empty());
        sendTouches(Code::ENDED, {&first});
        sendTouches(Code::BEGAN, {&second});
        c.comeBack(root, node);
        sendTouches(Code::MOVED, {&first});
        sendTouches(Code::ENDED, {&first});
        sendTouches(Code::BEGAN, {&first});
        EXPECT_EQ(calls, (Calls{"a began 0", "a began 0"}));
        root->removeFromParent();
    }
}

TEST_F(SceneGraphDispatchTest, ListenersOfADestroyedNodeAreGoneAndNeverCalled) {
    run(Scene::create());
    struct Case {
        const char* name;
        bool inTheScene;
        bool destroyedByTheListenerAbove;
    };
    const Case cases[] = {
        {"node removed with cleanup", true, false},
        {"node destroyed by the listener above it during the dispatch", true, true},
        {"node never added", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int nodeDeaths = 0;
        int listenerDeaths = 0;
        Node* root = freshRoot();
        ProbeNode* doomed = ProbeNode::create(&nodeDeaths);
        if (c.inTheScene) {
            root->addChild(doomed);
        }
        listenWithProbe(doomed, "doomed", &listenerDeaths);
        auto* above = EventListenerTouchOneByOne::create();
        above->onTouchBegan = [&](Touch*, Event*) {
            calls.push_back("above");
            // doomed is set to null so the second touch doesn't remove it again.
            if (c.destroyedByTheListenerAbove && doomed != nullptr) {
                doomed->removeFromParent();
                doomed = nullptr;
            }
            return false;
        };
        // The listener above is on a node added later, which is drawn on top and so hears before
        // the doomed node.
        dispatcher->addEventListenerWithSceneGraphPriority(above, addNode(root));
        // Draining the pool leaves the nodes held only by the tree. The removal then destroys the
        // doomed node at once, or, in the case that never added it, the drain itself does.
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (!c.destroyedByTheListenerAbove && c.inTheScene) {
            doomed->removeFromParent();
        }
        // When the listener above removes the node, that happens during the dispatch, so before it
        // the node is still alive.
        EXPECT_EQ(nodeDeaths, c.destroyedByTheListenerAbove ? 0 : 1);

        calls.clear();
        sendTouches(Code::BEGAN, {&first});
        sendTouches(Code::BEGAN, {&second});
        EXPECT_EQ(calls, (Calls{"above", "above"}));
        EXPECT_EQ(nodeDeaths, 1);
        EXPECT_EQ(listenerDeaths, 1) << "the dispatcher let go of the listener";
        root->removeFromParent();
    }
}

TEST_F(SceneGraphDispatchTest, ListenerAndNodeLiveThroughTheCallbackThatRemovesThem) {
    run(Scene::create());
    struct Case {
        const char* name;
        bool removesListener;
    };
    const Case cases[] = {{"removes its node", false}, {"removes its node and its listener", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int nodeDeaths = 0;
        int listenerDeaths = 0;
        Node* root = freshRoot();
        ProbeNode* node = ProbeNode::create(&nodeDeaths);
        node->setTag(7);
        root->addChild(node);
        TouchProbe* listener = listenWithProbe(node, "a", &listenerDeaths);
        // After the drain, removeFromParent drops the node's last reference. The callback checks
        // that node, listener and current target stay valid until the dispatch settles.
        PoolManager::getInstance()->getCurrentPool()->clear();
        listener->onTouchBegan = [&](Touch*, Event* event) {
            node->removeFromParent();
            if (c.removesListener) {
                dispatcher->removeEventListener(listener);
            }
            EXPECT_EQ(nodeDeaths, 0);
            EXPECT_EQ(listenerDeaths, 0);
            EXPECT_EQ(node->getTag(), 7);
            EXPECT_EQ(event->getCurrentTarget(), node);
            return true;
        };
        sendTouches(Code::BEGAN, {&first});
        EXPECT_EQ(nodeDeaths, 1);
        EXPECT_EQ(listenerDeaths, 1);
        root->removeFromParent();
    }
}

// A listener reorders the scene and dispatches a nested touch: the nested dispatch must leave the
// order that the outer one walks alone, and the new order applies from the next dispatch.
TEST_F(SceneGraphDispatchTest, NestedDispatchDoesNotReSortTheOuterWalk) {
    run(Scene::create());
    Node* root = freshRoot();
    Node* a = addNode(root);
    Node* b = addNode(root);
    Node* c = addNode(root);
    listen(a, "a");
    listen(b, "b");
    EventListenerTouchOneByOne* top = listen(c, "c");
    bool nested = false;
    top->onTouchBegan = [&](Touch* touch, Event*) {
        calls.push_back("c began " + std::to_string(touch->getId()));
        if (!nested) {
            nested = true;
            // Raising a during the dispatch and sending a nested touch does not re-sort either
            // walk. Both still go c, b, a, and the new order, with a first, applies only to the
            // next dispatch.
            a->setLocalZOrder(10);
            sendTouches(Code::BEGAN, {&second});
        }
        return false;
    };
    sendTouches(Code::BEGAN, {&first});
    EXPECT_EQ(calls, (Calls{"c began 0", "c began 1", "b began 1", "a began 1", "b began 0", "a began 0"}));

    calls.clear();
    sendTouches(Code::BEGAN, {&first});
    EXPECT_EQ(calls, (Calls{"a began 0", "c began 0", "b began 0"}));
}

TEST_F(SceneGraphDispatchTest, RefusedSceneGraphRegistrations) {
    test::LogCapture capture;
    auto* withoutNode = EventListenerTouchOneByOne::create();
    withoutNode->onTouchBegan = [](Touch*, Event*) {
        return true;
    };
    // A null node is refused with one log line.
    dispatcher->addEventListenerWithSceneGraphPriority(withoutNode, nullptr);
    EXPECT_FALSE(withoutNode->isRegistered());
    EXPECT_EQ(capture.lines().size(), 1u);

    Node* node = Node::create();
    auto* unavailable = EventListenerTouchOneByOne::create();
    // This registration does not take hold, and the listener is left with no associated node.
    dispatcher->addEventListenerWithSceneGraphPriority(unavailable, node);
    EXPECT_FALSE(unavailable->isRegistered());
    EXPECT_EQ(unavailable->getAssociatedNode(), nullptr);
}

} // namespace
} // namespace kovra
