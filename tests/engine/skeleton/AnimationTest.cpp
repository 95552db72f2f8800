// Animations and timelines: curves, each timeline kind at chosen times, event windows, mixing.
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/Event.h"
#include "engine/skeleton/EventData.h"
#include "engine/skeleton/IkConstraint.h"
#include "engine/skeleton/MeshAttachment.h"
#include "engine/skeleton/Slot.h"
#include "engine/skeleton/Timeline.h"

#include "tests/engine/skeleton/SkeletonBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kovra {
namespace {

using test::Figure;

// Tolerance for most float results here; curves and the large mesh use their own.
constexpr float kEpsilon = 1e-4f;

// Disposes a timeline not handed to an animation; timelines added with skAnimation_addTimeline are
// never wrapped in TimelinePtr.
struct TimelineDeleter {
    void operator()(skTimeline* timeline) const { skTimeline_dispose(timeline); }
};
using TimelinePtr = std::unique_ptr<skTimeline, TimelineDeleter>;

// Disposes event lists given to apply or skAnimation_apply when the test ends.
struct EventListDeleter {
    void operator()(skEventList* list) const { skEventList_dispose(list); }
};
using EventListPtr = std::unique_ptr<skEventList, EventListDeleter>;

// Reinterpret-casts a concrete timeline pointer to the base type taken by skTimeline_apply,
// skAnimation_addTimeline and TimelinePtr.
template <class Kind> skTimeline* base(Kind* timeline) {
    return reinterpret_cast<skTimeline*>(timeline);
}

// Takes alpha before events, while skTimeline_apply takes events before alpha; the defaults give a
// full-weight apply with no event list.
void apply(const TimelinePtr& timeline, skSkeleton* skeleton, float lastTime, float time, float alpha = 1.0f,
           skEventList* events = nullptr) {
    skTimeline_apply(timeline.get(), skeleton, lastTime, time, events, alpha);
}

// Every value of the pose that timelines write, to compare a skeleton before and after.
std::vector<float> poseOf(const skSkeleton* skeleton) {
    // For each bone x, y, rotation and scales; for each slot its colour, deform vertex count, the
    // length of the shown attachment's name (-1 when none) and whether draw order at the same
    // index still holds that slot.
    std::vector<float> pose;
    for (int i = 0; i < skeleton->bonesCount; ++i) {
        const skBone* bone = skeleton->bones[i];
        pose.insert(pose.end(), {bone->x, bone->y, bone->rotation, bone->scaleX, bone->scaleY});
    }
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        const skSlot* slot = skeleton->slots[i];
        pose.insert(pose.end(),
                    {slot->r, slot->g, slot->b, slot->a, static_cast<float>(slot->attachmentVerticesCount)});
        pose.push_back(slot->attachment ? static_cast<float>(std::strlen(slot->attachment->name)) : -1.0f);
        pose.push_back(skeleton->drawOrder[i] == slot ? 1.0f : 0.0f);
    }
    return pose;
}

// ---- Curves ---------------------------------------------------------------------------------

float cubic(float t, float c1, float c2) {
    // Cubic Bezier from 0 to 1 with inner control values c1 and c2. Example: t 0.5, c1 = c2 = 0.25
    // gives 0.09375 + 0.09375 + 0.125 = 0.3125.
    const float u = 1.0f - t;
    return 3.0f * u * u * t * c1 + 3.0f * u * t * t * c2 + t * t * t;
}

TEST(CurveTimeline, BezierFollowsTheCubicAtItsSamples) {
    TimelinePtr owner(base(skRotateTimeline_create(2)));
    auto* curve = reinterpret_cast<skCurveTimeline*>(owner.get());
    // Segment 0 gets control points (0.25, 0.1) and (0.25, 1.0): each sample's x follows cubic
    // with 0.25, 0.25 and its y with 0.1, 1.0.
    skCurveTimeline_setCurve(curve, 0, 0.25f, 0.1f, 0.25f, 1.0f);
    for (int k = 1; k < 10; ++k) {
        SCOPED_TRACE(k);
        const float t = static_cast<float>(k) / 10.0f;
        const float x = cubic(t, 0.25f, 0.25f);
        // The x of sample k, at t = k/10, is expected at curves[2k − 1], for k from 1 to 9.
        EXPECT_NEAR(curve->curves[2 * k - 1], x, 1e-5f);
        // Looking up that x must give back the y of the same sample.
        EXPECT_NEAR(skCurveTimeline_getCurvePercent(curve, 0, x), cubic(t, 0.1f, 1.0f), 1e-4f);
    }
    EXPECT_NEAR(skCurveTimeline_getCurvePercent(curve, 0, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(skCurveTimeline_getCurvePercent(curve, 0, 1.0f), 1.0f, 1e-6f);
}

TEST(CurveTimeline, LinearSteppedAndOutOfRange) {
    // Three frames make two segments, 0 and 1.
    TimelinePtr owner(base(skRotateTimeline_create(3)));
    auto* curve = reinterpret_cast<skCurveTimeline*>(owner.get());
    skCurveTimeline_setStepped(curve, 1);
    skCurveTimeline_setStepped(curve, 2); // there are two segments only
    // A negative segment is ignored as segment 2 is.
    skCurveTimeline_setCurve(curve, -1, 0, 0, 1, 1);
    // Segment 0 was left linear, so the percent equals the input; segment 1 is stepped and gives
    // 0; segment 5 does not exist and reads as linear.
    EXPECT_FLOAT_EQ(skCurveTimeline_getCurvePercent(curve, 0, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(skCurveTimeline_getCurvePercent(curve, 1, 0.3f), 0.0f);
    EXPECT_FLOAT_EQ(skCurveTimeline_getCurvePercent(curve, 5, 0.3f), 0.3f);
}

// ---- Bone timelines -------------------------------------------------------------------------

// Upper's setup rotation is 90; lower sits at (10, 0) with scale 1.
TEST(BoneTimeline, ValuesAtChosenTimes) {
    // Each case builds one timeline on a fresh figure, applies it once from lastTime -1 at the
    // given time and alpha, and reads one value; keys add to setup, so the rotate keys 0 to 90 on
    // upper give 90 to 180.
    struct Case {
        const char* name;
        std::function<skTimeline*()> make;
        float time;
        float alpha;
        std::function<float(Figure&)> read;
        float expected;
    };
    // stepped marks segment 0, so the value holds the first key's 0 until time reaches 1.
    auto rotate = [](bool stepped) {
        skRotateTimeline* timeline = skRotateTimeline_create(2);
        timeline->boneIndex = 1;
        skRotateTimeline_setFrame(timeline, 0, 0.0f, 0.0f);
        skRotateTimeline_setFrame(timeline, 1, 1.0f, 90.0f);
        if (stepped) {
            skCurveTimeline_setStepped(&timeline->super, 0);
        }
        return base(timeline);
    };
    // Over 2 s lower moves by (0, 0) to (10, 20): at 1.0 that is (5, 10), so x is 10 + 5 = 15 and
    // y is 10.
    auto translate = [] {
        skTranslateTimeline* timeline = skTranslateTimeline_create(2);
        timeline->boneIndex = 2;
        skTranslateTimeline_setFrame(timeline, 0, 0.0f, 0.0f, 0.0f);
        skTranslateTimeline_setFrame(timeline, 1, 2.0f, 10.0f, 20.0f);
        return base(timeline);
    };
    // Scale frames are written with the translate setter; y scale goes from 1 to 3 over 1 s,
    // giving 2 at 0.5.
    auto scale = [] {
        skScaleTimeline* timeline = skScaleTimeline_create(2);
        timeline->boneIndex = 2;
        skTranslateTimeline_setFrame(timeline, 0, 0.0f, 1.0f, 1.0f);
        skTranslateTimeline_setFrame(timeline, 1, 1.0f, 2.0f, 3.0f);
        return base(timeline);
    };
    auto upperRotation = [](Figure& f) {
        return f.bone("upper")->rotation;
    };
    auto lowerX = [](Figure& f) {
        return f.bone("lower")->x;
    };
    auto lowerY = [](Figure& f) {
        return f.bone("lower")->y;
    };
    auto lowerScaleY = [](Figure& f) {
        return f.bone("lower")->scaleY;
    };
    // Worked values: halfway 90 + 45 = 135; at alpha 0.5, 90 + 45 × 0.5 = 112.5; translate x at
    // alpha 0.25, 10 + 5 × 0.25 = 11.25. Times before the first frame leave the setup value.
    const Case cases[] = {
        {"rotate before the first frame", [&] { return rotate(false); }, -0.5f, 1, upperRotation, 90},
        {"rotate at the first frame", [&] { return rotate(false); }, 0.0f, 1, upperRotation, 90},
        {"rotate halfway", [&] { return rotate(false); }, 0.5f, 1, upperRotation, 135},
        {"rotate at the last frame", [&] { return rotate(false); }, 1.0f, 1, upperRotation, 180},
        {"rotate after the last frame", [&] { return rotate(false); }, 3.0f, 1, upperRotation, 180},
        {"rotate halfway at alpha 0.5", [&] { return rotate(false); }, 0.5f, 0.5f, upperRotation, 112.5f},
        {"rotate stepped holds the value", [&] { return rotate(true); }, 0.99f, 1, upperRotation, 90},
        {"rotate stepped at the next frame", [&] { return rotate(true); }, 1.0f, 1, upperRotation, 180},
        {"translate x halfway", translate, 1.0f, 1, lowerX, 15},
        {"translate y halfway", translate, 1.0f, 1, lowerY, 10},
        {"translate x at alpha 0.25", translate, 1.0f, 0.25f, lowerX, 11.25f},
        {"scale halfway", scale, 0.5f, 1, lowerScaleY, 2},
        {"scale after the last frame", scale, 2.0f, 1, lowerScaleY, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        TimelinePtr timeline(c.make());
        apply(timeline, figure.skeleton, -1.0f, c.time, c.alpha);
        EXPECT_NEAR(c.read(figure), c.expected, kEpsilon);
    }
}

TEST(BoneTimeline, ScaleMultipliesTheSetupScale) {
    Figure figure;
    // The setup scale is changed on the data after the skeleton is built; the expected 3 = 2 × 1.5
    // requires the key to multiply the setup value read from the data at apply time.
    figure.data->bones[2]->scaleX = 2.0f;
    skScaleTimeline* scale = skScaleTimeline_create(1);
    scale->boneIndex = 2;
    skTranslateTimeline_setFrame(scale, 0, 0.0f, 1.5f, 1.0f);
    TimelinePtr timeline(base(scale));
    apply(timeline, figure.skeleton, -1.0f, 0.0f);
    EXPECT_FLOAT_EQ(figure.bone("lower")->scaleX, 3.0f);
}

// From 170 to -170 the rotation passes through 180, not through 0.
TEST(BoneTimeline, RotationTakesTheShortWay) {
    Figure figure;
    skRotateTimeline* rotate = skRotateTimeline_create(2);
    rotate->boneIndex = 2;
    // From 170 to -170 the raw difference is -340, which wrapped is +20, so halfway is 180, or its
    // equal -180, hence the fabs.
    skRotateTimeline_setFrame(rotate, 0, 0.0f, 170.0f);
    skRotateTimeline_setFrame(rotate, 1, 1.0f, -170.0f);
    TimelinePtr timeline(base(rotate));
    apply(timeline, figure.skeleton, -1.0f, 0.5f);
    EXPECT_NEAR(std::fabs(figure.bone("lower")->rotation), 180.0f, kEpsilon);
}

// Angles far beyond one turn wrap in constant time instead of stepping 360 at a time.
TEST(BoneTimeline, HugeAnglesDoNotHang) {
    // Finite extremes must land within one turn; infinity is applied only to show the calls
    // return.
    const float angles[] = {1e30f, -1e30f, std::numeric_limits<float>::infinity()};
    for (float angle : angles) {
        SCOPED_TRACE(angle);
        Figure figure;
        skRotateTimeline* rotate = skRotateTimeline_create(2);
        rotate->boneIndex = 2;
        skRotateTimeline_setFrame(rotate, 0, 0.0f, angle);
        skRotateTimeline_setFrame(rotate, 1, 1.0f, -angle);
        TimelinePtr timeline(base(rotate));
        apply(timeline, figure.skeleton, -1.0f, 0.5f);
        // This second apply is past the last frame and reads the key -angle directly.
        apply(timeline, figure.skeleton, -1.0f, 2.0f);
        if (std::isfinite(angle)) {
            EXPECT_LE(std::fabs(figure.bone("lower")->rotation), 360.0f);
        }
    }
}

// ---- Slot timelines -------------------------------------------------------------------------

TEST(ColorTimeline, ValuesAndMix) {
    struct Case {
        const char* name;
        float time;
        float alpha;
        float rgba[4];
    };
    // Frames go from (1, 0, 0, 1) to (0, 0, 1, 0). At 0.25 that is (0.75, 0, 0.25, 0.75); at alpha
    // 0.5 each channel moves halfway from setup white, so r = 1 + (0.75 − 1) × 0.5 = 0.875 and g =
    // 0.5.
    const Case cases[] = {
        {"before the first frame", -1.0f, 1, {1, 1, 1, 1}},
        {"a quarter of the way", 0.25f, 1, {0.75f, 0, 0.25f, 0.75f}},
        {"a quarter of the way at alpha 0.5", 0.25f, 0.5f, {0.875f, 0.5f, 0.625f, 0.875f}},
        {"after the last frame", 5.0f, 1, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        skColorTimeline* color = skColorTimeline_create(2);
        // Slot 1 is arm.
        color->slotIndex = 1;
        skColorTimeline_setFrame(color, 0, 0.0f, 1, 0, 0, 1);
        skColorTimeline_setFrame(color, 1, 1.0f, 0, 0, 1, 0);
        TimelinePtr timeline(base(color));
        apply(timeline, figure.skeleton, -1.0f, c.time, c.alpha);
        const skSlot* arm = figure.slot("arm");
        EXPECT_NEAR(arm->r, c.rgba[0], kEpsilon);
        EXPECT_NEAR(arm->g, c.rgba[1], kEpsilon);
        EXPECT_NEAR(arm->b, c.rgba[2], kEpsilon);
        EXPECT_NEAR(arm->a, c.rgba[3], kEpsilon);
    }
}

// Keys at 0.5 (fist), 1.5 (hand) and 1.8 (none). A key takes effect only in the step whose window,
// lastTime included, holds it; in between the game may change the slot.
TEST(AttachmentTimeline, KeysTakeEffectInTheirWindowOnly) {
    Figure figure;
    skAttachmentTimeline* keys = skAttachmentTimeline_create(3);
    keys->slotIndex = 1;
    skAttachmentTimeline_setFrame(keys, 0, 0.5f, "fist");
    skAttachmentTimeline_setFrame(keys, 1, 1.5f, "hand");
    skAttachmentTimeline_setFrame(keys, 2, 1.8f, nullptr);
    TimelinePtr timeline(base(keys));
    skSlot* arm = figure.slot("arm");
    auto shown = [&] {
        return arm->attachment ? std::string(arm->attachment->name) : std::string("none");
    };
    struct Step {
        const char* gameSets; // what the game shows before the step; null leaves the slot
        float lastTime, time;
        const char* expected;
    };
    // Steps run in order on one figure. From 0.4 to 0.6 the 0.5 key shows fist; from 1.5 to 1.6
    // the key at lastTime overrides the fist the game set; 1.9 to 0.2 wraps across no key and
    // keeps fist; 1.4 to 0.2 wraps across 1.5 and 1.8 and ends on none.
    const Step steps[] = {
        {nullptr, 0.0f, 0.4f, "hand"}, {nullptr, 0.4f, 0.6f, "fist"}, {"none", 0.6f, 0.8f, "none"},
        {nullptr, 0.8f, 1.5f, "hand"}, {"fist", 1.5f, 1.6f, "hand"},  {nullptr, 1.7f, 1.9f, "none"},
        {"fist", 1.9f, 0.2f, "fist"},  {nullptr, 1.4f, 0.2f, "none"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.lastTime << " -> " << step.time);
        if (step.gameSets) {
            // "none" becomes a null name, which hides the slot's attachment.
            skSkeleton_setAttachment(figure.skeleton, "arm",
                                     std::string(step.gameSets) == "none" ? nullptr : step.gameSets);
        }
        apply(timeline, figure.skeleton, step.lastTime, step.time);
        EXPECT_EQ(shown(), step.expected);
    }
}

// The pass to the end of a loop runs once, even for keys and times beyond the loop end marker.
TEST(AttachmentTimeline, LoopPassDoesNotRecurse) {
    Figure figure;
    skAttachmentTimeline* keys = skAttachmentTimeline_create(1);
    keys->slotIndex = 1;
    skAttachmentTimeline_setFrame(keys, 0, 3e9f, "fist");
    TimelinePtr timeline(base(keys));
    // lastTime 4e9 is above time 0, so this is a wrapping step; the key at 3e9 lies below lastTime
    // and is not reached, leaving setup "hand". The call also has to return.
    apply(timeline, figure.skeleton, 4e9f, 0.0f);
    EXPECT_STREQ(figure.slot("arm")->attachment->name, "hand");
}

// ---- Events ---------------------------------------------------------------------------------

class EventTimelineTest : public ::testing::Test {
protected:
    // Keys: a 0, b 0.15, c 0.5, d 1.0, e 1.0, f 1.95.
    EventTimelineTest() {
        // d and e share time 1.0; the event data go into the skeleton data, and the animation
        // lasts 2 s with room for one timeline.
        const char* names[] = {"a", "b", "c", "d", "e", "f"};
        const float times[] = {0.0f, 0.15f, 0.5f, 1.0f, 1.0f, 1.95f};
        skEventTimeline* keys = skEventTimeline_create(6);
        for (int i = 0; i < 6; ++i) {
            skEventData* data = skEventData_create(names[i]);
            test::appendRecord(figure.data->events, figure.data->eventsCount, data);
            skEventTimeline_setFrame(keys, i, times[i], skEvent_create(data));
        }
        animation = test::addAnimation(figure.data, "walk", 2.0f, 1);
        skAnimation_addTimeline(animation, base(keys));
    }

    // Returns the fired names joined in firing order, such as "de"; loop is passed to
    // skAnimation_apply, which then wraps times by the 2 s duration.
    std::string fire(float lastTime, float time, int loop) {
        EventListPtr events(skEventList_create());
        skAnimation_apply(animation, figure.skeleton, lastTime, time, loop, events.get());
        std::string names;
        for (int i = 0; i < events->count; ++i) {
            names += events->events[i]->data->name;
        }
        return names;
    }

    Figure figure;
    skAnimation* animation = nullptr;
};

// An event fires when lastTime < its key ≤ time; after a loop, to the end and then from the start.
TEST_F(EventTimelineTest, Windows) {
    struct Case {
        const char* name;
        float lastTime, time;
        int loop;
        const char* fired;
    };
    // Worked windows: 4.5 to 5.0 looping is 0.5 to 1.0, which excludes c at 0.5 and gives d, e;
    // 3.9 to 4.2 is 1.9 to 0.2, giving f, then a at 0 and b from the start; 5e9 to 0.1 unlooped
    // runs past every key, then from the start takes only a, as b at 0.15 is beyond 0.1.
    const Case cases[] = {
        {"looping, times 0.5 to 1", 4.5f, 5.0f, 1, "de"},
        {"looping across the end, 1.9 to 0.2", 3.9f, 4.2f, 1, "fab"},
        {"key at lastTime excluded, at time included", 0.15f, 0.5f, 0, "c"},
        {"from the start", -1.0f, 0.0f, 0, "a"},
        {"equal keys together in order", 0.9f, 1.0f, 0, "de"},
        {"empty window", 1.0f, 1.0f, 0, ""},
        {"after the last key", 1.95f, 3.0f, 0, ""},
        {"lastTime on equal keys", 1.0f, 1.5f, 0, ""},
        {"whole animation", -1.0f, 2.0f, 0, "abcdef"},
        {"lastTime beyond the loop end marker", 5e9f, 0.1f, 0, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fire(c.lastTime, c.time, c.loop), c.fired);
    }
}

TEST_F(EventTimelineTest, NullListFiresNothing) {
    // The test passes as long as applying across every key with no list returns.
    skAnimation_apply(animation, figure.skeleton, -1.0f, 2.0f, 0, nullptr);
    SUCCEED();
}

// One step that crosses a hundred keys delivers all of them.
TEST(EventTimeline, ManyEventsInOneStep) {
    Figure figure;
    skEventData* data = skEventData_create("tick");
    test::appendRecord(figure.data->events, figure.data->eventsCount, data);
    skEventTimeline* keys = skEventTimeline_create(100);
    // Keys at 0, 0.01, … 0.99 each carry their index, so the last delivered event reading 99 also
    // checks order.
    for (int i = 0; i < 100; ++i) {
        skEvent* event = skEvent_create(data);
        event->intValue = i;
        skEventTimeline_setFrame(keys, i, static_cast<float>(i) * 0.01f, event);
    }
    TimelinePtr timeline(base(keys));
    EventListPtr events(skEventList_create());
    // lastTime -1 lets in the key at 0.
    apply(timeline, figure.skeleton, -1.0f, 1.0f, 1.0f, events.get());
    ASSERT_EQ(events->count, 100);
    EXPECT_EQ(events->events[99]->intValue, 99);
}

// ---- Draw order -----------------------------------------------------------------------------

TEST(DrawOrderTimeline, FramesAndSetupOrder) {
    struct Case {
        const char* name;
        float time;
        bool swappedBefore;
        bool swappedAfter;
    };
    // Frames: 0 swaps the two slots, 1 restores the setup order, 2 names a slot that does not exist.
    const Case cases[] = {
        {"swapping frame", 0.5f, false, true},
        {"frame without offsets restores the setup order", 1.5f, true, false},
        {"frame with a slot out of range is ignored", 2.5f, true, true},
        {"before the first frame", -1.0f, true, true},
    };
    // Frame 0 swaps body and arm, frame 1 with null offsets restores setup, and frame 2 names slot
    // 7 and is skipped, leaving the order as it was. swappedBefore pre-swaps the skeleton so a
    // restore or a skip is visible.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        // Three frames over two slots.
        skDrawOrderTimeline* order = skDrawOrderTimeline_create(3, 2);
        const int swapped[] = {1, 0};
        const int broken[] = {0, 7};
        skDrawOrderTimeline_setFrame(order, 0, 0.0f, swapped);
        skDrawOrderTimeline_setFrame(order, 1, 1.0f, nullptr);
        skDrawOrderTimeline_setFrame(order, 2, 2.0f, broken);
        TimelinePtr timeline(base(order));
        skSkeleton* skeleton = figure.skeleton;
        if (c.swappedBefore) {
            std::swap(skeleton->drawOrder[0], skeleton->drawOrder[1]);
        }
        apply(timeline, skeleton, -1.0f, c.time);
        // Slot 0 is body and slot 1 is arm in setup, so arm first and body second means swapped.
        EXPECT_EQ(skeleton->drawOrder[0] == figure.slot("arm"), c.swappedAfter);
        EXPECT_EQ(skeleton->drawOrder[1] == figure.slot("body"), c.swappedAfter);
    }
}

TEST(DrawOrderTimeline, FrameForAnotherSlotCountIsIgnored) {
    Figure figure;
    // The frame is written for three slots while the figure has two, so body stays first.
    skDrawOrderTimeline* order = skDrawOrderTimeline_create(1, 3);
    const int permutation[] = {2, 1, 0};
    skDrawOrderTimeline_setFrame(order, 0, 0.0f, permutation);
    TimelinePtr timeline(base(order));
    apply(timeline, figure.skeleton, -1.0f, 1.0f);
    EXPECT_EQ(figure.skeleton->drawOrder[0], figure.slot("body"));
}

// ---- Deform ---------------------------------------------------------------------------------

class DeformTest : public ::testing::Test {
protected:
    // A mesh of count floats on the arm slot, shown, and a deform timeline over it with frames
    // at 0 (all zero) and 1 (0, 2, 4, ...).
    void makeMesh(int count) {
        // The mesh goes into the default skin under slot 1 and is shown there, so the deform's
        // slot and attachment both match.
        mesh = skMeshAttachment_create("mesh");
        mesh->verticesCount = count;
        mesh->vertices = skNewArray(float, count);
        skSkin_addAttachment(figure.data->defaultSkin, 1, "mesh", &mesh->super);
        skSkeleton_setAttachment(figure.skeleton, "arm", "mesh");
        // Two frames of count floats each; the setter is given vectors that live only inside
        // makeMesh.
        skFFDTimeline* deform = skFFDTimeline_create(2, count);
        deform->slotIndex = 1;
        deform->attachment = &mesh->super;
        std::vector<float> first(static_cast<size_t>(count), 0.0f);
        std::vector<float> second(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            second[static_cast<size_t>(i)] = 2.0f * static_cast<float>(i);
        }
        skFFDTimeline_setFrame(deform, 0, 0.0f, first.data());
        skFFDTimeline_setFrame(deform, 1, 1.0f, second.data());
        timeline.reset(base(deform));
    }

    // Copies the slot's deform buffer up to its count; an empty vector means no deform.
    std::vector<float> deformed() const {
        const skSlot* arm = figure.slot("arm");
        return {arm->attachmentVertices, arm->attachmentVertices + arm->attachmentVerticesCount};
    }

    Figure figure;
    skMeshAttachment* mesh = nullptr;
    TimelinePtr timeline;
};

TEST_F(DeformTest, ValuesAtChosenTimes) {
    struct Step {
        const char* name;
        float time;
        float alpha;
        std::vector<float> expected;
    };
    // Steps share one figure, so each mixes from what the step before left: halfway is (0, 1, 2,
    // 3); at 2.0 with alpha 0.5 each value goes halfway toward (0, 2, 4, 6), e.g. 1 + (2 − 1) ×
    // 0.5 = 1.5; -1 empties the buffer; then, with nothing to mix from, the full (0, 2, 4, 6) is
    // written despite alpha 0.5.
    const Step steps[] = {
        {"halfway", 0.5f, 1, {0, 1, 2, 3}},
        {"after the last frame at alpha 0.5 mixes", 2.0f, 0.5f, {0, 1.5f, 3, 4.5f}},
        {"before the first frame drops the deform", -1.0f, 1, {}},
        {"a new deform ignores alpha", 1.0f, 0.5f, {0, 2, 4, 6}},
    };
    makeMesh(4);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        apply(timeline, figure.skeleton, -1.0f, step.time, step.alpha);
        EXPECT_EQ(deformed(), step.expected);
    }
}

TEST_F(DeformTest, OtherAttachmentIsLeftAlone) {
    makeMesh(4);
    // With hand shown instead of the mesh the timeline does not match the slot, and the count
    // stays 0.
    skSkeleton_setAttachment(figure.skeleton, "arm", "hand");
    apply(timeline, figure.skeleton, -1.0f, 0.5f);
    EXPECT_EQ(figure.slot("arm")->attachmentVerticesCount, 0);
}

// A 3000-vertex deform grows the slot's buffer, and every world vertex of the mesh follows it.
TEST_F(DeformTest, LargeMeshDeformsEveryVertex) {
    // 6000 floats are 3000 vertices; at time 1 the last vertex gets (2 × 5998, 2 × 5999) = (11996,
    // 11998).
    makeMesh(6000);
    apply(timeline, figure.skeleton, -1.0f, 1.0f);
    skSlot* arm = figure.slot("arm");
    ASSERT_EQ(arm->attachmentVerticesCount, 6000);
    // The buffer may be larger than the count but not smaller.
    EXPECT_GE(arm->attachmentVerticesCapacity, 6000);
    // World transforms are updated first so the mesh is placed by upper's current transform.
    skSkeleton_updateWorldTransform(figure.skeleton);
    std::vector<float> world(6000);
    skMeshAttachment_computeWorldVertices(mesh, arm, world.data());
    // Upper maps (x, y) to (15 - y, 20 + x); the last vertex is deformed to (11996, 11998).
    EXPECT_NEAR(world[5998], 15.0f - 11998.0f, 1e-2f);
    EXPECT_NEAR(world[5999], 20.0f + 11996.0f, 1e-2f);
}

// ---- IK constraint --------------------------------------------------------------------------

TEST(IkConstraintTimeline, MixAndBend) {
    struct Case {
        const char* name;
        float time;
        float alpha;
        float mix;
        int bend;
    };
    // Keys go from mix 1, bend 1 at 0 to mix 0, bend -1 at 1. Halfway the mix is interpolated to
    // 0.5 while the bend keeps the earlier key's 1; after the end at alpha 0.5 the mix lands at
    // 0.5, but the bend is the key's -1 unblended.
    const Case cases[] = {
        {"halfway keeps the previous bend", 0.5f, 1, 0.5f, 1},
        {"after the last frame", 2.0f, 1, 0.0f, -1},
        {"after the last frame at alpha 0.5", 2.0f, 0.5f, 0.5f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skSkeletonData* data = test::createFigureData();
        // Adds one IK constraint over upper and lower, aiming at root, before the figure is built
        // from the data.
        test::addIkConstraint(data, "reach", {"upper", "lower"}, "root");
        Figure figure(data);
        skIkConstraintTimeline* ik = skIkConstraintTimeline_create(2);
        // Arguments after the frame index: time, mix, bend direction.
        skIkConstraintTimeline_setFrame(ik, 0, 0.0f, 1.0f, 1);
        skIkConstraintTimeline_setFrame(ik, 1, 1.0f, 0.0f, -1);
        TimelinePtr timeline(base(ik));
        apply(timeline, figure.skeleton, -1.0f, c.time, c.alpha);
        const skIkConstraint* constraint = figure.skeleton->ikConstraints[0];
        EXPECT_NEAR(constraint->mix, c.mix, kEpsilon);
        EXPECT_EQ(constraint->bendDirection, c.bend);
    }
}

// ---- Indices and empty timelines ------------------------------------------------------------

// Indices that the skeleton does not have are ignored, not followed.
TEST(Timeline, IndicesOutOfRangeAreIgnored) {
    struct Case {
        const char* name;
        std::function<skTimeline*()> make;
    };
    // Returns a maker for a rotate timeline on the given bone; only frame 1 is set.
    auto rotate = [](int boneIndex) {
        return [boneIndex] {
            skRotateTimeline* timeline = skRotateTimeline_create(2);
            timeline->boneIndex = boneIndex;
            skRotateTimeline_setFrame(timeline, 1, 1.0f, 45.0f);
            return base(timeline);
        };
    };
    // Lower is bone 2 and arm slot 1, so bone 3, bone 99, slot 2 and -1 lie outside the figure,
    // and the IK timeline meets a skeleton with no constraints.
    const Case cases[] = {
        {"rotate, bone 3", rotate(3)},
        {"rotate, bone -1", rotate(-1)},
        {"translate, bone 99",
         [] {
             skTranslateTimeline* timeline = skTranslateTimeline_create(2);
             timeline->boneIndex = 99;
             return base(timeline);
         }},
        {"colour, slot 2",
         [] {
             skColorTimeline* timeline = skColorTimeline_create(2);
             timeline->slotIndex = 2;
             return base(timeline);
         }},
        {"attachment, slot 2",
         [] {
             skAttachmentTimeline* timeline = skAttachmentTimeline_create(2);
             timeline->slotIndex = 2;
             return base(timeline);
         }},
        {"deform, slot -1",
         [] {
             skFFDTimeline* timeline = skFFDTimeline_create(2, 4);
             timeline->slotIndex = -1;
             return base(timeline);
         }},
        {"IK, no constraints",
         [] {
             return base(skIkConstraintTimeline_create(2));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        const std::vector<float> before = poseOf(figure.skeleton);
        TimelinePtr timeline(c.make());
        // Applied inside the frames and past the last one; both must leave the pose unchanged.
        apply(timeline, figure.skeleton, -1.0f, 0.5f);
        apply(timeline, figure.skeleton, -1.0f, 2.0f);
        EXPECT_EQ(poseOf(figure.skeleton), before);
    }
}

// A timeline without frames has nothing to read.
TEST(Timeline, EmptyTimelinesDoNothing) {
    // -3 checks a negative frame count against the same expectations as 0.
    const std::function<skTimeline*()> makers[] = {
        [] { return base(skRotateTimeline_create(0)); },
        [] { return base(skTranslateTimeline_create(0)); },
        [] { return base(skScaleTimeline_create(-3)); },
        [] { return base(skColorTimeline_create(0)); },
        [] { return base(skAttachmentTimeline_create(0)); },
        [] { return base(skEventTimeline_create(0)); },
        [] { return base(skDrawOrderTimeline_create(0, 2)); },
        [] { return base(skIkConstraintTimeline_create(0)); },
        [] {
            // Slot 1 is in range, so the zero frame count alone keeps the deform from writing.
            skFFDTimeline* timeline = skFFDTimeline_create(0, 4);
            timeline->slotIndex = 1;
            return base(timeline);
        },
    };
    for (const auto& make : makers) {
        Figure figure;
        skSkeleton_setAttachment(figure.skeleton, "arm", nullptr); // the deform's attachment is none too
        const std::vector<float> before = poseOf(figure.skeleton);
        TimelinePtr timeline(make());
        EventListPtr events(skEventList_create());
        // An event list is passed so the empty event timeline can be shown to add nothing.
        apply(timeline, figure.skeleton, -1.0f, 1.0f, 1.0f, events.get());
        EXPECT_EQ(poseOf(figure.skeleton), before);
        EXPECT_EQ(events->count, 0);
    }
}

// ---- Animations -----------------------------------------------------------------------------

TEST(Animation, LoopTakesTimesModuloTheDuration) {
    Figure figure;
    skAnimation* animation = test::addAnimation(figure.data, "turn", 2.0f, 1);
    skRotateTimeline* rotate = skRotateTimeline_create(2);
    rotate->boneIndex = 2;
    skRotateTimeline_setFrame(rotate, 0, 0.0f, 0.0f);
    skRotateTimeline_setFrame(rotate, 1, 2.0f, 90.0f);
    skAnimation_addTimeline(animation, base(rotate));
    // With loop set, 4 to 5 is taken modulo 2 as 0 to 1, halfway to 90, so 45; without it, 5 is
    // past the last key and gives 90.
    skAnimation_apply(animation, figure.skeleton, 4.0f, 5.0f, 1, nullptr);
    EXPECT_NEAR(figure.bone("lower")->rotation, 45.0f, kEpsilon);
    skAnimation_apply(animation, figure.skeleton, 4.0f, 5.0f, 0, nullptr);
    EXPECT_NEAR(figure.bone("lower")->rotation, 90.0f, kEpsilon);
}

// A pose of length 0 played in a loop applies its keys without dividing by its duration.
TEST(Animation, LoopOfDurationZero) {
    Figure figure;
    skAnimation* animation = test::addAnimation(figure.data, "pose", 0.0f, 1);
    skRotateTimeline* rotate = skRotateTimeline_create(1);
    rotate->boneIndex = 2;
    skRotateTimeline_setFrame(rotate, 0, 0.0f, 30.0f);
    skAnimation_addTimeline(animation, base(rotate));
    // Duration 0 with loop set still poses 30 rather than wrapping 5 by 0.
    skAnimation_apply(animation, figure.skeleton, 4.0f, 5.0f, 1, nullptr);
    EXPECT_FLOAT_EQ(figure.bone("lower")->rotation, 30.0f);
}

TEST(Animation, MixBlendsByAlpha) {
    Figure figure;
    skAnimation* animation = test::addAnimation(figure.data, "slide", 1.0f, 1);
    skTranslateTimeline* translate = skTranslateTimeline_create(1);
    translate->boneIndex = 2;
    skTranslateTimeline_setFrame(translate, 0, 0.0f, 10.0f, 0.0f);
    skAnimation_addTimeline(animation, base(translate));
    // The key moves lower to 20; mixing at 0.25 gives 10 + (20 − 10) × 0.25 = 12.5.
    skAnimation_mix(animation, figure.skeleton, -1.0f, 0.5f, 0, nullptr, 0.25f);
    EXPECT_FLOAT_EQ(figure.bone("lower")->x, 12.5f);
}

TEST(Animation, AddTimelineBeyondCapacityIsRefused) {
    skAnimation* animation = skAnimation_create("small", 1);
    // With room for one timeline the first add returns 1 and the second 0, leaving the count at 1.
    EXPECT_EQ(skAnimation_addTimeline(animation, base(skRotateTimeline_create(1))), 1);
    EXPECT_EQ(skAnimation_addTimeline(animation, base(skRotateTimeline_create(1))), 0);
    EXPECT_EQ(animation->timelinesCount, 1);
    skAnimation_dispose(animation);
}

} // namespace
} // namespace kovra
