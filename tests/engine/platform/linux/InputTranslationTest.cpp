// Input rules of the window back end: pixel coordinates, touch hand-overs and life-cycle notices.
#include "engine/platform/linux/InputTranslation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

// Records every hand-over as "phase id@x,y id@x,y".
class RecordingListener : public NativeSurfaceListener {
public:
    // Only the four touch notices write to `calls`; the surface and life-cycle notices below are
    // left empty so they never show up in a recorded hand-over.
    void touchesBegan(int count, const intptr_t ids[], const float xs[], const float ys[]) override {
        record("began", count, ids, xs, ys);
    }
    void touchesMoved(int count, const intptr_t ids[], const float xs[], const float ys[]) override {
        record("moved", count, ids, xs, ys);
    }
    void touchesEnded(int count, const intptr_t ids[], const float xs[], const float ys[]) override {
        record("ended", count, ids, xs, ys);
    }
    void touchesCancelled(int count, const intptr_t ids[], const float xs[], const float ys[]) override {
        record("cancelled", count, ids, xs, ys);
    }
    void surfaceResized(int, int) override {}
    void enteredBackground() override {}
    void enteredForeground() override {}
    void quitRequested() override {}

    std::vector<std::string> calls;

private:
    // Each coordinate is cast to int, so fractions are cut off. Ids print as signed numbers, so
    // the mouse case further down expects its id to come out as -1.
    void record(const char* phase, int count, const intptr_t ids[], const float xs[], const float ys[]) {
        std::string call = phase;
        for (int i = 0; i < count; ++i) {
            call += " " + std::to_string(ids[i]) + "@" + std::to_string(static_cast<int>(xs[i])) + "," +
                    std::to_string(static_cast<int>(ys[i]));
        }
        calls.push_back(call);
    }
};

// fingerToPixels scales 0..1 finger coordinates by the drawable size, e.g. 0.25 × 2272 = 568 and
// 0.75 × 1280 = 960. windowToPixels multiplies window units by the pixels per unit, e.g. 300 × 2 =
// 600.
TEST(InputTranslation, PointsInDrawablePixels) {
    struct Case {
        const char* name;
        Vec2 actual;
        Vec2 expected;
    };
    const Case cases[] = {
        {"finger at the centre", fingerToPixels(0.5f, 0.5f, 1136, 640), Vec2(568, 320)},
        {"finger at the far corner", fingerToPixels(1.0f, 1.0f, 1136, 640), Vec2(1136, 640)},
        {"finger on a doubled drawable", fingerToPixels(0.25f, 0.75f, 2272, 1280), Vec2(568, 960)},
        {"mouse, one pixel per unit", windowToPixels(300, 200, 1.0f), Vec2(300, 200)},
        {"mouse, two pixels per unit", windowToPixels(300, 200, 2.0f), Vec2(600, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.actual.x, c.expected.x);
        EXPECT_FLOAT_EQ(c.actual.y, c.expected.y);
    }
}

// The scale is the drawable width over the window width, e.g. 2272 / 1136 = 2. A 0-by-0 pair must
// give 1 rather than a division by zero.
TEST(InputTranslation, ContentScaleIsDrawableOverWindow) {
    EXPECT_FLOAT_EQ(contentScale(1136, 1136), 1.0f);
    EXPECT_FLOAT_EQ(contentScale(2272, 1136), 2.0f);
    EXPECT_FLOAT_EQ(contentScale(0, 0), 1.0f);
}

// Only the one id kTouchMouseId marks a mouse event made from a touch; ordinary mouse ids such as
// 0 and 1 are not ignored.
TEST(InputTranslation, OnlyMouseEventsMadeFromTouchesAreIgnored) {
    EXPECT_TRUE(isMouseFromTouch(kTouchMouseId));
    EXPECT_FALSE(isMouseFromTouch(0));
    EXPECT_FALSE(isMouseFromTouch(1));
}

TEST(TouchBatch, HandsOverRunsOfOnePhase) {
    struct Touch {
        TouchPhase phase;
        intptr_t id;
    };
    struct Case {
        const char* name;
        std::vector<Touch> touches;
        std::vector<std::string> calls;
    };
    const auto B = TouchPhase::Began;
    const auto M = TouchPhase::Moved;
    const auto E = TouchPhase::Ended;
    // A run of one phase becomes one call. A phase change, a finger that is already in the run, or
    // a tenth touch closes the run, so twelve touches arrive as 10 + 2.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"two fingers down together", {{B, 1}, {B, 2}}, {"began 1@1,2 2@2,4"}},
        {"a phase change starts a new hand-over",
         {{B, 1}, {M, 1}, {E, 1}},
         {"began 1@1,2", "moved 1@1,2", "ended 1@1,2"}},
        {"a finger appears once per hand-over",
         {{M, 1}, {M, 2}, {M, 1}},
         {"moved 1@1,2 2@2,4", "moved 1@1,2"}},
        {"the mouse is one more finger", {{B, kMouseTouchId}, {B, 3}}, {"began -1@-1,-2 3@3,6"}},
        {"ten per hand-over, none lost",
         {{B, 1}, {B, 2}, {B, 3}, {B, 4}, {B, 5}, {B, 6}, {B, 7}, {B, 8}, {B, 9}, {B, 10}, {B, 11}, {B, 12}},
         {"began 1@1,2 2@2,4 3@3,6 4@4,8 5@5,10 6@6,12 7@7,14 8@8,16 9@9,18 10@10,20",
          "began 11@11,22 12@12,24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        TouchBatch batch(listener);
        for (const Touch& touch : c.touches) {
            // Each touch is placed at (id, 2 × id), so the recorded string shows which touch went
            // where.
            const auto at = static_cast<float>(touch.id);
            batch.add(touch.phase, touch.id, Vec2(at, 2 * at));
        }
        // Hands over the run that is still pending after the last add.
        batch.flush();
        EXPECT_EQ(listener.calls, c.calls);
    }
}

TEST(TouchBatch, CancelledTouchesReachTheirOwnCall) {
    RecordingListener listener;
    TouchBatch batch(listener);
    batch.add(TouchPhase::Cancelled, 4, Vec2(7, 8));
    batch.flush();
    // A second flush with nothing pending must add no call, so the cancelled touch is recorded
    // exactly once.
    batch.flush();
    EXPECT_EQ(listener.calls, std::vector<std::string>{"cancelled 4@7,8"});
}

TEST(BackgroundTracker, ReportsEachChangeOnce) {
    struct Step {
        const char* event;
        bool toBackground;
        bool reported;
    };
    // Minimising also takes the focus; restoring gives it back.
    const Step steps[] = {
        {"focus gained at start", false, false},
        {"minimised", true, true},
        {"focus lost", true, false},
        {"restored", false, true},
        {"focus gained", false, false},
        {"focus lost again", true, true},
    };
    BackgroundTracker tracker;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.event);
        // Each enter call returns true only when the state actually changes. "focus lost" right
        // after "minimised" returns false because the tracker is already in the background, and
        // the tracker starts in the foreground.
        const bool reported = step.toBackground ? tracker.enterBackground() : tracker.enterForeground();
        EXPECT_EQ(reported, step.reported);
        EXPECT_EQ(tracker.isInBackground(), step.toBackground);
    }
}

} // namespace
} // namespace kovra
