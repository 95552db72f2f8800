// GLView: design resolution policies, the touch slot table, and GLViewImpl over a native surface.
#include "engine/platform/GLViewImpl.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventTouch.h"
#include "engine/core/Touch.h"
#include "engine/platform/DirectorCaller.h"
#include "engine/platform/GLFunctions.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kovra {
namespace {

#ifdef NDEBUG
// kAssertionsOn mirrors NDEBUG. That flag also decides whether EXPECT_DEBUG_DEATH runs its
// statement in a child process that must die, or runs it in place. The empty-slot test uses
// kAssertionsOn to skip the checks that only an in-place run can make.
constexpr bool kAssertionsOn = false;
#else
constexpr bool kAssertionsOn = true;
#endif

// The base behaviour alone, with no surface under it.
class BareView : public GLView {
public:
    // These overrides do nothing, so design resolution, touch handling and content scale all run
    // as GLView implements them. isOpenGLReady is false because no surface backs this view.
    void end() override {}
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// Dispatch is one record per glViewDispatchTouchEvent call. Its three vectors are parallel, with
// one entry per touch in the event's order. The ids are the touch ids, which the touch tests
// compare against slot numbers.
struct Dispatch {
    EventTouch::EventCode code;
    std::vector<int> ids;
    std::vector<Vec2> locations;           // in view coordinates
    std::vector<uint32_t> referenceCounts; // during the dispatch
};

// Stands in for the director: records what the view tells it.
class RecordingDelegate : public GLViewDelegate {
public:
    // The destructor balances each retain made during BEGAN dispatches while keepBeganTouches is
    // set. In the fixture the recorder is declared after the view, so it is destroyed first.
    ~RecordingDelegate() override {
        for (Touch* touch : kept) {
            touch->release();
        }
    }

    // The size is read back from the view at notification time. That is how the tests prove the
    // new design size is already stored when the delegate hears of it.
    void glViewDidChangeDesignResolution(GLView* view) override {
        designSizes.push_back(view->getDesignResolutionSize());
    }

    void glViewDispatchTouchEvent(EventTouch* event) override {
        // Each reference count is read before the retain below. For a touch's first BEGAN dispatch
        // it counts only the table and the dispatching call; on later events for a kept touch it
        // also includes the recorder's reference.
        Dispatch dispatch{event->getEventCode(), {}, {}, {}};
        for (Touch* touch : event->getTouches()) {
            dispatch.ids.push_back(touch->getId());
            dispatch.locations.push_back(touch->getLocationInView());
            dispatch.referenceCounts.push_back(touch->getReferenceCount());
            if (keepBeganTouches && event->getEventCode() == EventTouch::EventCode::BEGAN) {
                touch->retain();
                kept.push_back(touch);
            }
        }
        // The line reads "dispatched N:" followed by the ids. Written to stderr, it becomes part
        // of a death-test child's output, which the regex matches to prove the dispatch happened
        // before the assertion fired.
        if (echo) {
            std::string line = "dispatched " + std::to_string(dispatch.ids.size()) + ":";
            for (int id : dispatch.ids) {
                line += " " + std::to_string(id);
            }
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        dispatches.push_back(dispatch);
    }

    // designSizes gets one entry per design-resolution notification, holding the size the view
    // reported at that moment.
    std::vector<Size> designSizes;
    std::vector<Dispatch> dispatches;
    bool keepBeganTouches = false; // retain every began touch, released when the recorder goes
    std::vector<Touch*> kept;
    bool echo = false; // also print each dispatch to stderr, for death tests
};

// ---- Design resolution ----

TEST(GLViewDesignResolution, Policies) {
    // Scales and viewport are in frame pixels, while the visible rect and design size are in
    // design units; each case uses a 1136x640 frame with a 480x320 design.
    struct Case {
        const char* name;
        ResolutionPolicy policy;
        float scaleX;
        float scaleY;
        Rect viewPort;
        Size visibleSize;
        Vec2 visibleOrigin;
        Size designSize;
    };
    // wide is 1136/480 ≈ 2.3667, the horizontal scale of the frame over the design; the vertical
    // scale is 640/320 = 2.
    const float wide = 1136.0f / 480.0f;
    // Show all takes the smaller scale, 2, giving a 960x640 viewport centred at ((1136-960)/2, 0)
    // = (88, 0). No border takes the larger scale, 2.3667, giving a viewport 320*2.3667 = 757.33
    // tall at (640-757.33)/2 = -58.67. Its visible height is 640/2.3667 = 270.42, at origin
    // (320-270.42)/2 = 24.79. Fixed height keeps scale 2 and widens the design to 1136/2 = 568.
    // Fixed width keeps 2.3667 and its design height comes out as 271 rather than 270.42, so the
    // viewport is 271*2.3667 = 641.37 tall at -0.68.
    const Case cases[] = {
        {"show all", ResolutionPolicy::SHOW_ALL, 2, 2, {88, 0, 960, 640}, {480, 320}, {0, 0}, {480, 320}},
        {"no border",
         ResolutionPolicy::NO_BORDER,
         wide,
         wide,
         {0, -58.6667f, 1136, 757.3333f},
         {480, 270.4225f},
         {0, 24.7887f},
         {480, 320}},
        {"fixed height",
         ResolutionPolicy::FIXED_HEIGHT,
         2,
         2,
         {0, 0, 1136, 640},
         {568, 320},
         {0, 0},
         {568, 320}},
        {"exact fit",
         ResolutionPolicy::EXACT_FIT,
         wide,
         2,
         {0, 0, 1136, 640},
         {480, 320},
         {0, 0},
         {480, 320}},
        {"fixed width",
         ResolutionPolicy::FIXED_WIDTH,
         wide,
         wide,
         {0, -0.6833f, 1136, 641.3667f},
         {480, 271},
         {0, 0},
         {480, 271}},
        {"none set", ResolutionPolicy::UNKNOWN, wide, 2, {0, 0, 1136, 640}, {480, 320}, {0, 0}, {480, 320}},
    };
    // Exact fit and no policy both stretch the design over the whole frame with unequal scales.
    // Table values such as 757.3333 are rounded, hence the tolerance.
    constexpr float kTolerance = 1e-3f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareView view;
        RecordingDelegate recorder;
        view.setDelegate(&recorder);
        // The frame is set before the design so the policy has a positive frame to compute
        // against. The delegate is attached first so that the single notification is recorded.
        view.setFrameSize(1136, 640);
        view.setDesignResolutionSize(480, 320, c.policy);

        EXPECT_EQ(view.getResolutionPolicy(), c.policy);
        EXPECT_NEAR(view.getScaleX(), c.scaleX, kTolerance);
        EXPECT_NEAR(view.getScaleY(), c.scaleY, kTolerance);
        const Rect& viewPort = view.getViewPortRect();
        EXPECT_NEAR(viewPort.origin.x, c.viewPort.origin.x, kTolerance);
        EXPECT_NEAR(viewPort.origin.y, c.viewPort.origin.y, kTolerance);
        EXPECT_NEAR(viewPort.size.width, c.viewPort.size.width, kTolerance);
        EXPECT_NEAR(viewPort.size.height, c.viewPort.size.height, kTolerance);
        const Rect visible = view.getVisibleRect();
        EXPECT_NEAR(visible.size.width, c.visibleSize.width, kTolerance);
        EXPECT_NEAR(visible.size.height, c.visibleSize.height, kTolerance);
        EXPECT_NEAR(visible.origin.x, c.visibleOrigin.x, kTolerance);
        EXPECT_NEAR(visible.origin.y, c.visibleOrigin.y, kTolerance);
        EXPECT_EQ(view.getDesignResolutionSize(), c.designSize);
        EXPECT_EQ(view.getFrameSize(), Size(1136, 640));
        // Told once, with the new design size already in place.
        EXPECT_EQ(recorder.designSizes, std::vector<Size>{c.designSize});
    }
}

TEST(GLViewDesignResolution, NotAppliedWithoutPositiveSizes) {
    struct Case {
        const char* name;
        Size frame;
        Size design;
        Size storedDesign;
        ResolutionPolicy storedPolicy;
    };
    // Zero sizes are rejected outright: the design stays at the frame size the view took with its
    // frame, and the policy stays UNKNOWN. A missing frame or a negative design is stored along
    // with its policy, but no scale or viewport is computed, so the scales stay 1 and the viewport
    // stays zero.
    const Case cases[] = {
        {"zero design width", {1136, 640}, {0, 320}, {1136, 640}, ResolutionPolicy::UNKNOWN},
        {"zero design height", {1136, 640}, {480, 0}, {1136, 640}, ResolutionPolicy::UNKNOWN},
        // Stored, but scales and viewport wait for a frame.
        {"no frame yet", {0, 0}, {480, 320}, {480, 320}, ResolutionPolicy::SHOW_ALL},
        {"negative design", {1136, 640}, {-480, 320}, {-480, 320}, ResolutionPolicy::SHOW_ALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareView view;
        RecordingDelegate recorder;
        view.setDelegate(&recorder);
        view.setFrameSize(c.frame.width, c.frame.height);
        view.setDesignResolutionSize(c.design.width, c.design.height, ResolutionPolicy::SHOW_ALL);

        EXPECT_EQ(view.getDesignResolutionSize(), c.storedDesign);
        EXPECT_EQ(view.getResolutionPolicy(), c.storedPolicy);
        EXPECT_EQ(view.getScaleX(), 1.0f);
        EXPECT_EQ(view.getScaleY(), 1.0f);
        EXPECT_EQ(view.getViewPortRect(), Rect::ZERO);
        // No case notifies the delegate, including the two whose design is stored.
        EXPECT_TRUE(recorder.designSizes.empty());
    }
}

// A resized surface keeps a chosen design resolution; without one the design size follows the frame.
TEST(GLViewDesignResolution, FrameSizeChanges) {
    struct Case {
        const char* name;
        bool designChosen;
        Size resized;
        Size design;
        float scale;
    };
    // Without a chosen design, the design tracks the frame at scale 1. With show all, a 960x640
    // frame over 480x320 gives min(2, 2) = 2.
    const Case cases[] = {
        {"no design resolution chosen", false, {800, 600}, {800, 600}, 1.0f},
        {"show all keeps its design", true, {960, 640}, {480, 320}, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareView view;
        RecordingDelegate recorder;
        view.setFrameSize(1136, 640);
        if (c.designChosen) {
            view.setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
        }
        // The delegate is attached only after setup, so the notification from
        // setDesignResolutionSize is not counted. The one recorded entry comes from
        // frameSizeDidChange.
        view.setDelegate(&recorder);
        view.frameSizeDidChange(c.resized.width, c.resized.height);

        EXPECT_EQ(view.getFrameSize(), c.resized);
        EXPECT_EQ(view.getDesignResolutionSize(), c.design);
        EXPECT_EQ(view.getScaleX(), c.scale);
        ASSERT_EQ(recorder.designSizes.size(), 1u);
        EXPECT_EQ(recorder.designSizes[0], c.design);
    }
}

// Viewport and scissor go to GL in pixels, truncated, and the scissor box reads back in design units.
TEST(GLViewDesignResolution, ViewportAndScissorInPoints) {
    struct Case {
        const char* name;
        ResolutionPolicy policy;
        Rect points;
        GLint pixels[4];
    };
    const Case cases[] = {
        // Scale 2, viewport at (88, 0).
        {"show all", ResolutionPolicy::SHOW_ALL, {10, 20, 100, 50}, {108, 40, 200, 100}},
        // Scales 2.3667 and 2: 0.71, 2.5, 2.96 and 2.5 pixels.
        {"exact fit", ResolutionPolicy::EXACT_FIT, {0.3f, 1.25f, 1.25f, 1.25f}, {0, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareView view;
        view.setFrameSize(1136, 640);
        view.setDesignResolutionSize(480, 320, c.policy);
        const Rect& p = c.points;

        // The viewport is applied to the current headless GL context and read back with
        // glGetIntegerv, so the check sees the pixel values GL actually received.
        view.setViewPortInPoints(p.origin.x, p.origin.y, p.size.width, p.size.height);
        GLint viewport[4] = {};
        KV_GL(GetIntegerv(GL_VIEWPORT, viewport));
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>(c.pixels, c.pixels + 4));

        // The same rect given as a scissor must yield identical pixels, so both calls convert
        // points through the same scale, offset and truncation.
        view.setScissorInPoints(p.origin.x, p.origin.y, p.size.width, p.size.height);
        GLint scissor[4] = {};
        KV_GL(GetIntegerv(GL_SCISSOR_BOX, scissor));
        EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), std::vector<GLint>(c.pixels, c.pixels + 4));
    }
    // getScissorRect converts the GL scissor box back through the show-all scale and offset:
    // ((108-88)/2, 40/2, 200/2, 100/2) = (10, 20, 100, 50).
    BareView view;
    view.setFrameSize(1136, 640);
    view.setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
    view.setScissorInPoints(10, 20, 100, 50);
    EXPECT_EQ(view.getScissorRect(), Rect(10, 20, 100, 50));

    // Toggling GL_SCISSOR_TEST directly changes the answer, so isScissorEnabled reflects the GL
    // state rather than anything stored on the view.
    EXPECT_FALSE(view.isScissorEnabled());
    KV_GL(Enable(GL_SCISSOR_TEST));
    EXPECT_TRUE(view.isScissorEnabled());
    // This puts back a disabled scissor test and a full-surface viewport and scissor, so GL state
    // set here does not carry into later tests on the same context.
    KV_GL(Disable(GL_SCISSOR_TEST));
    KV_GL(Viewport(0, 0, test::kHeadlessGLWidth, test::kHeadlessGLHeight));
    KV_GL(Scissor(0, 0, test::kHeadlessGLWidth, test::kHeadlessGLHeight));
}

// ---- Touches ----

enum class Phase { Begin, Move, End, Cancel };

struct Finger {
    intptr_t id;
    float x = 0.0f;
    float y = 0.0f;
};

// Cancel breaks out to the return after the switch. That return also covers any value outside the
// four enumerators, so every path yields a code.
EventTouch::EventCode codeOf(Phase phase) {
    switch (phase) {
    case Phase::Begin:
        return EventTouch::EventCode::BEGAN;
    case Phase::Move:
        return EventTouch::EventCode::MOVED;
    case Phase::End:
        return EventTouch::EventCode::ENDED;
    case Phase::Cancel:
        break;
    }
    return EventTouch::EventCode::CANCELLED;
}

// fingers returns one finger per id from first to last inclusive, each at (0, 0); fingers(1, 15)
// gives fifteen.
std::vector<Finger> fingers(intptr_t first, intptr_t last) {
    std::vector<Finger> result;
    for (intptr_t id = first; id <= last; ++id) {
        result.push_back({id});
    }
    return result;
}

// slotRange is inclusive at both ends, so slotRange(0, 14) lists fifteen slots.
std::vector<int> slotRange(int first, int last) {
    std::vector<int> result;
    for (int slot = first; slot <= last; ++slot) {
        result.push_back(slot);
    }
    return result;
}

class GLViewTouches : public ::testing::Test {
protected:
    // The slot table is reached through static GLView calls and is shared by every view. Resetting
    // it in both SetUp and TearDown keeps one test's live touches from holding slots in the next.
    // With a 1136x640 frame and no design, the scale is 1 and points pass through unchanged.
    void SetUp() override {
        GLView::resetTouchSlots();
        view.setFrameSize(1136, 640);
        view.setDelegate(&recorder);
    }
    void TearDown() override { GLView::resetTouchSlots(); }

    // send splits the fingers into the parallel id and coordinate arrays that the handle calls
    // take, with count as their length. Each switch arm returns, so exactly one handler runs.
    void send(Phase phase, const std::vector<Finger>& touches) {
        std::vector<intptr_t> ids;
        std::vector<float> xs;
        std::vector<float> ys;
        for (const Finger& finger : touches) {
            ids.push_back(finger.id);
            xs.push_back(finger.x);
            ys.push_back(finger.y);
        }
        const int count = static_cast<int>(touches.size());
        switch (phase) {
        case Phase::Begin:
            return view.handleTouchesBegin(count, ids.data(), xs.data(), ys.data());
        case Phase::Move:
            return view.handleTouchesMove(count, ids.data(), xs.data(), ys.data());
        case Phase::End:
            return view.handleTouchesEnd(count, ids.data(), xs.data(), ys.data());
        case Phase::Cancel:
            return view.handleTouchesCancel(count, ids.data(), xs.data(), ys.data());
        }
    }

    BareView view;
    RecordingDelegate recorder;
};

// Each step is one platform call; the slots are the ids of the dispatched touches, none when the
// call must dispatch nothing.
TEST_F(GLViewTouches, SlotSequences) {
    struct Step {
        Phase phase;
        std::vector<Finger> fingers;
        std::vector<int> slots;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the first case, 10, 20 and 30 take slots 0, 1 and 2. Ending 20 frees slot 1, so 40 takes
    // 1 ahead of the unused 3, and the move reports each finger's own slot in call order: 0, 2, 1.
    // The last two cases show that at most fifteen touches are tracked. Id 16 stays dropped even
    // after a slot frees, while the new id 17 takes the freed slot 0.
    const Case cases[] = {
        {"the lowest free slot is taken",
         {{Phase::Begin, {{10}, {20}, {30}}, {0, 1, 2}},
          {Phase::End, {{20}}, {1}},
          {Phase::Begin, {{40}}, {1}},
          {Phase::Move, {{10}, {30}, {40}}, {0, 2, 1}}}},
        {"a repeated begin of an active id is ignored",
         {{Phase::Begin, {{10}}, {0}}, {Phase::Begin, {{10}}, {}}, {Phase::Begin, {{10}, {20}}, {1}}}},
        {"an end with an unknown id ends the known one",
         {{Phase::Begin, {{10}, {20}}, {0, 1}},
          {Phase::End, {{20}, {99}}, {1}},
          {Phase::Begin, {{50}}, {1}}}},
        {"unknown ids dispatch nothing",
         {{Phase::Move, {{99}}, {}}, {Phase::End, {{99}}, {}}, {Phase::Cancel, {{99}}, {}}}},
        {"a cancel frees the slot",
         {{Phase::Begin, {{10}, {20}}, {0, 1}}, {Phase::Cancel, {{10}}, {0}}, {Phase::Begin, {{30}}, {0}}}},
        {"an ended id is unknown afterwards",
         {{Phase::Begin, {{10}}, {0}},
          {Phase::End, {{10}}, {0}},
          {Phase::Move, {{10}}, {}},
          {Phase::End, {{10}}, {}}}},
        {"a sixteenth finger is ignored for its whole life",
         {{Phase::Begin, fingers(1, 15), slotRange(0, 14)},
          {Phase::Begin, {{16}}, {}},
          {Phase::Move, {{16}}, {}},
          {Phase::End, {{1}}, {0}},
          {Phase::Move, {{16}}, {}},
          {Phase::End, {{16}}, {}},
          {Phase::Begin, {{17}}, {0}}}},
        {"sixteen fingers in one call", {{Phase::Begin, fingers(1, 16), slotRange(0, 14)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, because the fixture's reset runs once per test,
        // not once per case.
        GLView::resetTouchSlots();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& step = c.steps[i];
            // Clearing before each step means the checks see only what that one platform call
            // dispatched.
            recorder.dispatches.clear();
            send(step.phase, step.fingers);
            // An empty slot list means the call must dispatch nothing at all, not an event with
            // zero touches.
            if (step.slots.empty()) {
                EXPECT_TRUE(recorder.dispatches.empty());
                continue;
            }
            ASSERT_EQ(recorder.dispatches.size(), 1u);
            EXPECT_EQ(recorder.dispatches[0].code, codeOf(step.phase));
            EXPECT_EQ(recorder.dispatches[0].ids, step.slots);
        }
    }
}

TEST_F(GLViewTouches, PointsAreConvertedToDesignUnits) {
    view.setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL); // viewport at (88, 0), scale 2
    // A location is (point minus viewport origin) divided by the scale, with no vertical flip. So
    // (300-88)/2 = 106 and 200/2 = 100, while (88, 640) and (1048, 0) map to the design corners
    // (0, 320) and (480, 0).
    send(Phase::Begin, {{7, 300, 200}});
    send(Phase::Move, {{7, 88, 640}});
    send(Phase::End, {{7, 1048, 0}});

    ASSERT_EQ(recorder.dispatches.size(), 3u);
    EXPECT_EQ(recorder.dispatches[0].locations, std::vector<Vec2>{Vec2(106, 100)});
    EXPECT_EQ(recorder.dispatches[1].locations, std::vector<Vec2>{Vec2(0, 320)});
    EXPECT_EQ(recorder.dispatches[2].locations, std::vector<Vec2>{Vec2(480, 0)});
}

TEST_F(GLViewTouches, WithoutDelegateTouchesAreStillTracked) {
    // With no delegate, 10 and 20 still take slots 0 and 1, and ending 10 frees slot 0. Once the
    // recorder is back, 30 takes 0 and 40 skips the still-held 1 for 2.
    view.setDelegate(nullptr);
    send(Phase::Begin, {{10}, {20}});
    send(Phase::End, {{10}});
    view.setDelegate(&recorder);
    send(Phase::Begin, {{30}, {40}});

    ASSERT_EQ(recorder.dispatches.size(), 1u);
    EXPECT_EQ(recorder.dispatches[0].ids, (std::vector<int>{0, 2}));
}

// The slot table holds a touch's one reference; every call holds one more while it dispatches.
// Ended and cancelled touches lose the slot's reference after their dispatch, exactly once.
TEST_F(GLViewTouches, EndedTouchesAreReleasedOnceAfterTheDispatch) {
    // The recorder retains each began touch, so the test can still read the counts after the table
    // has let go.
    recorder.keepBeganTouches = true;
    send(Phase::Begin, {{10}, {20}});
    ASSERT_EQ(recorder.kept.size(), 2u);
    for (Touch* touch : recorder.kept) {
        EXPECT_EQ(touch->getReferenceCount(), 2u); // the slot's and the recorder's
    }
    send(Phase::Move, {{10}});
    send(Phase::End, {{10}});
    send(Phase::Cancel, {{20}});

    ASSERT_EQ(recorder.dispatches.size(), 4u);
    EXPECT_EQ(recorder.dispatches[0].referenceCounts, (std::vector<uint32_t>{2, 2})); // slot, call
    EXPECT_EQ(recorder.dispatches[1].referenceCounts, std::vector<uint32_t>{3});      // slot, recorder, call
    EXPECT_EQ(recorder.dispatches[2].referenceCounts, std::vector<uint32_t>{2});      // recorder, call
    EXPECT_EQ(recorder.dispatches[3].referenceCounts, std::vector<uint32_t>{2});
    for (Touch* touch : recorder.kept) {
        EXPECT_EQ(touch->getReferenceCount(), 1u); // only the recorder's is left
    }
}

// A mapped identifier whose slot is empty never happens by itself; when it does, that entry is
// skipped and forgotten while the call's other touches are still dispatched and released. Debug
// builds assert after the dispatch.
TEST_F(GLViewTouches, AnEmptySlotSkipsOnlyItsEntry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the GL environment runs driver threads
    // Each phase runs against a fresh table with fingers 10, 20 and 30 in slots 0 to 2. Slot 1,
    // which holds finger 20, is then emptied while 20 stays mapped to it.
    for (const Phase phase : {Phase::Move, Phase::End, Phase::Cancel}) {
        SCOPED_TRACE(static_cast<int>(phase));
        GLView::resetTouchSlots();
        send(Phase::Begin, {{10}, {20}, {30}});
        GLView::breakTouchSlotForTesting(1);
        recorder.dispatches.clear();

        // With echo on, the child process prints its dispatch before asserting. The regex needs
        // "dispatched 2: 0 2" ahead of the assertion message, showing slots 0 and 2 went out
        // first.
        recorder.echo = true;
        EXPECT_DEBUG_DEATH(send(phase, {{10}, {20}, {30}}), "dispatched 2: 0 2.*mapped to an empty slot");
        recorder.echo = false;
        // In debug builds the statement ran in a child process, so this process's recorder and
        // table saw none of it, and the remaining checks cannot apply.
        if (kAssertionsOn) {
            continue;
        }
        ASSERT_EQ(recorder.dispatches.size(), 1u);
        EXPECT_EQ(recorder.dispatches[0].code, codeOf(phase));
        EXPECT_EQ(recorder.dispatches[0].ids, (std::vector<int>{0, 2}));
        // The broken identifier is gone and its slot is free again.
        recorder.dispatches.clear();
        // Ending all three dispatches only slots 0 and 2, since 20 is forgotten. Then 40, 50 and
        // 60 take slots 0, 1 and 2, which requires slot 1 to be free again.
        send(Phase::End, {{10}, {20}, {30}});
        send(Phase::Begin, {{40}, {50}, {60}});
        ASSERT_FALSE(recorder.dispatches.empty());
        EXPECT_EQ(recorder.dispatches.back().ids, (std::vector<int>{0, 1, 2}));
    }
}

// ---- GLViewImpl ----

struct SurfaceProbe {
    int swaps = 0;
    bool destroyed = false;
    bool textInput = false;
};

// The stub reports a fixed size and scale, and writes swaps, destruction and text-input state into
// a probe the test owns. The probe must therefore outlive the surface.
class StubSurface : public NativeSurface {
public:
    StubSurface(int width, int height, float scale, SurfaceProbe* probe)
        : _width(width), _height(height), _scale(scale), _probe(probe) {}
    ~StubSurface() override { _probe->destroyed = true; }

    bool isHeadless() const override { return true; }
    int getWidth() const override { return _width; }
    int getHeight() const override { return _height; }
    float getContentScaleFactor() const override { return _scale; }
    bool makeCurrent() override { return true; }
    bool swapBuffers() override {
        ++_probe->swaps;
        return true;
    }
    void pumpEvents(NativeSurfaceListener&) override {}
    void setTextInputActive(bool active) override { _probe->textInput = active; }

private:
    int _width;
    int _height;
    float _scale;
    SurfaceProbe* _probe;
};

// Clearing the current autorelease pool releases the views these tests create, since the factories
// hand them back autoreleased.
AutoreleasePool* currentPool() {
    return PoolManager::getInstance()->getCurrentPool();
}

TEST(GLViewImpl, WrapsItsSurface) {
    SurfaceProbe probe;
    auto surface = std::make_unique<StubSurface>(1136, 640, 1.0f, &probe);
    NativeSurface* raw = surface.get();
    GLViewImpl* view = GLViewImpl::createWithSurface(std::move(surface));
    ASSERT_NE(view, nullptr);
    // The retain keeps the view alive across the pool clear. The count of 1 afterwards shows the
    // creation reference belonged to the pool.
    view->retain();
    currentPool()->clear();
    EXPECT_EQ(view->getReferenceCount(), 1u); // it was autoreleased

    // The view hands back the very object it was given, so it holds the surface rather than a
    // copy.
    EXPECT_EQ(view->getSurface(), raw);
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_EQ(view->getFrameSize(), Size(1136, 640));
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1136, 640));
    EXPECT_EQ(view->getScaleX(), 1.0f);
    EXPECT_EQ(view->getScaleY(), 1.0f);
    view->swapBuffers();
    EXPECT_EQ(probe.swaps, 1);

    // The shared caller is started here so the test can observe, after end(), that
    // sharedDirectorCaller yields a caller that is not running. destroy() then removes that
    // caller.
    KVDirectorCaller::sharedDirectorCaller()->startMainLoop();
    view->end();
    EXPECT_TRUE(probe.destroyed);
    EXPECT_FALSE(KVDirectorCaller::sharedDirectorCaller()->isRunning()); // a new caller
    KVDirectorCaller::destroy();
    // After end() the surface is destroyed and detached: isOpenGLReady turns false, and
    // swapBuffers no longer reaches a surface, so the swap count stays 1.
    EXPECT_FALSE(view->isOpenGLReady());
    EXPECT_EQ(view->getSurface(), nullptr);
    view->swapBuffers();
    EXPECT_EQ(probe.swaps, 1);
    view->release();
}

TEST(GLViewImpl, RefusesNoSurface) {
    test::LogCapture capture;
    // A null surface yields no view and exactly one log line, caught by LogCapture.
    EXPECT_EQ(GLViewImpl::createWithSurface(nullptr), nullptr);
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST(GLViewImpl, ContentScale) {
    struct Case {
        float surfaceScale;
        bool retina;
    };
    // Only a surface scale of exactly 2 counts as retina; 1 and 3 do not. Setting the surface's
    // own factor succeeds and sets both view scales to it.
    const Case cases[] = {{1.0f, false}, {2.0f, true}, {3.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surfaceScale);
        SurfaceProbe probe;
        GLViewImpl* view =
            GLViewImpl::createWithSurface(std::make_unique<StubSurface>(100, 50, c.surfaceScale, &probe));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getContentScaleFactor(), c.surfaceScale);
        EXPECT_EQ(view->isRetinaDisplay(), c.retina);
        EXPECT_TRUE(view->setContentScaleFactor(c.surfaceScale));
        EXPECT_EQ(view->getScaleX(), c.surfaceScale);
        EXPECT_EQ(view->getScaleY(), c.surfaceScale);
        currentPool()->clear(); // the view, and its surface, go before the probe
    }

    // On the bare view, setContentScaleFactor is refused and the scale stays 1.
    BareView bare;
    EXPECT_FALSE(bare.setContentScaleFactor(2.0f));
    EXPECT_EQ(bare.getScaleX(), 1.0f);
}

// What the installed factory's surfaces report to.
SurfaceProbe factoryProbe;

// Full-screen requests, and any request whose width is zero or negative, get a 1136x640 surface.
// Otherwise the requested width and height are used, so create gives 1136x640 and createWithRect
// gives 320x200.
std::unique_ptr<NativeSurface> makeStubSurface(const NativeSurfaceOptions& options) {
    const bool screenSized = options.fullScreen || options.width <= 0;
    return std::make_unique<StubSurface>(screenSized ? 1136 : options.width,
                                         screenSized ? 640 : options.height, 1.0f, &factoryProbe);
}

// A view made any way takes a touch, with the keyboard down and up, and a keyboard request; the keyboard
// moves it from its own frame.
TEST(GLViewImpl, EveryWayOfMakingAViewTakesTouchesAndTheKeyboard) {
    struct Way {
        const char* name;
        GLViewImpl* (*make)();
        Size frame;
    };
    const Way ways[] = {
        {"createWithSurface",
         [] {
             return GLViewImpl::createWithSurface(
                 std::make_unique<StubSurface>(480, 320, 1.0f, &factoryProbe));
         },
         Size(480, 320)},
        {"create", [] { return GLViewImpl::create("full screen"); }, Size(1136, 640)},
        {"createWithRect", [] { return GLViewImpl::createWithRect("window", Rect(0, 0, 320, 200)); },
         Size(320, 200)},
    };
    // The factory is installed before any view is made, because create and createWithRect build
    // their surfaces through it. It is removed again after the loop.
    GLViewImpl::setNativeSurfaceFactory(&makeStubSurface);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        GLView::resetTouchSlots();
        // The probe is reset for each way, so the text-input checks see only the current view's
        // surface.
        factoryProbe = {};
        GLViewImpl* view = way.make();
        ASSERT_NE(view, nullptr);
        // For each way, the text input client's view frame equals the surface size: 480x320,
        // 1136x640 or 320x200.
        ASSERT_NE(view->getTextInputClient(), nullptr);
        EXPECT_EQ(view->getTextInputClient()->getViewFrame(), Rect(0, 0, way.frame.width, way.frame.height));
        // Id 7 is used for both touch pairs. Each end frees its slot, so the second begin is
        // tracked again.
        const intptr_t id = 7;
        const float x = 10.0f;
        const float y = 20.0f;
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);

        // Showing the keyboard reaches the surface's setTextInputActive, which the probe records,
        // and the text input client then reports the keyboard as shown.
        view->setIMEKeyboardState(true);
        EXPECT_TRUE(factoryProbe.textInput);
        EXPECT_TRUE(view->getTextInputClient()->isKeyboardShown());
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
        view->setIMEKeyboardState(false);
        EXPECT_FALSE(factoryProbe.textInput);
        EXPECT_FALSE(view->getTextInputClient()->isKeyboardShown());
        currentPool()->clear(); // the view, and its surface, go before the probe is reset
    }
    GLViewImpl::setNativeSurfaceFactory(nullptr);
    GLView::resetTouchSlots();
}

// The native formats start as RGB565 with 16-bit depth, follow a request for 8-bit channels and a
// packed depth-stencil buffer, and never go back.
TEST(GLViewImpl, ConvertAttrs) {
    // The attributes are static and process-wide, so the initial values are saved and restored at
    // the end.
    const GLContextAttrs initial = GLView::getGLContextAttrs();
    EXPECT_EQ(initial.redBits, 5);
    EXPECT_EQ(initial.greenBits, 6);
    EXPECT_EQ(initial.blueBits, 5);
    EXPECT_EQ(initial.alphaBits, 0);
    EXPECT_EQ(initial.depthBits, 16);
    EXPECT_EQ(initial.stencilBits, 0);

    struct Case {
        GLContextAttrs attrs;
        std::string pixelFormat;
        uint32_t depthFormat;
    };
    // 8-bit colour without alpha stays at 565, while an 8-bit alpha switches the pixel format.
    // 24-bit depth with 8-bit stencil switches the depth format. The last case asks for 565 again
    // yet keeps RGBA8, so the switch persists and the case order matters.
    const Case cases[] = {
        {{5, 6, 5, 0, 16, 0}, "EAGLColorFormat565", 0x81A5},
        {{8, 8, 8, 0, 24, 0}, "EAGLColorFormat565", 0x81A5},
        {{8, 8, 8, 8, 16, 0}, "EAGLColorFormatRGBA8", 0x81A5},
        {{5, 6, 5, 0, 24, 8}, "EAGLColorFormatRGBA8", 0x88F0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelFormat + " " + std::to_string(c.depthFormat));
        // convertAttrs reads the attributes just set and updates the static pixel and depth
        // formats that the two getters report.
        GLView::setGLContextAttrs(c.attrs);
        GLViewImpl::convertAttrs();
        EXPECT_EQ(GLViewImpl::getPixelFormat(), c.pixelFormat);
        EXPECT_EQ(GLViewImpl::getDepthFormat(), c.depthFormat);
    }
    GLView::setGLContextAttrs(initial);
}

} // namespace
} // namespace kovra
