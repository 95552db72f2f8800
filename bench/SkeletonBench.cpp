// Skeletal animation per frame: 100 skeletons of 30 bones, each playing a looping animation, timed
// for the state update, the apply and the world transform. At exit it prints
// "skeletons=100 bones=30 update_us_per_skeleton=X" for the last run.
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/AnimationStateData.h"
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/Event.h"
#include "engine/skeleton/EventData.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Timeline.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace kovra {
namespace {

constexpr int kSkeletons = 100;
constexpr int kBones = 30;
constexpr float kStep = 1.0f / 60.0f;

// Prints the figure of the last run once, after the benchmark table.
struct LastResult {
    ~LastResult() {
        if (usPerSkeleton >= 0.0) {
            std::printf("skeletons=%d bones=%d update_us_per_skeleton=%.3f\n", kSkeletons, kBones,
                        usPerSkeleton);
        }
    }
    double usPerSkeleton = -1.0;
};

LastResult& lastResult() {
    static LastResult result;
    return result;
}

// Bone i hangs from bone (i - 1) / 2. The one-second animation turns every bone through four
// eased keys, moves every third bone and fires two events.
skSkeletonData* createData() {
    skSkeletonData* data = skSkeletonData_create();
    data->bones = skNewArray(skBoneData*, kBones);
    for (int i = 0; i < kBones; ++i) {
        const std::string name = "bone" + std::to_string(i);
        skBoneData* bone = skBoneData_create(name.c_str(), i == 0 ? nullptr : data->bones[(i - 1) / 2]);
        bone->x = 10.0f;
        bone->rotation = 5.0f;
        bone->length = 10.0f;
        data->bones[data->bonesCount++] = bone;
    }
    data->events = skNewArray(skEventData*, 1);
    data->events[data->eventsCount++] = skEventData_create("step");

    skAnimation* animation = skAnimation_create("run", kBones + kBones / 3 + 1);
    animation->duration = 1.0f;
    for (int i = 0; i < kBones; ++i) {
        skRotateTimeline* rotate = skRotateTimeline_create(4);
        rotate->boneIndex = i;
        for (int frame = 0; frame < 4; ++frame) {
            skRotateTimeline_setFrame(rotate, frame, static_cast<float>(frame) / 3.0f,
                                      frame % 2 ? 20.0f : -20.0f);
            if (frame < 3) {
                skCurveTimeline_setCurve(&rotate->super, frame, 0.25f, 0.0f, 0.75f, 1.0f);
            }
        }
        skAnimation_addTimeline(animation, &rotate->super.super);
        if (i % 3 == 0) {
            skTranslateTimeline* translate = skTranslateTimeline_create(2);
            translate->boneIndex = i;
            skTranslateTimeline_setFrame(translate, 1, 1.0f, 4.0f, 2.0f);
            skAnimation_addTimeline(animation, &translate->super.super);
        }
    }
    skEventTimeline* events = skEventTimeline_create(2);
    skEventTimeline_setFrame(events, 0, 0.25f, skEvent_create(data->events[0]));
    skEventTimeline_setFrame(events, 1, 0.75f, skEvent_create(data->events[0]));
    skAnimation_addTimeline(animation, &events->super);
    data->animations = skNewArray(skAnimation*, 1);
    data->animations[data->animationsCount++] = animation;
    return data;
}

// One skeleton with its animation state, started at its own point of the loop.
struct Figure {
    skSkeleton* skeleton;
    skAnimationState* state;
};

void BM_SkeletonUpdate(benchmark::State& benchState) {
    skSkeletonData* data = createData();
    skAnimationStateData* stateData = skAnimationStateData_create(data);
    std::vector<Figure> figures;
    for (int i = 0; i < kSkeletons; ++i) {
        Figure figure{skSkeleton_create(data), skAnimationState_create(stateData)};
        skAnimationState_setAnimation(figure.state, 0, data->animations[0], 1);
        skAnimationState_update(figure.state, static_cast<float>(i) * 0.01f);
        figures.push_back(figure);
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : benchState) {
        for (const Figure& figure : figures) {
            skAnimationState_update(figure.state, kStep);
            skAnimationState_apply(figure.state, figure.skeleton);
            skSkeleton_updateWorldTransform(figure.skeleton);
        }
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(figures.back().skeleton->bones[kBones - 1]->worldX);
    const double frames = static_cast<double>(benchState.iterations());
    lastResult().usPerSkeleton = elapsed.count() / (frames * kSkeletons);
    bench::reportPerItem(benchState, "per_skeleton");

    for (const Figure& figure : figures) {
        skAnimationState_dispose(figure.state);
        skSkeleton_dispose(figure.skeleton);
    }
    skAnimationStateData_dispose(stateData);
    skSkeletonData_dispose(data);
}

} // namespace
} // namespace kovra

BENCHMARK(kovra::BM_SkeletonUpdate)->Arg(kovra::kSkeletons);
