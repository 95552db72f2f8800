// The grade label and the hourglass read back through the engine with their atlas: names, full size
// when measured, a grade that is gone by its end, an hourglass standing on its origin and turning
// over without a seam, pictures where they belong, and the same bytes on every run.
#include "tools/assetgen/IndicatorSkeletons.h"

#include "tools/assetgen/AssetManifest.h"

#include "engine/skeleton/Animation.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Slot.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/tools/assetgen/SkeletonFilesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra::assetgen {
namespace {

using skel::SkeletonAnimation;

const SkeletonFile& fileOfKind(SkeletonKind kind) {
    for (const SkeletonFile& file : skeletonFiles()) {
        if (file.kind == kind) {
            return file;
        }
    }
    ADD_FAILURE() << "no skeleton file of the kind";
    return skeletonFiles().front();
}

// The grade label and the hourglass, generated once with their atlas.
class IndicatorSkeletonsTest : public SkeletonFilesFixture<writeIndicatorSkeletons> {
protected:
    // The node with the animation set and advanced by `time`, as the game measures it after update.
    static SkeletonAnimation* playing(SkeletonKind kind, const std::string& animation, bool loop,
                                      float time) {
        SkeletonAnimation* node =
            SkeletonAnimation::createWithFile(std::string(fileOfKind(kind).file), "s1.atlas");
        if (node != nullptr) {
            node->setAnimation(0, animation, loop);
            node->update(time);
        }
        return node;
    }
};

TEST_F(IndicatorSkeletonsTest, BothLoadWithExactlyTheirAnimations) {
    test::LogCapture log;
    for (SkeletonKind kind : {SkeletonKind::ScoreTag, SkeletonKind::Hourglass}) {
        const SkeletonFile& file = fileOfKind(kind);
        SCOPED_TRACE(file.file);
        SkeletonAnimation* node = SkeletonAnimation::createWithFile(std::string(file.file), "s1.atlas");
        ASSERT_NE(node, nullptr);
        const skSkeletonData* data = node->getSkeleton()->data;
        std::vector<std::string> names;
        for (int i = 0; i < data->animationsCount; ++i) {
            names.emplace_back(data->animations[i]->name);
            EXPECT_GT(data->animations[i]->duration, 0.0f) << names.back();
        }
        EXPECT_EQ(names, requiredAnimations(file));
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST_F(IndicatorSkeletonsTest, EveryGradeShowsItsWordAtFullSizeAtOnce) {
    SkeletonAnimation* first = playing(SkeletonKind::ScoreTag, "perfect", false, 0.0f);
    ASSERT_NE(first, nullptr);
    const Rect perfect = first->getBoundingBox();
    EXPECT_GT(perfect.size.height, 60.0f);
    EXPECT_GT(perfect.size.width, perfect.size.height);
    std::vector<const skAttachment*> words;
    for (const std::string& grade : requiredAnimations(fileOfKind(SkeletonKind::ScoreTag))) {
        SCOPED_TRACE(grade);
        SkeletonAnimation* node = playing(SkeletonKind::ScoreTag, grade, false, 0.0f);
        ASSERT_NE(node, nullptr);
        const Rect box = node->getBoundingBox();
        // One scale, measured on "perfect", serves every word.
        EXPECT_NEAR(box.size.height, perfect.size.height, 0.5f);
        EXPECT_NEAR(box.getMidX(), 0.0f, 1.0f);
        EXPECT_NEAR(box.getMidY(), 0.0f, 1.0f);
        const skSlot* tag = node->findSlot("tag");
        ASSERT_NE(tag, nullptr);
        ASSERT_NE(tag->attachment, nullptr);
        EXPECT_EQ(tag->a, 1.0f);
        EXPECT_EQ(std::find(words.begin(), words.end(), tag->attachment), words.end());
        words.push_back(tag->attachment);
    }
}

// Nothing in the game hides a grade after its animation: the animation must, and stay so.
TEST_F(IndicatorSkeletonsTest, EveryGradePopsAndIsGoneByItsEnd) {
    for (const std::string& grade : requiredAnimations(fileOfKind(SkeletonKind::ScoreTag))) {
        SCOPED_TRACE(grade);
        SkeletonAnimation* node = playing(SkeletonKind::ScoreTag, grade, false, 0.0f);
        ASSERT_NE(node, nullptr);
        const skAnimation* animation = skSkeletonData_findAnimation(node->getSkeleton()->data, grade.c_str());
        ASSERT_NE(animation, nullptr);
        EXPECT_GE(animation->duration, 0.6f);
        EXPECT_LE(animation->duration, 0.8f);
        const float rest = node->getBoundingBox().size.height;
        node->update(0.075f);
        EXPECT_GT(node->getBoundingBox().size.height, 1.1f * rest);
        node->update(animation->duration);
        node->update(1.0f);
        const skSlot* tag = node->findSlot("tag");
        ASSERT_NE(tag, nullptr);
        EXPECT_TRUE(tag->attachment == nullptr || tag->a == 0.0f);
    }
}

TEST_F(IndicatorSkeletonsTest, HourglassStandsOnItsOriginAtFullSize) {
    const std::string name = requiredAnimations(fileOfKind(SkeletonKind::Hourglass)).front();
    SkeletonAnimation* node = playing(SkeletonKind::Hourglass, name, true, 0.0f);
    ASSERT_NE(node, nullptr);
    const Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.getMinY(), 0.0f, 1.0f);
    EXPECT_NEAR(box.getMidX(), 0.0f, 1.0f);
    EXPECT_GT(box.size.height, 150.0f);
    EXPECT_LT(box.size.width, box.size.height);
}

// The corners of the one heap of sand on show; empty when there is not exactly one.
std::vector<float> sandCorners(const skSkeleton* skeleton) {
    std::vector<float> corners;
    int heaps = 0;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        const skSlot* slot = skeleton->slots[i];
        if (slot->attachment == nullptr || std::string(slot->attachment->name) != "sand") {
            continue;
        }
        ++heaps;
        corners.resize(8);
        skRegionAttachment_computeWorldVertices(reinterpret_cast<const skRegionAttachment*>(slot->attachment),
                                                slot->bone, corners.data());
    }
    return heaps == 1 ? corners : std::vector<float>{};
}

// The sand runs down and the glass turns over: the turned glass, full on top, looks like the start,
// so the loop has no seam.
TEST_F(IndicatorSkeletonsTest, HourglassLoopsWithoutASeam) {
    const std::string name = requiredAnimations(fileOfKind(SkeletonKind::Hourglass)).front();
    SkeletonAnimation* node = playing(SkeletonKind::Hourglass, name, true, 0.0f);
    ASSERT_NE(node, nullptr);
    skSkeleton* skeleton = node->getSkeleton();
    const skAnimation* animation = skSkeletonData_findAnimation(skeleton->data, name.c_str());
    ASSERT_NE(animation, nullptr);
    EXPECT_GE(animation->duration, 0.8f);
    EXPECT_LE(animation->duration, 1.5f);
    const Rect start = node->getBoundingBox();
    const std::vector<float> full = sandCorners(skeleton);
    ASSERT_EQ(full.size(), 8u);
    applyAt(node, animation, animation->duration - 1e-4f);
    const Rect end = node->getBoundingBox();
    EXPECT_NEAR(end.getMinX(), start.getMinX(), 1.0f);
    EXPECT_NEAR(end.getMaxX(), start.getMaxX(), 1.0f);
    EXPECT_NEAR(end.getMinY(), start.getMinY(), 1.0f);
    EXPECT_NEAR(end.getMaxY(), start.getMaxY(), 1.0f);
    const std::vector<float> turned = sandCorners(skeleton);
    ASSERT_EQ(turned.size(), 8u);
    for (std::size_t i = 0; i < full.size(); ++i) {
        EXPECT_NEAR(turned[i], full[i], 1.0f) << i;
    }
}

TEST_F(IndicatorSkeletonsTest, RendersTheWordAndTheHourglassWhereTheyStand) {
    const int centre = test::kHeadlessGLWidth / 2;
    SkeletonAnimation* tag = playing(SkeletonKind::ScoreTag, "perfect", false, 0.0f);
    ASSERT_NE(tag, nullptr);
    tag->setScale(0.4f);
    tag->setPosition(static_cast<float>(centre), static_cast<float>(centre));
    show(tag);
    EXPECT_GT(test::readPixel(centre, centre).a, 0);
    SkeletonAnimation* glass = playing(SkeletonKind::Hourglass, "hourglass", true, 0.0f);
    ASSERT_NE(glass, nullptr);
    glass->setPosition(static_cast<float>(centre), 20.0f);
    show(glass);
    // The bottom cap sits just above the origin; nothing is drawn below it.
    const Color4B cap = test::readPixel(centre, 25);
    EXPECT_GT(cap.r, cap.b);
    const Color4B below = test::readPixel(centre, 10);
    const Color4B background = test::readPixel(2, 2);
    EXPECT_EQ(below.r, background.r);
    EXPECT_EQ(below.g, background.g);
    EXPECT_EQ(below.b, background.b);
}

TEST_F(IndicatorSkeletonsTest, GeneratesTheSameBytesEveryRun) {
    expectSameBytesAgain();
}

} // namespace
} // namespace kovra::assetgen
