// Actions stepped by hand: the interval time rule, composites, property values at chosen times,
// easing, reversal and copies.
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/StringUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Trace = std::vector<std::string>;

// An interval action that writes "name:start", "name:<t>" for each update and "name:stop".
class ProbeAction : public ActionInterval {
public:
    // The new probe is autoreleased, so the fixture's pool owns it.
    static ProbeAction* create(Trace& trace, const char* name, float duration) {
        return autoreleased(new ProbeAction(trace, name, duration));
    }

    // Both make a fresh probe with the same trace, name and duration; the reverse of a probe is no
    // different from its copy.
    ProbeAction* clone() const override { return create(_trace, _name, _duration); }
    ProbeAction* reverse() const override { return create(_trace, _name, _duration); }
    // The base start runs first, so timing is reset before ":start" is recorded.
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        _trace.push_back(std::string(_name) + ":start");
    }
    // The %.3g format keeps the trace short: 0.5 is written "0.5" and 1 is written "1".
    void update(float t) override { _trace.push_back(StringUtils::format("%s:%.3g", _name, t)); }
    // ":stop" is written before the base stop runs.
    void stop() override {
        _trace.push_back(std::string(_name) + ":stop");
        ActionInterval::stop();
    }

private:
    // Private, so probes are only made through create() and are always autoreleased.
    ProbeAction(Trace& trace, const char* name, float duration) : _trace(trace), _name(name) {
        initWithDuration(duration);
    }

    Trace& _trace;
    // The name pointer is kept, not copied, so it must outlive the probe; the tests pass string
    // literals.
    const char* _name;
};

// A C argument list, as a variadic caller of createWithVariableList would hand it on.
Sequence* sequenceFromArguments(FiniteTimeAction* first, ...) {
    // The argument list is opened and closed here, around the one call that reads it; the callers
    // end it with nullptr.
    va_list args;
    va_start(args, first);
    Sequence* sequence = Sequence::createWithVariableList(first, args);
    va_end(args);
    return sequence;
}

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance();
        // The node is autoreleased and freed when TearDown clears the pool.
        node = Node::create();
    }
    void TearDown() override {
        // The pool is cleared before the director is ended and its last loop runs.
        pool.clear();
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
        EXPECT_FALSE(Director::hasInstance());
    }

    CallFunc* record(const char* name) {
        // The lambda captures the fixture, so the action must not run after the fixture is gone.
        return CallFunc::create([this, name] { trace.emplace_back(name); });
    }
    // Starts the action on the node and steps it once per dt.
    Trace run(Action* action, const std::vector<float>& dts) {
        // Starting each time means an action run again begins from its start.
        action->startWithTarget(node);
        for (float dt : dts) {
            action->step(dt);
        }
        // Returns the whole trace so far, not only this run's part.
        return trace;
    }

    AutoreleasePool pool{"action test"};
    Node* node = nullptr;
    Trace trace;
};

// ---- The interval time rule ----

TEST_F(ActionTest, TheFirstStepUpdatesAtZeroAndDropsItsTime) {
    ProbeAction* action = ProbeAction::create(trace, "a", 1.0f);
    action->startWithTarget(node);
    // Duration 1 with steps of 0.5: the first step updates at 0 and drops its time, the second
    // reaches 0.5, the third reaches 1 and is done.
    const std::vector<bool> doneAfter = {false, false, true};
    for (bool done : doneAfter) {
        action->step(0.5f);
        EXPECT_EQ(action->isDone(), done);
    }
    EXPECT_EQ(trace, (Trace{"a:start", "a:0", "a:0.5", "a:1"}));

    // Started again, it runs from the beginning.
    trace.clear();
    // Starting again resets the elapsed time, so the first step is again at 0.
    run(action, {0.5f, 0.5f});
    EXPECT_EQ(trace, (Trace{"a:start", "a:0", "a:0.5"}));
}

TEST_F(ActionTest, AZeroDurationBecomesEpsilonAndEndsOnTheSecondStep) {
    DelayTime* delay = DelayTime::create(0.0f);
    // A zero duration is stored as FLT_EPSILON.
    EXPECT_EQ(delay->getDuration(), FLT_EPSILON);
    node->setPosition(Vec2(3, 4));
    delay->startWithTarget(node);
    // The first step drops its time, so the delay is not done; the second step of 1/60 passes
    // epsilon.
    delay->step(1.0f / 60);
    EXPECT_FALSE(delay->isDone());
    delay->step(1.0f / 60);
    EXPECT_TRUE(delay->isDone());
    // A delay leaves the node where it was.
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
}

// ---- Composites ----

struct CompositeCase {
    const char* name;
    // Builds the action from the shared trace and a maker of recording calls.
    std::function<Action*(Trace&, std::function<CallFunc*(const char*)>)> make;
    std::vector<float> dts;
    Trace expected;
};

TEST_F(ActionTest, CompositesDriveTheirPartsInOrder) {
    using Record = std::function<CallFunc*(const char*)>;
    const std::vector<CompositeCase> cases = {
        {"a function after a move runs once the move has reached 1 and stopped",
         [](Trace& t, const Record& f) {
             return Sequence::create(ProbeAction::create(t, "a", 1), f("f"), nullptr);
         },
         {0.5f, 0.5f, 0.5f},
         {"a:start", "a:0", "a:0.5", "a:1", "a:stop", "f"}},
        {"a function in front runs in the first step",
         [](Trace& t, const Record& f) {
             return Sequence::create(f("f"), ProbeAction::create(t, "a", 1), nullptr);
         },
         {0.5f, 0.5f},
         {"f", "a:start", "a:0", "a:0.5"}},
        {"a step past the split still ends the first part with update(1)",
         [](Trace& t, const Record&) {
             // Steps 0 then 1.5: the 1.5 passes a's end, so a is finished with update(1) and
             // stopped, and b gets the remaining 0.5.
             return Sequence::create(ProbeAction::create(t, "a", 1), ProbeAction::create(t, "b", 1), nullptr);
         },
         {0.0f, 1.5f},
         {"a:start", "a:0", "a:1", "a:stop", "b:start", "b:0.5"}},
        {"a one-action sequence ends its action with update(1) and stop",
         [](Trace& t, const Record&) { return Sequence::create(ProbeAction::create(t, "a", 1), nullptr); },
         {0.0f, 0.5f, 0.5f},
         {"a:start", "a:0", "a:0.5", "a:1", "a:stop"}},
        {"three actions nest from the left",
         [](Trace& t, const Record&) {
             // Elapsed goes 0, 0.5, 1.5, 3.0: a reaches 0.5, then ends as b reaches 0.5, then b
             // ends as c reaches 1.
             return Sequence::create(ProbeAction::create(t, "a", 1), ProbeAction::create(t, "b", 1),
                                     ProbeAction::create(t, "c", 1), nullptr);
         },
         {0.0f, 0.5f, 1.0f, 1.5f},
         {"a:start", "a:0", "a:0.5", "a:1", "a:stop", "b:start", "b:0.5", "b:1", "b:stop", "c:start", "c:1"}},
        {"a sequence of two instant actions runs both in its first step",
         [](Trace&, const Record& f) { return Sequence::create(f("f"), f("g"), nullptr); },
         {0.5f, 0.5f, 0.5f},
         {"f", "g"}},
        {"the shorter part of a spawn reaches 1 halfway and holds",
         [](Trace& t, const Record&) {
             // The spawn lasts 2 seconds: at elapsed 0.5 a is at 0.25 and b at 0.5; at 1.0 b
             // reaches 1 and stops, then only a is updated, to 0.75 and 1.
             return Spawn::create(ProbeAction::create(t, "a", 2), ProbeAction::create(t, "b", 1), nullptr);
         },
         {0.0f, 0.5f, 0.5f, 0.5f, 0.5f},
         {"a:start", "a:0", "b:start", "b:0", "a:0.25", "b:0.5", "a:0.5", "b:1", "b:stop", "a:0.75", "a:1"}},
        {"repeat forever carries the excess of a round into the next",
         [](Trace& t, const Record&) { return RepeatForever::create(ProbeAction::create(t, "a", 1)); },
         {0.0f, 0.4f, 0.4f, 0.4f},
         {"a:start", "a:0", "a:0.4", "a:0.8", "a:1", "a:start", "a:0", "a:0.2"}},
        {"repeat forever wraps an excess longer than a round",
         [](Trace& t, const Record&) { return RepeatForever::create(ProbeAction::create(t, "a", 1)); },
         {0.0f, 2.5f},
         {"a:start", "a:0", "a:1", "a:start", "a:0", "a:0.5"}},
    };
    for (const CompositeCase& c : cases) {
        // Labels any failure with the case name.
        SCOPED_TRACE(c.name);
        trace.clear();
        // The maker wraps record(), so calls write into the same trace as the probes.
        Action* action = c.make(trace, [this](const char* name) { return record(name); });
        EXPECT_EQ(run(action, c.dts), c.expected);
    }
}

TEST_F(ActionTest, CompositeDurations) {
    const float d1 = 1.0f;
    const float d2 = 0.5f;
    // Parts of 1, 0.5 and 1 seconds add to 2.5.
    EXPECT_FLOAT_EQ(
        Sequence::create(DelayTime::create(d1), DelayTime::create(d2), DelayTime::create(d1), nullptr)
            ->getDuration(),
        2.5f);
    // A spawn lasts as long as its longest part, here 1.
    EXPECT_FLOAT_EQ(Spawn::create(DelayTime::create(d2), DelayTime::create(d1), nullptr)->getDuration(), d1);
    // Two instant actions give a zero total, which becomes FLT_EPSILON like DelayTime(0).
    EXPECT_EQ(Sequence::create(Show::create(), Hide::create(), nullptr)->getDuration(), FLT_EPSILON);
    // RepeatForever reports a zero duration and is never done.
    EXPECT_EQ(RepeatForever::create(DelayTime::create(d1))->getDuration(), 0.0f);
    EXPECT_FALSE(RepeatForever::create(DelayTime::create(d1))->isDone());
}

TEST_F(ActionTest, ACArgumentListFoldsLikeCreate) {
    const auto probe = [this](const char* name) {
        return static_cast<FiniteTimeAction*>(ProbeAction::create(trace, name, 1));
    };
    // Three probes of 1 second fold to 3 seconds; steps 0 then 3 end with c updated at 1.
    Sequence* sequence = sequenceFromArguments(probe("a"), probe("b"), probe("c"), nullptr);
    ASSERT_NE(sequence, nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 3.0f);
    run(sequence, {0.0f, 3.0f});
    EXPECT_EQ(trace.back(), "c:1");
    // A list whose first action is null gives null.
    EXPECT_EQ(sequenceFromArguments(nullptr), nullptr);
}

TEST_F(ActionTest, AnEmptyListGivesNull) {
    // A list with no actions gives null, and so does a null first action even when one follows.
    EXPECT_EQ(Sequence::create(nullptr), nullptr);
    EXPECT_EQ(Spawn::create(nullptr), nullptr);
    EXPECT_EQ(Sequence::create(static_cast<FiniteTimeAction*>(nullptr), Show::create()), nullptr);
}

TEST_F(ActionTest, NullPartsAreRefused) {
    test::LogCapture capture;
    // In a debug build each null part asserts with the message shown.
    EXPECT_DEBUG_DEATH(Sequence::createWithTwoActions(nullptr, Show::create()), "two actions");
    EXPECT_DEBUG_DEATH(Spawn::createWithTwoActions(Show::create(), nullptr), "two actions");
    EXPECT_DEBUG_DEATH(RepeatForever::create(nullptr), "needs an action");
    EXPECT_DEBUG_DEATH(EaseOut::create(nullptr, 2.0f), "needs an action");
}

// ---- Property values at chosen times ----

struct PropertyCase {
    const char* name;
    std::function<void(Node*)> setUp;
    std::function<Action*()> make;
    std::vector<float> dts;
    std::function<float(Node*)> read;
    std::vector<float> expected; // after each step
};

float xOf(Node* node) {
    return node->getPosition().x;
}
float yOf(Node* node) {
    return node->getPosition().y;
}
float opacityOf(Node* node) {
    return node->getOpacity();
}
float visibleOf(Node* node) {
    // Visibility is turned into 1 or 0 so it fits the float readers of the table.
    return node->isVisible() ? 1.0f : 0.0f;
}

TEST_F(ActionTest, PropertyValuesAtChosenTimes) {
    // These return set-up functions that place the node or set its opacity before the action
    // starts.
    const auto at = [](float x, float y) {
        return [x, y](Node* n) {
            n->setPosition(Vec2(x, y));
        };
    };
    const auto opacity = [](uint8_t value) {
        return [value](Node* n) {
            n->setOpacity(value);
        };
    };
    const auto nothing = [](Node*) {
    };
    // The first step is dropped, then quarter steps reach 0.25, 0.5, 0.75 and 1.
    const std::vector<float> quarters = {0.0f, 0.25f, 0.25f, 0.25f, 0.25f};
    // Worked values: FadeTo from 255 to 0 at 0.5 gives 127.5, stored as 127; FadeIn at 0.25 gives
    // 63.75, stored as 63; EaseOut rate 2 at 0.25 updates the move at 0.5, x 50; rate 3 at 0.125
    // also gives 0.5, scale 1 plus half of 2, which is 2.
    const std::vector<PropertyCase> cases = {
        {"MoveTo",
         at(0, 0),
         [] { return MoveTo::create(1, Vec2(100, 0)); },
         quarters,
         xOf,
         {0, 25, 50, 75, 100}},
        {"MoveTo from elsewhere",
         at(20, 40),
         [] { return MoveTo::create(1, Vec2(20, 0)); },
         quarters,
         yOf,
         {40, 30, 20, 10, 0}},
        {"MoveBy",
         at(10, 0),
         [] { return MoveBy::create(1, Vec2(100, 0)); },
         quarters,
         xOf,
         {10, 35, 60, 85, 110}},
        {"ScaleTo X",
         nothing,
         [] { return ScaleTo::create(0.5f, 2); },
         {0, 0.25f, 0.25f},
         [](Node* n) { return n->getScaleX(); },
         {1, 1.5f, 2}},
        {"ScaleTo Y",
         nothing,
         [] { return ScaleTo::create(0.5f, 2); },
         {0, 0.25f},
         [](Node* n) { return n->getScaleY(); },
         {1, 1.5f}},
        {"ScaleTo Z",
         nothing,
         [] { return ScaleTo::create(0.5f, 2); },
         {0, 0.25f},
         [](Node* n) { return n->getScaleZ(); },
         {1, 1.5f}},
        {"FadeTo truncates",
         opacity(255),
         [] { return FadeTo::create(1, 0); },
         {0, 0.5f, 0.5f},
         opacityOf,
         {255, 127, 0}},
        {"FadeIn", opacity(0), [] { return FadeIn::create(1); }, {0, 0.25f, 0.75f}, opacityOf, {0, 63, 255}},
        {"FadeOut from where it is",
         opacity(200),
         [] { return FadeOut::create(1); },
         {0, 0.5f, 0.5f},
         opacityOf,
         {200, 100, 0}},
        {"DelayTime", at(5, 5), [] { return DelayTime::create(1); }, quarters, xOf, {5, 5, 5, 5, 5}},
        {"EaseOut rate 2 updates the move at the square root",
         at(0, 0),
         [] { return EaseOut::create(MoveBy::create(1, Vec2(100, 0)), 2); },
         {0, 0.25f, 0.75f},
         xOf,
         {0, 50, 100}},
        {"EaseOut rate 3 around a scale",
         nothing,
         [] { return EaseOut::create(ScaleTo::create(1, 3), 3); },
         {0, 0.125f},
         [](Node* n) { return n->getScaleX(); },
         {1, 2}},
        {"Show", [](Node* n) { n->setVisible(false); }, [] { return Show::create(); }, {0}, visibleOf, {1}},
        {"Hide", nothing, [] { return Hide::create(); }, {0}, visibleOf, {0}},
    };
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* target = Node::create();
        // Each case gets a fresh node so no state carries over between cases.
        c.setUp(target);
        Action* action = c.make();
        action->startWithTarget(target);
        for (size_t i = 0; i < c.dts.size(); ++i) {
            action->step(c.dts[i]);
            // Read after every step, including the first, dropped one.
            EXPECT_NEAR(c.read(target), c.expected[i], 1e-4f) << "after step " << i;
        }
    }
}

TEST_F(ActionTest, EaseOutCurve) {
    // All six cases fit t raised to 1/rate: 0.25 to the 1/2 is 0.5, 0.125 to the 1/3 is 0.5, and
    // 0.25 to the 2 is 0.0625.
    const struct {
        float time;
        float rate;
        float expected;
    } cases[] = {{0.25f, 2, 0.5f}, {0.125f, 3, 0.5f}, {0, 2, 0},
                 {1, 2, 1},        {0.5f, 1, 0.5f},   {0.25f, 0.5f, 0.0625f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.time << " rate " << c.rate);
        EXPECT_NEAR(tweenfunc::easeOut(c.time, c.rate), c.expected, 1e-6f);
    }
}

TEST_F(ActionTest, InstantAndIntervalActionsMeetAtExactBoundaries) {
    Sequence* sequence = Sequence::create(MoveBy::create(0.5f, Vec2(100, 0)), Hide::create(),
                                          MoveBy::create(0.5f, Vec2(0, 100)), Show::create(), nullptr);
    const struct {
        float x;
        float y;
        bool visible;
    } expected[] = {{0, 0, true}, {50, 0, true}, {100, 0, false}, {100, 50, false}, {100, 100, true}};
    // Each move lasts 0.5 and steps are 0.25: the first is dropped, then x reaches 50, then 100
    // where Hide runs, then y 50, then 100 where Show runs.
    sequence->startWithTarget(node);
    for (const auto& e : expected) {
        sequence->step(0.25f);
        EXPECT_EQ(node->getPosition(), Vec2(e.x, e.y));
        EXPECT_EQ(node->isVisible(), e.visible);
    }
    EXPECT_TRUE(sequence->isDone());
}

TEST_F(ActionTest, MovesAddUp) {
    MoveBy* right = MoveBy::create(1, Vec2(100, 0));
    MoveBy* up = MoveBy::create(1, Vec2(0, 50));
    right->startWithTarget(node);
    // Both moves run on one node and their changes add, ending at (100, 50).
    up->startWithTarget(node);
    for (float dt : {0.0f, 0.5f, 0.5f}) {
        right->step(dt);
        up->step(dt);
    }
    EXPECT_EQ(node->getPosition(), Vec2(100, 50));

    // A move by hand during a move is kept.
    node->setPosition(Vec2(0, 0));
    MoveTo* to = MoveTo::create(1, Vec2(100, 0));
    to->startWithTarget(node);
    to->step(0);
    to->step(0.5f);
    // y is set by hand halfway; the last step still brings x to 100 and keeps y at 30.
    node->setPosition(node->getPosition().x, 30);
    to->step(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 30));
}

TEST_F(ActionTest, BlinkHidesTheFirstHalfOfEachBlinkAndRestoresVisibility) {
    for (bool visibleAtStart : {true, false}) {
        SCOPED_TRACE(visibleAtStart ? "visible at start" : "hidden at start");
        node->setVisible(visibleAtStart);
        Blink* blink = Blink::create(1, 4); // blinks of 0.25 s
        blink->startWithTarget(node);
        std::string pattern;
        for (int i = 0; i < 16; ++i) {
            // Steps of 0.0625 sample each 0.25-second blink at 0, a quarter, a half and three
            // quarters of it; the node is hidden at the first three and shown at the last,
            // whatever its visibility at start.
            blink->step(0.0625f);
            pattern += node->isVisible() ? '+' : '-';
        }
        EXPECT_EQ(pattern, "---+---+---+---+");
        // The seventeenth step reaches 1 second, so the blink is done.
        blink->step(0.0625f);
        EXPECT_TRUE(blink->isDone());
        // Stopping restores the visibility the node had at start.
        blink->stop();
        EXPECT_EQ(node->isVisible(), visibleAtStart);
    }
}

TEST_F(ActionTest, BlinkWithoutBlinksStaysHiddenAndANegativeCountIsRefused) {
    Blink* blink = Blink::create(1, 0);
    blink->startWithTarget(node);
    // With no blinks the node is hidden while the action runs, and stop shows it again.
    blink->step(0);
    blink->step(0.5f);
    EXPECT_FALSE(node->isVisible());
    blink->stop();
    EXPECT_TRUE(node->isVisible());

    test::LogCapture capture;
    // In a debug build a negative count asserts with this message.
    EXPECT_DEBUG_DEATH(Blink::create(1, -3), "count of 0 or more");
}

TEST_F(ActionTest, CallFuncNPassesTheNodeTheSequenceRunsOn) {
    Node* seen = nullptr;
    // Steps 0 then 0.5 end the delay and run the call with the node the sequence was started on.
    run(Sequence::create(DelayTime::create(0.5f), CallFuncN::create([&seen](Node* n) { seen = n; }), nullptr),
        {0.0f, 0.5f});
    EXPECT_EQ(seen, node);
}

// A selector target that counts its calls.
struct Counter : Ref {
    // unused
    void bump() { ++calls; }
    void bumpWith(Node* node) {
        ++calls;
        last = node;
    }
    int calls = 0;
    Node* last = nullptr;
};

TEST_F(ActionTest, CallFuncSelectorsRetainTheirTargetAndSurviveCopies) {
    // Made with new: one reference, plus one for each action holding it, gives 3.
    auto* counter = new Counter();
    CallFunc* call = CallFunc::create(counter, callfunc_selector(Counter::bump));
    CallFuncN* callN = CallFuncN::create(counter, callfuncN_selector(Counter::bumpWith));
    EXPECT_EQ(counter->getReferenceCount(), 3u);
    CallFunc* copy = call->clone();
    CallFunc* reversed = callN->reverse();
    EXPECT_EQ(copy->getSelectorTarget(), counter);
    // Each of the four actions calls once, and the two CallFuncN ones pass the node they run on.
    for (CallFunc* action : {call, copy, static_cast<CallFunc*>(callN), reversed}) {
        run(action, {0});
    }
    EXPECT_EQ(counter->calls, 4);
    EXPECT_EQ(counter->last, node);
    // Drops the test's own reference; the rest belong to the actions in the pool.
    counter->release();
}

// ---- Reversal and copies ----

struct ReverseCase {
    const char* name;
    std::function<Action*()> make;
};

TEST_F(ActionTest, ReversingWhatHasNoReverseGivesNull) {
    const auto scale = [] {
        return ScaleTo::create(1, 2);
    };
    const auto move = [] {
        return MoveBy::create(1, Vec2(1, 0));
    };
    // Each case holds a ScaleTo or FadeTo, which has no reverse, and the null passes up through
    // sequences, spawns, ease and repeat however deep.
    const std::vector<ReverseCase> cases = {
        {"ScaleTo", scale},
        {"FadeTo",
         [] {
             return FadeTo::create(1, 0);
         }},
        {"sequence with a scale second",
         [&] {
             return Sequence::create(move(), scale(), nullptr);
         }},
        {"sequence with a scale first",
         [&] {
             return Sequence::create(scale(), move(), nullptr);
         }},
        {"one-action sequence",
         [&] {
             return Sequence::create(scale(), nullptr);
         }},
        {"spawn",
         [&] {
             return Spawn::create(move(), scale(), nullptr);
         }},
        {"spawn with the scale padded",
         [&] {
             // The move lasts 2 seconds and the scale 1, so the scale is the padded part; the
             // result is still null.
             return Spawn::create(MoveBy::create(2, Vec2()), scale(), nullptr);
         }},
        {"ease",
         [&] {
             return EaseOut::create(scale(), 2);
         }},
        {"repeat",
         [&] {
             return RepeatForever::create(scale());
         }},
        {"nested",
         [&] {
             return RepeatForever::create(Sequence::create(move(), EaseOut::create(scale(), 2), nullptr));
         }},
    };
    for (const ReverseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make()->reverse(), nullptr);
    }
}

TEST_F(ActionTest, ReversesRunBackwards) {
    node->setPosition(Vec2(0, 0));
    FiniteTimeAction* there =
        Sequence::create(MoveBy::create(1, Vec2(10, 0)), MoveBy::create(1, Vec2(0, 20)), nullptr);
    // The sequence ends at (10, 20); its reverse undoes the up-move first, so after 1 second the
    // node is back at (10, 0).
    run(there, {0, 2});
    run(there->reverse(), {0, 1});
    EXPECT_EQ(node->getPosition(), Vec2(10, 0));

    // The reverse eases at rate 1/2 on a move of (0, -100), so at 0.25 the node is at y -6.25.
    run(EaseOut::create(MoveBy::create(1, Vec2(0, 100)), 2)->reverse(), {0, 0.25f});
    EXPECT_NEAR(node->getPosition().y, -0.0625f * 100, 1e-4f); // rate 1/2: 0.25 squared

    node->setVisible(true);
    // The reverse of Show hides.
    run(Show::create()->reverse(), {0});
    EXPECT_FALSE(node->isVisible());
    // The padding comes first in the reverse, so the show comes last.
    Spawn* reversed = Spawn::create(Hide::create(), MoveBy::create(1, Vec2(5, 0)), nullptr)->reverse();
    run(reversed, {0});
    EXPECT_FALSE(node->isVisible());
    reversed->step(1);
    EXPECT_TRUE(node->isVisible());

    // A MoveTo reverses the displacement of its last start; before any start there is none.
    MoveTo* to = MoveTo::create(1, Vec2(50, 0));
    node->setPosition(Vec2(7, 7));
    // This MoveTo was never started, so its reverse has no displacement and the node stays at (7,
    // 7).
    run(to->reverse(), {0, 1});
    EXPECT_EQ(node->getPosition(), Vec2(7, 7));
    node->setPosition(Vec2(20, 0));
    // From (20, 0) to 50 is a displacement of 30; its reverse, started at (0, 0), ends at (-30,
    // 0).
    run(to, {0, 1});
    node->setPosition(Vec2(0, 0));
    run(to->reverse(), {0, 1});
    EXPECT_EQ(node->getPosition(), Vec2(-30, 0));
}

TEST_F(ActionTest, ClonesCarryNoStateOfARun) {
    node->setPosition(Vec2(0, 0));
    MoveTo* to = MoveTo::create(1, Vec2(100, 0));
    run(to, {0, 0.5f});
    // The copy's elapsed time is 0, and it takes its start from the node when started: from 60
    // toward 100, halfway is 80.
    MoveTo* copy = to->clone();
    EXPECT_EQ(copy->getElapsed(), 0.0f);
    node->setPosition(Vec2(60, 0));
    run(copy, {0, 0.5f});
    EXPECT_EQ(node->getPosition(), Vec2(80, 0));

    Sequence* sequence = Sequence::create(record("f"), DelayTime::create(1), record("g"), nullptr);
    // The original sequence never runs, so the trace holds only the copy's two calls.
    run(sequence->clone(), {0, 1});
    EXPECT_EQ(trace, (Trace{"f", "g"}));
    // The copy keeps the ease rate.
    EXPECT_EQ(EaseOut::create(ScaleTo::create(1, 2), 2)->clone()->getRate(), 2.0f);
    EXPECT_NE(RepeatForever::create(Spawn::create(Show::create(), Blink::create(1, 2), nullptr))->clone(),
              nullptr);
}

TEST_F(ActionTest, AReversedFadeReturnsToWhereTheFadeStarted) {
    node->setOpacity(180);
    FadeOut* out = FadeOut::create(1);
    // The fade takes 180 to 0, and its reverse, in two halves, brings it back to 180.
    run(out, {0, 1});
    EXPECT_EQ(node->getOpacity(), 0);
    run(out->reverse(), {0, 0.5f, 0.5f});
    EXPECT_EQ(node->getOpacity(), 180);

    node->setOpacity(40);
    FadeIn* in = FadeIn::create(1);
    // FadeIn takes 40 to 255, and the reverse returns to 40.
    run(in, {0, 1});
    run(in->reverse(), {0, 1});
    EXPECT_EQ(node->getOpacity(), 40);

    // Reversed before the fade ever ran, it goes to the far end of that fade.
    node->setOpacity(40);
    // A FadeOut never run reverses to the far end of that fade, 255.
    run(FadeOut::create(1)->reverse(), {0, 1});
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(ActionTest, AReversedFadeOutlivesTheFadeItCameFrom) {
    node->setOpacity(90);
    FadeTo* back = nullptr;
    {
        AutoreleasePool inner("fade");
        FadeOut* out = FadeOut::create(1);
        run(out, {0, 1});
        back = out->reverse();
        // The extra reference keeps the reverse alive when the inner pool lets go of the original
        // fade.
        back->retain();
    } // the pool drops the only other reference on the original fade
    run(back, {0, 1});
    // The reverse still returns to 90 without the original fade.
    EXPECT_EQ(node->getOpacity(), 90);
    // Balances the retain above.
    back->release();
}

} // namespace
} // namespace kovra
