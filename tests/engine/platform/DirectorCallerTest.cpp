// The frame caller: running state, the interval in seconds and the steady frame schedule.
#include "engine/platform/DirectorCaller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kovra {
namespace {

using Clock = KVDirectorCaller::Clock;
using std::chrono::milliseconds;

Clock::time_point at(int ms) {
    return Clock::time_point(milliseconds(1000000 + ms));
}

class DirectorCallerTest : public ::testing::Test {
protected:
    void SetUp() override { KVDirectorCaller::destroy(); }
    void TearDown() override { KVDirectorCaller::destroy(); }

    static KVDirectorCaller* caller() { return KVDirectorCaller::sharedDirectorCaller(); }
};

TEST_F(DirectorCallerTest, StartsStoppedAtSixtyFramesPerSecond) {
    EXPECT_FALSE(caller()->isRunning());
    EXPECT_DOUBLE_EQ(caller()->getAnimationInterval(), 1.0 / 60.0);
    EXPECT_FALSE(caller()->frameDue(at(0)));
    EXPECT_EQ(caller()->nextFrameTime(), Clock::time_point::max());
}

TEST_F(DirectorCallerTest, StartingMakesTheFirstFrameDueAtOnceAndStoppingEndsIt) {
    caller()->startMainLoop();
    EXPECT_TRUE(caller()->isRunning());
    EXPECT_EQ(caller()->nextFrameTime(), Clock::time_point::min());
    EXPECT_TRUE(caller()->frameDue(at(0)));
    caller()->frameDone(at(0));
    caller()->stopMainLoop();
    EXPECT_FALSE(caller()->isRunning());
    EXPECT_FALSE(caller()->frameDue(at(1000)));
}

TEST_F(DirectorCallerTest, FramesFollowASteadyScheduleAndRestartWhenFarBehind) {
    struct Step {
        int now;     // ms
        bool due;    // frameDue(now)
        int nextDue; // nextFrameTime() after frameDone(now), when the frame was due
    };
    const Step steps[] = {
        {0, true, 10},    // first frame at once
        {5, false, 0},    // early
        {10, true, 20},   // on time
        {23, true, 30},   // a little late: the schedule holds
        {30, true, 40},   // caught up
        {55, true, 65},   // more than one interval late: restart from now
        {64, false, 0},   // early
        {65, true, 75},   // on the new schedule
        {75, true, 85},   // exactly due
        {85, true, 95},   // exactly due
        {105, true, 105}, // exactly one interval late: the schedule holds, so one more is due
        {105, true, 115}, // the catch-up frame
    };
    caller()->setAnimationInterval(0.010);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        EXPECT_EQ(caller()->frameDue(at(step.now)), step.due);
        if (step.due) {
            caller()->frameDone(at(step.now));
            EXPECT_EQ(caller()->nextFrameTime(), at(step.nextDue));
        }
    }
}

TEST_F(DirectorCallerTest, TheIntervalIsKeptInSecondsAndRestartsTheLoop) {
    caller()->setAnimationInterval(0.25);
    EXPECT_TRUE(caller()->isRunning());
    EXPECT_DOUBLE_EQ(caller()->getAnimationInterval(), 0.25);
    caller()->frameDone(at(0));
    EXPECT_EQ(caller()->nextFrameTime(), at(250));

    // A new interval, even in the middle of a schedule, makes the next frame due at once.
    caller()->setAnimationInterval(1.0 / 60.0);
    EXPECT_TRUE(caller()->frameDue(at(1)));
    caller()->frameDone(at(1));
    EXPECT_EQ(caller()->nextFrameTime(), at(1) + std::chrono::nanoseconds(16666666));
}

TEST_F(DirectorCallerTest, AnIntervalOutOfRangeIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // GL tests of this binary leave driver threads
    for (const double seconds : {-0.5, std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        SCOPED_TRACE(seconds);
        EXPECT_DEBUG_DEATH(caller()->setAnimationInterval(seconds), "animation interval");
        EXPECT_DOUBLE_EQ(caller()->getAnimationInterval(), 1.0 / 60.0);
        EXPECT_FALSE(caller()->isRunning());
    }
}

TEST_F(DirectorCallerTest, DoCallerRunsTheFrameFunction) {
    caller()->doCaller(); // none installed yet
    int frames = 0;
    caller()->setFrameFunction([&frames] { ++frames; });
    caller()->doCaller();
    caller()->doCaller();
    EXPECT_EQ(frames, 2);
    caller()->setFrameFunction(nullptr);
}

TEST_F(DirectorCallerTest, DestroyForgetsTheInstance) {
    caller()->setAnimationInterval(0.5);
    KVDirectorCaller::destroy();
    EXPECT_FALSE(caller()->isRunning());
    EXPECT_DOUBLE_EQ(caller()->getAnimationInterval(), 1.0 / 60.0);
}

} // namespace
} // namespace kovra
