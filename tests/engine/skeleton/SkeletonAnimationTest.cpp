// skel::SkeletonAnimation: playing, queueing, mixing and clearing by name, the listener reports,
// unknown names, the time scale, and listeners that change the node under the state.
#include "engine/skeleton/SkeletonAnimation.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/AnimationStateData.h"
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/Event.h"
#include "engine/skeleton/EventData.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "tests/engine/skeleton/SkeletonNodeFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kovra {
namespace {

using skel::AnimationListeners;
using skel::SkeletonAnimation;
using Trace = std::vector<std::string>;

// "walk" (1 s) moves the arm from x 0 to 40 and fires "step" (int 7) at 0.5 s; "wave" (2 s) turns it.
const char* const kAnimatedJson = R"({
 "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10}],
 "slots": [{"name": "hand", "bone": "arm", "attachment": "green"}],
 "skins": {"default": {"hand": {"green": {"width": 20, "height": 20}}}},
 "events": {"step": {"int": 7}},
 "animations": {
  "walk": {"bones": {"arm": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 40, "y": 0}]}},
           "events": [{"time": 0.5, "name": "step"}]},
  "wave": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 90}]}}}
 }
})";

const char* animationName(const skTrackEntry* entry) {
    return entry ? entry->animation->name : "(none)";
}

// Listeners that write every report into the trace as "kind track [details]".
AnimationListeners tracing(Trace& trace, const std::string& prefix = "") {
    return {
        [&trace, prefix](int track) { trace.push_back(prefix + "start " + std::to_string(track)); },
        [&trace, prefix](int track) { trace.push_back(prefix + "end " + std::to_string(track)); },
        [&trace, prefix](int track, int loops) {
            trace.push_back(prefix + "complete " + std::to_string(track) + " " + std::to_string(loops));
        },
        [&trace, prefix](int track, skEvent* event) {
            trace.push_back(prefix + "event " + std::to_string(track) + " " + event->data->name + " " +
                            std::to_string(event->intValue));
        },
    };
}

class SkeletonAnimationTest : public test::SkeletonNodeFixture {
protected:
    void SetUp() override {
        SkeletonNodeFixture::SetUp();
        write("animated.json", kAnimatedJson);
        node = SkeletonAnimation::createWithFile("animated.json", "figure.atlas");
        ASSERT_NE(node, nullptr);
        const AnimationListeners listeners = tracing(trace);
        node->setStartListener(listeners.start);
        node->setEndListener(listeners.end);
        node->setCompleteListener(listeners.complete);
        node->setEventListener(listeners.event);
    }

    // The trace since the last call.
    Trace take() { return std::exchange(trace, {}); }
    float armX() const { return node->findBone("arm")->worldX; }

    SkeletonAnimation* node = nullptr;
    Trace trace;
};

// One step of a scenario: what the test does, then the reports it expects.
struct Step {
    const char* name;
    std::function<void(SkeletonAnimation*)> action;
    Trace reports;
    const char* current; // track 0's animation afterwards
};

void runSteps(SkeletonAnimation* node, Trace& trace, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.action(node);
        EXPECT_EQ(std::exchange(trace, {}), step.reports);
        EXPECT_STREQ(animationName(node->getCurrent(0)), step.current);
    }
}

TEST_F(SkeletonAnimationTest, PlaysByNameAndReports) {
    const std::vector<Step> steps = {
        {"set walk",
         [](SkeletonAnimation* n) { EXPECT_NE(n->setAnimation(0, "walk", true), nullptr); },
         {"start 0"},
         "walk"},
        {"to 0.25 s", [](SkeletonAnimation* n) { n->update(0.25f); }, {}, "walk"},
        {"to 0.75 s, past the event",
         [](SkeletonAnimation* n) { n->update(0.5f); },
         {"event 0 step 7"},
         "walk"},
        {"to 1.25 s, past the loop", [](SkeletonAnimation* n) { n->update(0.5f); }, {"complete 0 1"}, "walk"},
        {"to 1.75 s, past the event again",
         [](SkeletonAnimation* n) { n->update(0.5f); },
         {"event 0 step 7"},
         "walk"},
        {"set wave",
         [](SkeletonAnimation* n) { n->setAnimation(0, "wave", false); },
         {"end 0", "start 0"},
         "wave"},
        {"clear", [](SkeletonAnimation* n) { n->clearTracks(); }, {"end 0"}, "(none)"},
    };
    runSteps(node, trace, steps);
}

// The arm follows the animation, at the node's time scale on both the skeleton's clock and the
// track's.
TEST_F(SkeletonAnimationTest, TimeScaleSpeedsUpBothClocks) {
    skTrackEntry* entry = node->setAnimation(0, "walk", false);
    ASSERT_NE(entry, nullptr);
    node->update(0.25f);
    EXPECT_FLOAT_EQ(armX(), 10.0f);
    EXPECT_FLOAT_EQ(node->getSkeleton()->time, 0.25f);
    node->setTimeScale(2.0f);
    node->update(0.125f);
    EXPECT_FLOAT_EQ(entry->time, 0.5f);
    EXPECT_FLOAT_EQ(node->getSkeleton()->time, 0.5f);
    EXPECT_FLOAT_EQ(armX(), 20.0f);
}

// The scheduler drives the update once the node is in the running scene.
TEST_F(SkeletonAnimationTest, UpdatesEveryFrame) {
    node->setAnimation(0, "walk", true);
    show(node);
    const float before = node->getCurrent(0)->time;
    frame();
    EXPECT_FLOAT_EQ(node->getCurrent(0)->time - before, 0.25f);
    EXPECT_GT(armX(), 0.0f);
}

TEST_F(SkeletonAnimationTest, QueuesByName) {
    const std::vector<Step> steps = {
        {"set walk once",
         [](SkeletonAnimation* n) { n->setAnimation(0, "walk", false); },
         {"start 0"},
         "walk"},
        {"queue wave",
         [](SkeletonAnimation* n) { EXPECT_NE(n->addAnimation(0, "wave", true), nullptr); },
         {},
         "walk"},
        {"to 0.6 s", [](SkeletonAnimation* n) { n->update(0.6f); }, {"event 0 step 7"}, "walk"},
        {"to 1.2 s", [](SkeletonAnimation* n) { n->update(0.6f); }, {"complete 0 1"}, "walk"},
        {"wave takes over", [](SkeletonAnimation* n) { n->update(0.1f); }, {"end 0", "start 0"}, "wave"},
        // On an empty track a queued animation starts at once, without a start report.
        {"queue on track 1",
         [](SkeletonAnimation* n) {
             n->addAnimation(1, "walk", false, 0.0f);
             EXPECT_STREQ(animationName(n->getCurrent(1)), "walk");
         },
         {},
         "wave"},
        {"clear track 1", [](SkeletonAnimation* n) { n->clearTrack(1); }, {"end 1"}, "wave"},
        {"clear track 1 again", [](SkeletonAnimation* n) { n->clearTrack(1); }, {}, "wave"},
    };
    runSteps(node, trace, steps);
    EXPECT_EQ(node->getCurrent(1), nullptr);
    EXPECT_EQ(node->getCurrent(7), nullptr);
}

// Each call with an unknown name logs it once, returns null and leaves the tracks alone.
TEST_F(SkeletonAnimationTest, UnknownNamesAreLoggedAndChangeNothing) {
    skTrackEntry* walk = node->setAnimation(0, "walk", true);
    take();
    const std::vector<std::pair<const char*, std::function<bool(SkeletonAnimation*)>>> calls = {
        {"setAnimation",
         [](SkeletonAnimation* n) {
             return n->setAnimation(0, "run", true) == nullptr;
         }},
        {"addAnimation",
         [](SkeletonAnimation* n) {
             return n->addAnimation(0, "run", true, 1.0f) == nullptr;
         }},
        {"setMix from",
         [](SkeletonAnimation* n) {
             return !n->setMix("run", "walk", 0.5f);
         }},
        {"setMix to",
         [](SkeletonAnimation* n) {
             return !n->setMix("walk", "run", 0.5f);
         }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        test::LogCapture capture;
        EXPECT_TRUE(call(node));
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0], "Skeleton: Animation not found: run\n");
        EXPECT_EQ(node->getCurrent(0), walk);
        EXPECT_EQ(walk->next, nullptr);
        EXPECT_TRUE(take().empty());
    }
}

TEST_F(SkeletonAnimationTest, MixesByName) {
    EXPECT_TRUE(node->setMix("walk", "wave", 0.5f));
    skAnimationStateData* data = node->getState()->data;
    const skSkeletonData* skeletonData = node->getSkeleton()->data;
    EXPECT_FLOAT_EQ(
        skAnimationStateData_getMix(data, skeletonData->animations[0], skeletonData->animations[1]), 0.5f);
    skTrackEntry* walk = node->setAnimation(0, "walk", true);
    node->update(0.5f);
    skTrackEntry* wave = node->setAnimation(0, "wave", true);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->previous, walk);
    EXPECT_FLOAT_EQ(wave->mixDuration, 0.5f);
}

// A complete listener that removes the node from its scene: the node, held by nothing else, lives
// until the update that reported is over.
TEST_F(SkeletonAnimationTest, ListenerMayRemoveTheNode) {
    Scene* scene = Scene::create();
    scene->addChild(node);
    runAndDraw(scene);
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(node->getReferenceCount(), 1u);
    SkeletonAnimation* removed = node;
    node->setCompleteListener([removed](int, int) { removed->removeFromParent(); });
    node->setAnimation(0, "walk", false);
    const ssize_t children = scene->getChildrenCount(); // the node and the scene's camera
    node->update(1.5f);
    EXPECT_EQ(scene->getChildrenCount(), children - 1);
    node = nullptr;
}

// A listener that replaces itself keeps running on its own copy.
TEST_F(SkeletonAnimationTest, ListenerMayReplaceItself) {
    const std::string said = "start seen";
    node->setStartListener([this, said](int) {
        node->setStartListener(nullptr);
        trace.push_back(said);
    });
    node->setAnimation(0, "walk", true);
    node->setAnimation(0, "wave", true);
    EXPECT_EQ(take(), (Trace{"start seen", "end 0"}));
}

// Listeners carried by a track entry hear the reports for that track; the entry deletes them.
TEST_F(SkeletonAnimationTest, TrackEntryListeners) {
    skTrackEntry* entry = node->setAnimation(0, "walk", true);
    ASSERT_NE(entry, nullptr);
    take();
    entry->rendererObject = new AnimationListeners(tracing(trace, "entry "));
    node->onTrackEntryEvent(0, SK_ANIMATION_COMPLETE, nullptr, 3);
    node->onTrackEntryEvent(1, SK_ANIMATION_START, nullptr, 0);
    EXPECT_EQ(take(), Trace{"entry complete 0 3"});
    node->addAnimation(1, "wave", true, 0.0f);
    node->onTrackEntryEvent(1, SK_ANIMATION_START, nullptr, 0);
    EXPECT_TRUE(take().empty());
    node->clearTracks(); // the records go with their entries
    EXPECT_EQ(take(), (Trace{"end 0", "end 1"}));
}

// The state's per-entry listener, as a node layer connects it: the node reports to the listeners
// that the track's current entry carries.
void reportToEntry(skAnimationState* state, int trackIndex, skEventType type, skEvent* event, int loopCount) {
    static_cast<SkeletonAnimation*>(state->rendererObject)
        ->onTrackEntryEvent(trackIndex, type, event, loopCount);
}

// Listeners carried by an entry hear its end, whether it is replaced, played out or cleared.
TEST_F(SkeletonAnimationTest, TrackEntryListenersHearTheirEntrysEnd) {
    const std::vector<std::pair<const char*, std::function<void(SkeletonAnimation*)>>> endings = {
        {"replaced",
         [](SkeletonAnimation* n) {
             n->setAnimation(0, "wave", false);
         }},
        {"played out",
         [](SkeletonAnimation* n) {
             n->update(1.5f), n->update(0.1f);
         }},
        {"cleared",
         [](SkeletonAnimation* n) {
             n->clearTrack(0);
         }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        skTrackEntry* entry = node->setAnimation(0, "walk", false);
        ASSERT_NE(entry, nullptr);
        entry->listener = reportToEntry;
        entry->rendererObject = new AnimationListeners(tracing(trace, "entry "));
        take();
        end(node);
        const Trace reports = take();
        EXPECT_EQ(std::count(reports.begin(), reports.end(), "entry end 0"), 1);
        node->clearTracks();
        take();
    }
}

// A fresh state: the tracks and mixes of the old one are gone, its entries freed without reports,
// and the new one reports to the node as the first did.
TEST_F(SkeletonAnimationTest, InitializeGivesAFreshState) {
    ASSERT_TRUE(node->setMix("walk", "wave", 0.5f));
    node->setAnimation(0, "walk", true)->rendererObject = new AnimationListeners(tracing(trace, "entry "));
    node->addAnimation(0, "wave", false);
    const skAnimationState* before = node->getState();
    take();
    node->initialize();
    EXPECT_NE(node->getState(), before);
    EXPECT_EQ(node->getCurrent(0), nullptr);
    EXPECT_TRUE(take().empty());
    node->setAnimation(0, "walk", false);
    skTrackEntry* wave = node->setAnimation(0, "wave", false);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->mixDuration, 0.0f);
    EXPECT_EQ(take(), (Trace{"start 0", "end 0", "start 0"}));
}

// The node plays over shared data that it does not own.
TEST_F(SkeletonAnimationTest, NodesShareData) {
    SkeletonAnimation* other = SkeletonAnimation::createWithData(node->getSkeleton()->data);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->getSkeleton(), node->getSkeleton());
    EXPECT_NE(other->setAnimation(0, "walk", false), nullptr);
    other->update(0.5f);
    EXPECT_FLOAT_EQ(other->findBone("arm")->worldX, 20.0f);
    EXPECT_FLOAT_EQ(armX(), 0.0f);
    EXPECT_EQ(node->getCurrent(0), nullptr);
}

} // namespace
} // namespace kovra
