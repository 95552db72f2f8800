// What the game relies on of the engine's timers: the first step only starts a timer's clock, a delay
// of 0 or less fires at the first counted step, the remainder is dropped, a paused target is frozen,
// and a callback may unschedule itself.
#include "engine/core/Scheduler.h"
#include "engine/scene/Scene.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {
namespace {

// Notes the frame (counted from scheduling) at which each callback fires.
class TimerProbe : public Node {
public:
    void tick(float) { fired.push_back(frame); }
    void tickOnceThenStop(float) {
        fired.push_back(frame);
        unschedule(schedule_selector(TimerProbe::tickOnceThenStop));
    }

    int frame = 0;
    std::vector<int> fired;
};

struct TimerCase {
    const char* name;
    bool once;      // scheduleOnce, else schedule with the interval
    float delay;    // scheduleOnce
    float interval; // schedule
    float step;     // every frame's length
    int frames;
    std::vector<int> fired;
};

class TimerContract : public GameTest {
protected:
    TimerProbe* runProbe() {
        TimerProbe* probe = makeNode<TimerProbe>();
        game.runNode(probe);
        return probe;
    }
    void stepFrames(TimerProbe* probe, float step, int frames) {
        for (int i = 0; i < frames; ++i) {
            ++probe->frame;
            game.step(step);
        }
    }
};

TEST_F(TimerContract, Stepping) {
    const TimerCase cases[] = {
        {"a delay of 0 fires at the first counted step", true, 0.0f, 0.0f, 0.125f, 4, {2}},
        {"a negative delay fires at the first counted step", true, -1.0f, 0.0f, 0.125f, 4, {2}},
        {"a delay fires once its time has passed", true, 0.25f, 0.0f, 0.125f, 5, {3}},
        {"an interval fires one interval after scheduling", false, 0.0f, 0.25f, 0.125f, 7, {3, 5, 7}},
        {"a long step fires once and drops the remainder", false, 0.0f, 0.25f, 0.375f, 4, {2, 3, 4}},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimerProbe* probe = runProbe();
        if (c.once) {
            probe->scheduleOnce(schedule_selector(TimerProbe::tick), c.delay);
        } else {
            probe->schedule(schedule_selector(TimerProbe::tick), c.interval);
        }
        stepFrames(probe, c.step, c.frames);
        EXPECT_EQ(probe->fired, c.fired);
    }
}

TEST_F(TimerContract, APausedTargetIsFrozen) {
    TimerProbe* probe = runProbe();
    probe->schedule(schedule_selector(TimerProbe::tick), 0.25f);
    stepFrames(probe, 0.125f, 2);
    probe->pause();
    stepFrames(probe, 0.125f, 4);
    probe->resume();
    stepFrames(probe, 0.125f, 1);
    EXPECT_EQ(probe->fired, std::vector<int>{7});
}

TEST_F(TimerContract, ACallbackMayUnscheduleItselfAndReschedulingOnlyChangesTheInterval) {
    TimerProbe* probe = runProbe();
    probe->schedule(schedule_selector(TimerProbe::tickOnceThenStop), 0.125f);
    stepFrames(probe, 0.125f, 5);
    EXPECT_EQ(probe->fired, std::vector<int>{2});

    probe->fired.clear();
    probe->frame = 0;
    probe->schedule(schedule_selector(TimerProbe::tick), 0.125f);
    stepFrames(probe, 0.125f, 2);
    probe->schedule(schedule_selector(TimerProbe::tick), 0.5f);
    stepFrames(probe, 0.125f, 5);
    EXPECT_EQ(probe->fired, (std::vector<int>{2, 6}));
}

} // namespace
} // namespace kovra::test
