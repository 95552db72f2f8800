// Skeletal animation per frame: 100 skeletons of 30 bones, each playing a looping animation, timed
// for the state update, the apply and the world transform, and, as skeleton nodes of 30 region
// attachments in a running scene on the headless EGL surface, for drawing: the scene's visit and the
// renderer's pass, which computes the attachments' vertices and submits them (the GPU's work is
// waited for outside the timing). At exit it prints
// "skeletons=100 bones=30 update_us_per_skeleton=X draw_us_per_skeleton=Y" for the last runs.
#include "bench/GLFloorLoop.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/AnimationStateData.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/Event.h"
#include "engine/skeleton/EventData.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Skin.h"
#include "engine/skeleton/SlotData.h"
#include "engine/skeleton/Timeline.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kovra {
namespace {

constexpr int kSkeletons = 100;
constexpr int kBones = 30;
constexpr float kStep = 1.0f / 60.0f;

// Prints the figures of the last runs once, after the benchmark table; a part that did not run is
// left out.
struct LastResult {
    ~LastResult() {
        if (usPerSkeleton < 0.0 && drawUsPerSkeleton < 0.0) {
            return;
        }
        std::printf("skeletons=%d bones=%d", kSkeletons, kBones);
        if (usPerSkeleton >= 0.0) {
            std::printf(" update_us_per_skeleton=%.3f", usPerSkeleton);
        }
        if (drawUsPerSkeleton >= 0.0) {
            std::printf(" draw_us_per_skeleton=%.3f", drawUsPerSkeleton);
        }
        std::printf("\n");
    }
    double usPerSkeleton = -1.0;
    double drawUsPerSkeleton = -1.0;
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

// ---- Drawing --------------------------------------------------------------------------------

constexpr int kPageSide = 64;
constexpr float kQuadSide = 12.0f;
constexpr int kWarmUpFrames = 3;

// The director over the headless surface, made once for every run; null without EGL.
Director* drawingDirector() {
    static Director* const director = []() -> Director* {
        std::unique_ptr<EglHeadlessSurface> surface = bench::createSurface("SkeletonBench");
        if (!surface) {
            return nullptr;
        }
        Director* made = Director::getInstance();
        made->setOpenGLView(GLViewImpl::createWithSurface(std::move(surface)));
        made->setProjection(Director::Projection::_2D);
        return made;
    }();
    return director;
}

// A white page with one region over all of it, built by hand: the page holds the texture.
struct Page {
    Page() : page(skAtlasPage_create(nullptr, "page")), region(skAtlasRegion_create()) {
        const std::vector<unsigned char> texels(kPageSide * kPageSide * 4, 0xFF);
        auto* image = new Image();
        auto* texture = new Texture2D();
        if (image->initWithRawData(texels.data(), static_cast<ssize_t>(texels.size()), kPageSide, kPageSide,
                                   8, true) &&
            texture->initWithImage(image)) {
            page->rendererObject = texture;
        } else {
            texture->release();
        }
        image->release();
        page->width = page->height = kPageSide;
        region->page = page;
        region->width = region->height = region->originalWidth = region->originalHeight = kPageSide;
        region->u2 = region->v2 = 1.0f;
    }
    ~Page() {
        skAtlasRegion_dispose(region);
        skAtlasPage_dispose(page); // releases the texture
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    skAtlasPage* page;
    skAtlasRegion* region;
};

// One slot per bone, each showing a square region of the page.
void addRegions(skSkeletonData* data, skAtlasRegion* region) {
    data->slots = skNewArray(skSlotData*, kBones);
    skSkin* skin = skSkin_create("default");
    for (int i = 0; i < kBones; ++i) {
        const std::string name = "slot" + std::to_string(i);
        skSlotData* slot = skSlotData_create(name.c_str(), data->bones[i]);
        skSlotData_setAttachmentName(slot, "quad");
        data->slots[data->slotsCount++] = slot;
        skRegionAttachment* quad = skRegionAttachment_create("quad");
        quad->width = quad->height = kQuadSide;
        quad->rendererObject = region;
        quad->regionWidth = quad->regionHeight = quad->regionOriginalWidth = quad->regionOriginalHeight =
            kPageSide;
        skRegionAttachment_setUVs(quad, region->u, region->v, region->u2, region->v2, 0);
        skRegionAttachment_updateOffset(quad);
        skSkin_addAttachment(skin, i, "quad", &quad->super);
    }
    data->skins = skNewArray(skSkin*, 1);
    data->skins[data->skinsCount++] = skin;
    data->defaultSkin = skin;
}

void BM_SkeletonDraw(benchmark::State& benchState) {
    Director* director = drawingDirector();
    if (!director) {
        benchState.SkipWithError("no headless EGL surface");
        return;
    }
    const Page page;
    skSkeletonData* data = createData();
    addRegions(data, page.region);
    Scene* scene = Scene::create();
    std::vector<skel::SkeletonAnimation*> nodes;
    for (int i = 0; i < kSkeletons; ++i) {
        skel::SkeletonAnimation* node = skel::SkeletonAnimation::createWithData(data);
        if (!node) {
            benchState.SkipWithError("no skeleton node");
            break;
        }
        node->setPosition(static_cast<float>(100 + (i % 10) * 80), static_cast<float>(100 + (i / 10) * 60));
        node->setScale(0.25f);
        node->setAnimation(0, "run", true);
        node->update(static_cast<float>(i) * 0.01f);
        scene->addChild(node);
        nodes.push_back(node);
    }
    // The scene enters at the next frame, and its camera with it.
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
    director->mainLoop();
    director->mainLoop();

    // The driver compiles its draw paths at the first draws: they are not what is measured.
    Renderer* renderer = director->getRenderer();
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        scene->render(renderer);
        KV_GL(Finish());
    }
    std::chrono::duration<double, std::micro> drawing{};
    for (auto _ : benchState) {
        for (skel::SkeletonAnimation* node : nodes) {
            node->update(kStep);
        }
        const auto start = std::chrono::steady_clock::now();
        scene->render(renderer);
        drawing += std::chrono::steady_clock::now() - start;
        KV_GL(Finish());
    }
    if (benchState.iterations() > 0) {
        const double frames = static_cast<double>(benchState.iterations());
        lastResult().drawUsPerSkeleton = drawing.count() / (frames * kSkeletons);
        bench::reportPerItem(benchState, "per_skeleton");
    }

    // The next run's scene replaces this one (a frame may be skipped); the nodes go with it, before
    // the data.
    director->replaceScene(Scene::create());
    director->mainLoop();
    director->mainLoop();
    skSkeletonData_dispose(data);
}

} // namespace
} // namespace kovra

BENCHMARK(kovra::BM_SkeletonUpdate)->Arg(kovra::kSkeletons);
BENCHMARK(kovra::BM_SkeletonDraw)->Arg(kovra::kSkeletons);
