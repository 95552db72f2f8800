// Skeleton defs written as JSON and read back by the engine's skeleton reader: every kind of key
// the generator writes arrives with the meaning it was built with.
#include "tools/assetgen/SkeletonDef.h"
#include "tools/assetgen/SpriteSheetWriter.h"

#include "engine/skeleton/Animation.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/Slot.h"
#include "engine/skeleton/SlotData.h"
#include "tests/support/HeadlessGL.h"
#include "tests/tools/assetgen/GeneratedFiles.h"

#include <gtest/gtest.h>

#include <optional>

namespace kovra::assetgen {
namespace {

// Builds a chain of three bones (root, arm, hand) with two slots. The wave animation uses one
// timeline of each kind: an eased rotate, a scale, a stepped translate, an attachment swap and a
// colour change.
SkeletonDef armDef() {
    SkeletonDef def;
    def.addBone({.name = "root"});
    def.addBone({.name = "arm", .parent = "root", .x = 10, .y = 20, .rotation = 90, .length = 50});
    def.addBone({.name = "hand", .parent = "arm", .x = 50, .scaleX = -1});
    def.addSlot({.name = "arm", .bone = "arm", .attachment = "skin"});
    // The slot colour's alpha is read back later as 128/255.
    def.addSlot({.name = "glow", .bone = "hand", .color = "ff000080", .additive = true});
    def.addRegion("arm", {.name = "skin", .path = "test/skin", .x = 25, .width = 50, .height = 10});
    def.addRegion("arm", {.name = "sleeve", .path = "test/skin", .x = 25, .width = 60, .height = 14});
    def.addRegion("glow", {.name = "test/glow", .width = 20, .height = 20});
    AnimationDef& wave = def.addAnimation("wave");
    wave.bone("arm").rotate = {{0.0f, 0.0f, Curve::easeInOut()}, {0.5f, 30.0f}, {1.0f, 0.0f}};
    wave.bone("hand").scale = {{0.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 0.5f}};
    wave.bone("hand").translate = {{0.0f, 0.0f, 0.0f, Curve::stepped()}, {0.25f, 5.0f, -5.0f}};
    wave.slot("arm").attachment = {{0.0f, "sleeve"}, {0.75f, std::nullopt}};
    wave.slot("glow").color = {{0.0f, "ffffffff"}, {0.5f, "ffffff00"}};
    return def;
}

// Writes an atlas named s1 holding two white 8 by 8 regions, test/skin and test/glow, then loads
// hd/s1.atlas from it. Every region path used by the def must be one of these two.
class SkeletonDefTest : public AssetRootFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AssetRootFixture::SetUp());
        RegionSet regions;
        Bitmap image(8, 8);
        image.clear(Rgba::grey(1.0f));
        regions.add("test/skin", image);
        regions.add("test/glow", image);
        AssetWriter writer(_assets->path());
        ASSERT_TRUE(writeSkeletonAtlas(writer, regions, "s1"));
        _atlas = skAtlas_createFromFile(_assets->fullPath("hd/s1.atlas").c_str(), nullptr);
        ASSERT_NE(_atlas, nullptr);
    }
    void TearDown() override {
        // SetUp can fail before the atlas is loaded, so it is disposed only if it exists.
        if (_atlas != nullptr) {
            skAtlas_dispose(_atlas);
        }
        AssetRootFixture::TearDown();
    }

    skSkeletonData* read(const std::string& text) {
        skSkeletonJson* json = skSkeletonJson_create(_atlas);
        skSkeletonData* data = skSkeletonJson_readSkeletonData(json, text.c_str());
        // The error text belongs to the reader, so it is copied before the reader is disposed. A
        // failed read returns null and leaves the reason in _error.
        _error = json->error != nullptr ? json->error : "";
        skSkeletonJson_dispose(json);
        return data;
    }

    skAtlas* _atlas = nullptr;
    std::string _error;
};

TEST_F(SkeletonDefTest, SetUpPoseReadsBack) {
    skSkeletonData* data = read(armDef().toJson(100, 200));
    ASSERT_NE(data, nullptr) << _error;
    const skBoneData* arm = skSkeletonData_findBone(data, "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_STREQ(arm->parent->name, "root");
    EXPECT_FLOAT_EQ(arm->x, 10.0f);
    EXPECT_FLOAT_EQ(arm->rotation, 90.0f);
    EXPECT_FLOAT_EQ(arm->length, 50.0f);
    // scaleY is never set in the def, so it reads back as the default of 1.
    EXPECT_FLOAT_EQ(skSkeletonData_findBone(data, "hand")->scaleX, -1.0f);
    EXPECT_FLOAT_EQ(skSkeletonData_findBone(data, "hand")->scaleY, 1.0f);
    const skSlotData* glow = skSkeletonData_findSlot(data, "glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_NEAR(glow->a, 128.0f / 255.0f, 1e-3f);
    EXPECT_TRUE(glow->additiveBlending);
    EXPECT_STREQ(skSkeletonData_findSlot(data, "arm")->attachmentName, "skin");
    skSkeletonData_dispose(data);
}

TEST_F(SkeletonDefTest, AnimationKeysApplyRelativeToTheSetUpPose) {
    skSkeletonData* data = read(armDef().toJson(100, 200));
    ASSERT_NE(data, nullptr) << _error;
    const skAnimation* wave = skSkeletonData_findAnimation(data, "wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_FLOAT_EQ(wave->duration, 1.0f);
    skSkeleton* skeleton = skSkeleton_create(data);
    struct Case {
        float time;
        float armRotation;
        float handScaleX;
        float handX;
        bool armVisible;
        float glowAlpha;
    };
    // Keys apply relative to the set-up pose. At time 0.5, the arm's rotation is 90 + 30 = 120.
    // The hand's x scale is the set-up -1 times the halfway key of 1.5, giving -1.5. The stepped
    // translate holds 0 (x 50) until its 0.25 key and then gives 50 + 5 = 55. At time 1, the scale
    // key of 2 gives -2, and the attachment cleared at 0.75 hides the arm. The glow's alpha falls
    // from 1 to 0 by time 0.5.
    for (const Case& c : std::vector<Case>{{0.0f, 90.0f, -1.0f, 50.0f, true, 1.0f},
                                           {0.5f, 120.0f, -1.5f, 55.0f, true, 0.0f},
                                           {1.0f, 90.0f, -2.0f, 55.0f, false, 0.0f}}) {
        SCOPED_TRACE(c.time);
        // Resetting before each apply keeps values from the previous time from carrying over.
        skSkeleton_setToSetupPose(skeleton);
        skAnimation_apply(wave, skeleton, -1.0f, c.time, 0, nullptr);
        EXPECT_NEAR(skSkeleton_findBone(skeleton, "arm")->rotation, c.armRotation, 1e-3f);
        EXPECT_NEAR(skSkeleton_findBone(skeleton, "hand")->scaleX, c.handScaleX, 1e-3f);
        EXPECT_NEAR(skSkeleton_findBone(skeleton, "hand")->x, c.handX, 1e-3f);
        EXPECT_EQ(skSkeleton_findSlot(skeleton, "arm")->attachment != nullptr, c.armVisible);
        EXPECT_NEAR(skSkeleton_findSlot(skeleton, "glow")->a, c.glowAlpha, 1e-3f);
    }
    skSkeleton_dispose(skeleton);
    skSkeletonData_dispose(data);
}

TEST_F(SkeletonDefTest, RegionPathsNameTheAtlasRegions) {
    const SkeletonDef def = armDef();
    // Paths are listed without repeats in order of first use. Skin and sleeve share test/skin, and
    // the glow region has no path, so its name is used instead.
    EXPECT_EQ(def.regionPaths(), (std::vector<std::string>{"test/skin", "test/glow"}));
    // A path missing from the atlas fails the whole file, as the game would see it.
    SkeletonDef broken = armDef();
    // This region has no path, so its name "missing" is looked up in the atlas, where no such
    // region exists.
    broken.addRegion("glow", {.name = "missing", .width = 4, .height = 4});
    EXPECT_EQ(read(broken.toJson(1, 1)), nullptr);
}

TEST(SkeletonDefTextTest, SameDefGivesTheSameText) {
    // Building the same def twice must give identical JSON text.
    EXPECT_EQ(armDef().toJson(1, 2), armDef().toJson(1, 2));
}

} // namespace
} // namespace kovra::assetgen
