// Skeleton pose: allocation hooks, world transforms, skins and attachments, and world vertices.
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/AnimationStateData.h"
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/MeshAttachment.h"
#include "engine/skeleton/SkinnedMeshAttachment.h"
#include "engine/skeleton/Slot.h"

#include "tests/engine/skeleton/SkeletonBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace kovra {
namespace {

using test::Figure;

// Tolerance for the pose checks. Results pass through sines and cosines, so a value such as cos
// 90° comes out as a tiny residue rather than exactly 0, and exact equality would fail.
constexpr float kPoseEpsilon = 1e-4f;

// ---- Runtime helpers ------------------------------------------------------------------------

int s_mallocs = 0;
int s_frees = 0;
// Counts calls to the debug hook. The test compares it with s_mallocs, since the debug hook
// forwards to countingMalloc.
int s_debugCalls = 0;
// Line number from the latest debug allocation; only checked to be positive.
int s_lastLine = 0;

// Counts every call, including zero-size ones, then forwards to std::malloc.
void* countingMalloc(std::size_t size) {
    ++s_mallocs;
    return std::malloc(size);
}

void countingFree(void* pointer) {
    // Only non-null pointers are counted. Freeing null is allowed by std::free, and counting it
    // would push s_frees above s_mallocs.
    if (pointer) {
        ++s_frees;
    }
    std::free(pointer);
}

// Ignores the file name and keeps the line. It then allocates through countingMalloc, so
// s_debugCalls equals s_mallocs only when every counted allocation arrives through this hook.
void* recordingDebugMalloc(std::size_t size, const char*, int line) {
    ++s_debugCalls;
    s_lastLine = line;
    return countingMalloc(size);
}

// Every allocation of a figure, its skeleton and an animation state goes through the pair of
// functions and is given back.
TEST(SkeletonRuntime, AllocationsGoThroughTheHooksAndBalance) {
    // The counters are globals shared by the whole test binary, so they start from zero here.
    s_mallocs = s_frees = s_debugCalls = 0;
    skSetMallocFunctions(countingMalloc, countingFree);
    skSetDebugMallocFunction(recordingDebugMalloc);
    {
        // The figure lives in an inner scope so its destructor runs while the counting hooks are
        // still installed; its frees are then part of the balance checked below.
        Figure figure;
        skAnimation* animation = test::addAnimation(figure.data, "wave", 1.0f, 0);
        skAnimationStateData* stateData = skAnimationStateData_create(figure.data);
        skAnimationState* state = skAnimationState_create(stateData);
        skAnimationState_setAnimation(state, 0, animation, 1);
        // The state is disposed before the data it was created from, the reverse of creation.
        skAnimationState_dispose(state);
        skAnimationStateData_dispose(stateData);
    }
    // The hooks are cleared before the checks, so later tests in the same binary do not touch
    // these counters.
    skSetDebugMallocFunction(nullptr);
    skSetMallocFunctions(nullptr, nullptr);
    // A floor showing the hooks really saw the many objects built, not just one or two.
    EXPECT_GT(s_mallocs, 20);
    // Equal counts mean no allocation went through the plain hook alone.
    EXPECT_EQ(s_debugCalls, s_mallocs);
    EXPECT_GT(s_lastLine, 0);
    // Every allocation made in the scope was given back through countingFree.
    EXPECT_EQ(s_frees, s_mallocs);
}

TEST(SkeletonRuntime, CallocRefusesAnOverflowingProduct) {
    // The true product is almost twice SIZE_MAX, so it cannot be represented. The call must return
    // null rather than allocate the wrapped size.
    EXPECT_EQ(skCalloc(std::numeric_limits<std::size_t>::max() / 2, 4), nullptr);
}

// Wrapping agrees with repeated steps of 360 and takes constant time for huge angles.
TEST(SkeletonRuntime, WrapDegrees) {
    struct Case {
        float angle;
        float wrapped;
    };
    // The result stays in -180..180, with ±180 kept as given. Examples: 190 - 360 = -170, 540 -
    // 360 = 180, 1000.5 - 3 × 360 = -79.5 and 725.25 - 2 × 360 = 5.25.
    const Case cases[] = {{0.0f, 0.0f},       {180.0f, 180.0f},  {-180.0f, -180.0f},
                          {190.0f, -170.0f},  {-190.0f, 170.0f}, {540.0f, 180.0f},
                          {-540.0f, -180.0f}, {1000.5f, -79.5f}, {725.25f, 5.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_FLOAT_EQ(skWrapDegrees(c.angle), c.wrapped);
    }
    // At 1e30 the float spacing is far larger than 360, so subtracting 360 would never change the
    // value. Only the bound is checked, because the exact residue has no meaning there.
    EXPECT_LE(std::fabs(skWrapDegrees(1e30f)), 180.0f);
    // Infinity has no wrapped angle and must come back as NaN rather than loop.
    EXPECT_TRUE(std::isnan(skWrapDegrees(std::numeric_limits<float>::infinity())));
}

TEST(SkeletonRuntime, TruncateToIntSaturates) {
    // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2.
    EXPECT_EQ(skTruncateToInt(2.9f), 2);
    EXPECT_EQ(skTruncateToInt(-2.9f), -2);
    // A plain cast of NaN or of an out-of-range float to int is undefined behaviour in C++. Here
    // NaN gives 0 and huge values clamp to the int limits.
    EXPECT_EQ(skTruncateToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(skTruncateToInt(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(skTruncateToInt(-1e20f), std::numeric_limits<int>::min());
}

// ---- Building -------------------------------------------------------------------------------

TEST(SkeletonPose, CreateBuildsTheSetupPose) {
    Figure figure;
    skSkeleton* skeleton = figure.skeleton;
    ASSERT_NE(skeleton, nullptr);
    // The figure has three bones (root, upper, lower), and root must be bones[0].
    ASSERT_EQ(skeleton->bonesCount, 3);
    EXPECT_EQ(skeleton->root, skeleton->bones[0]);
    EXPECT_EQ(figure.bone("lower")->parent, figure.bone("upper"));
    EXPECT_EQ(figure.slot("arm")->bone, figure.bone("upper"));
    EXPECT_STREQ(figure.slot("arm")->attachment->name, "hand");
    // Draw order starts in slot order: body first, then arm.
    EXPECT_EQ(skeleton->drawOrder[0], figure.slot("body"));
    EXPECT_EQ(skeleton->drawOrder[1], figure.slot("arm"));
    EXPECT_FLOAT_EQ(skeleton->a, 1.0f);
    EXPECT_FLOAT_EQ(figure.bone("upper")->rotationIK, 90.0f);
    // World fields are still zero after creation; they are filled only by
    // skSkeleton_updateWorldTransform.
    EXPECT_FLOAT_EQ(figure.bone("upper")->worldX, 0.0f);
}

TEST(SkeletonPose, DataWithoutBonesMakesNoSkeleton) {
    skSkeletonData* data = skSkeletonData_create();
    // No bones means no root, so creation returns null. The data is still disposed by the caller.
    EXPECT_EQ(skSkeleton_create(data), nullptr);
    skSkeletonData_dispose(data);
}

TEST(SkeletonPose, NamesAreCopiedAndLookupsAreExact) {
    char name[] = "Root";
    skBoneData* bone = skBoneData_create(name, nullptr);
    // Changing the source buffer after creation shows the bone kept its own copy of the name.
    name[0] = 'X';
    EXPECT_STREQ(bone->name, "Root");
    skBoneData_dispose(bone);

    Figure figure;
    EXPECT_EQ(skSkeletonData_findBoneIndex(figure.data, "lower"), 2);
    // Lookups are case-sensitive, and a null name gives -1 instead of being dereferenced.
    EXPECT_EQ(skSkeletonData_findBoneIndex(figure.data, "Lower"), -1);
    EXPECT_EQ(skSkeletonData_findSlotIndex(figure.data, "arm"), 1);
    EXPECT_EQ(skSkeletonData_findSlotIndex(figure.data, nullptr), -1);
    EXPECT_EQ(skSkeleton_findBone(figure.skeleton, "ROOT"), nullptr);
    EXPECT_EQ(skSkeleton_findSlot(figure.skeleton, "leg"), nullptr);
    // The default skin is reachable by name as "default".
    EXPECT_EQ(skSkeletonData_findSkin(figure.data, "default"), figure.data->defaultSkin);
}

// ---- World transforms -----------------------------------------------------------------------

// Root at (10, 20); upper at (5, 0) in root, turned 90; lower at (10, 0) in upper.
TEST(SkeletonPose, WorldTransforms) {
    struct Expected {
        float worldX, worldY, m00, m01, m10, m11, worldRotation;
    };
    struct Case {
        const char* name;
        std::function<void(Figure&)> pose;
        const char* bone;
        Expected expected;
    };
    const Case cases[] = {
        {"root", [](Figure&) {}, "root", {10, 20, 1, 0, 0, 1, 0}},
        {"child turned", [](Figure&) {}, "upper", {15, 20, 0, -1, 1, 0, 90}},
        {"grandchild", [](Figure&) {}, "lower", {15, 30, 0, -1, 1, 0, 90}},
        {"scale inherited",
         [](Figure& f) { f.bone("root")->scaleX = f.bone("root")->scaleY = 2; },
         "lower",
         {20, 40, 0, -2, 2, 0, 90}},
        {"scale not inherited",
         [](Figure& f) {
             f.bone("root")->scaleX = f.bone("root")->scaleY = 2;
             // bones[1] is upper's data. With its inheritScale off, upper's matrix stays unscaled,
             // but its (5, 0) is still placed through root's doubled scale, giving (20, 20).
             // Lower, 10 along upper's unscaled axis, then lands at (20, 30).
             f.data->bones[1]->inheritScale = 0;
         },
         "lower",
         {20, 30, 0, -1, 1, 0, 90}},
        {"rotation inherited",
         [](Figure& f) { f.bone("root")->rotation = 90; },
         "upper",
         {10, 25, -1, 0, 0, -1, 180}},
        {"rotation not inherited",
         [](Figure& f) {
             f.bone("root")->rotation = 90;
             // Upper keeps its own 90° although root turned 90. Upper's position is still rotated
             // by root to (10, 25), and lower lands 10 above it at (10, 35).
             f.data->bones[1]->inheritRotation = 0;
         },
         "lower",
         {10, 35, 0, -1, 1, 0, 90}},
        {"flipX root", [](Figure& f) { f.skeleton->flipX = 1; }, "root", {-10, 20, -1, 0, 0, 1, 0}},
        {"flipX grandchild", [](Figure& f) { f.skeleton->flipX = 1; }, "lower", {-15, 30, 0, 1, 1, 0, 90}},
        {"flipY grandchild", [](Figure& f) { f.skeleton->flipY = 1; }, "lower", {15, -30, 0, -1, -1, 0, 90}},
        {"both flips",
         [](Figure& f) { f.skeleton->flipX = f.skeleton->flipY = 1; },
         "lower",
         {-15, -30, 0, 1, -1, 0, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh figure per case, so one case's pose cannot carry over into the next.
        Figure figure;
        c.pose(figure);
        skSkeleton_updateWorldTransform(figure.skeleton);
        const skBone* bone = figure.bone(c.bone);
        EXPECT_NEAR(bone->worldX, c.expected.worldX, kPoseEpsilon);
        EXPECT_NEAR(bone->worldY, c.expected.worldY, kPoseEpsilon);
        EXPECT_NEAR(bone->m00, c.expected.m00, kPoseEpsilon);
        EXPECT_NEAR(bone->m01, c.expected.m01, kPoseEpsilon);
        EXPECT_NEAR(bone->m10, c.expected.m10, kPoseEpsilon);
        EXPECT_NEAR(bone->m11, c.expected.m11, kPoseEpsilon);
        EXPECT_NEAR(bone->worldRotation, c.expected.worldRotation, kPoseEpsilon);
    }
}

// worldToLocal undoes localToWorld, also under non-uniform scale and either flip.
TEST(SkeletonPose, WorldToLocalInvertsLocalToWorld) {
    struct Case {
        const char* name;
        float scaleX, scaleY;
        int flipX, flipY;
    };
    const Case cases[] = {{"plain", 1, 1, 0, 0},
                          {"uniform scale", 2, 2, 0, 0},
                          {"non-uniform scale", 2, 0.5f, 0, 0},
                          {"flipX", 1, 1, 1, 0},
                          {"flipY", 1, 1, 0, 1},
                          {"both flips", 1, 1, 1, 1},
                          {"flipX with non-uniform scale", 3, 0.5f, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        skBone* upper = figure.bone("upper");
        // 30° leaves every matrix entry non-zero, so any mix-up of entries in the inverse shows
        // up.
        upper->rotation = 30.0f;
        upper->scaleX = c.scaleX;
        upper->scaleY = c.scaleY;
        figure.skeleton->flipX = c.flipX;
        // Flips and non-uniform scale make the matrix non-orthogonal or negate its determinant.
        // worldToLocal must invert the full matrix, not just transpose a rotation.
        figure.skeleton->flipY = c.flipY;
        skSkeleton_updateWorldTransform(figure.skeleton);
        float worldX;
        float worldY;
        // An arbitrary local point with both components non-zero and of unequal size.
        skBone_localToWorld(upper, 3.0f, -7.0f, &worldX, &worldY);
        float localX;
        float localY;
        skBone_worldToLocal(upper, worldX, worldY, &localX, &localY);
        EXPECT_NEAR(localX, 3.0f, kPoseEpsilon);
        EXPECT_NEAR(localY, -7.0f, kPoseEpsilon);
    }
}

TEST(SkeletonPose, SkeletonClockAndAttachmentTime) {
    Figure figure;
    // The skeleton clock accumulates: 1.5 + 0.25 = 1.75.
    skSkeleton_update(figure.skeleton, 1.5f);
    skSlot* arm = figure.slot("arm");
    // Setting the attachment, even to null, restarts the slot's attachment clock. The clock then
    // reads only the 0.25 that follows.
    skSlot_setAttachment(arm, nullptr);
    skSkeleton_update(figure.skeleton, 0.25f);
    EXPECT_FLOAT_EQ(figure.skeleton->time, 1.75f);
    EXPECT_FLOAT_EQ(skSlot_getAttachmentTime(arm), 0.25f);
}

// ---- Skins and attachments ------------------------------------------------------------------

TEST(SkeletonPose, SetAttachment) {
    struct Case {
        const char* name;
        const char* slot;
        const char* attachment;
        int result;
        const char* shown; // arm's attachment afterwards, null for none
    };
    // The call returns 1 and shows the attachment on success, and returns 0 leaving the slot
    // unchanged otherwise. "box" belongs to body, so the lookup under arm's slot index fails;
    // "leg" names no slot.
    const Case cases[] = {
        {"another attachment", "arm", "fist", 1, "fist"},
        {"null hides the slot", "arm", nullptr, 1, nullptr},
        {"unknown attachment keeps the slot", "arm", "claw", 0, "hand"},
        {"attachment of another slot", "arm", "box", 0, "hand"},
        {"unknown slot", "leg", "fist", 0, "hand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        EXPECT_EQ(skSkeleton_setAttachment(figure.skeleton, c.slot, c.attachment), c.result);
        // Arm is always inspected, so the unknown-slot case proves nothing else changed.
        const skAttachment* shown = figure.slot("arm")->attachment;
        if (c.shown) {
            ASSERT_NE(shown, nullptr);
            EXPECT_STREQ(shown->name, c.shown);
        } else {
            EXPECT_EQ(shown, nullptr);
        }
    }
}

TEST(SkeletonPose, SkinLookups) {
    Figure figure;
    skSkin* skin = figure.data->defaultSkin;
    // The skin already has a "fist" on slot 1; the later entry of the same slot and name is the
    // one returned.
    skRegionAttachment* later = test::addRegion(skin, 1, "fist", 7.0f, 7.0f);
    EXPECT_EQ(skSkin_getAttachment(skin, 1, "fist"), &later->super);
    // Index -1 and index 2 lie outside the two slots and give null rather than reading out of
    // range.
    EXPECT_EQ(skSkeleton_getAttachmentForSlotIndex(figure.skeleton, -1, "fist"), nullptr);
    EXPECT_EQ(skSkeleton_getAttachmentForSlotIndex(figure.skeleton, 2, "fist"), nullptr);
    EXPECT_EQ(skSkeleton_getAttachmentForSlotName(figure.skeleton, "arm", "fist"), &later->super);

    // The skeleton's own skin is searched first, then the default skin.
    skSkin* gold = test::addSkin(figure.data, "gold");
    skRegionAttachment* goldHand = test::addRegion(gold, 1, "hand", 10.0f, 10.0f);
    figure.skeleton->skin = gold;
    // The skeleton's skin "gold" wins for "hand". "fist", absent from gold, falls back to the
    // default skin.
    EXPECT_EQ(skSkeleton_getAttachmentForSlotIndex(figure.skeleton, 1, "hand"), &goldHand->super);
    EXPECT_EQ(skSkeleton_getAttachmentForSlotIndex(figure.skeleton, 1, "fist"), &later->super);
}

TEST(SkeletonPose, SetSlotsToSetupPoseRestoresOrderColourAndAttachment) {
    Figure figure;
    skSkeleton* skeleton = figure.skeleton;
    // The setup data itself is changed, so restoring the slot copies g = 0.5 from it, while r
    // returns to the data's 1.
    figure.data->slots[1]->g = 0.5f;
    // Swapping draw order shows setSlotsToSetupPose rebuilds it from slot order.
    std::swap(skeleton->drawOrder[0], skeleton->drawOrder[1]);
    skSlot* arm = figure.slot("arm");
    arm->r = 0.0f;
    skSkeleton_setAttachment(skeleton, "arm", "fist");
    skSkeleton_setSlotsToSetupPose(skeleton);
    EXPECT_EQ(skeleton->drawOrder[0], figure.slot("body"));
    EXPECT_EQ(skeleton->drawOrder[1], arm);
    EXPECT_FLOAT_EQ(arm->r, 1.0f);
    EXPECT_FLOAT_EQ(arm->g, 0.5f);
    EXPECT_STREQ(arm->attachment->name, "hand");
}

TEST(SkeletonPose, SetBonesToSetupPose) {
    Figure figure;
    skBone* upper = figure.bone("upper");
    upper->x = 99.0f;
    upper->rotation = 3.0f;
    upper->scaleY = 4.0f;
    // Setup pose restores the bone fields from the data: x = 5, rotation and rotationIK = 90,
    // scale 1.
    skSkeleton_setToSetupPose(figure.skeleton);
    EXPECT_FLOAT_EQ(upper->x, 5.0f);
    EXPECT_FLOAT_EQ(upper->rotation, 90.0f);
    EXPECT_FLOAT_EQ(upper->rotationIK, 90.0f);
    EXPECT_FLOAT_EQ(upper->scaleY, 1.0f);
}

// ---- Region attachments ---------------------------------------------------------------------

// A 100 × 50 region at (5, 6) whose 200 × 100 image was stripped to 150 × 80 at offset (20, 10):
// the region scale is 0.5, so the corners span x -40..35 and y -20..20 before the offset.
TEST(RegionAttachment, OffsetsFollowStrippingAndRotation) {
    struct Case {
        const char* name;
        float rotation;
        float offset[8];
    };
    // Scale is 100 / 200 = 0.5. The left edge is -50 + 20 × 0.5 = -40, the right edge -40 + 150 ×
    // 0.5 = 35, and y runs -20..20. Adding (5, 6) gives the corners bottom-left, top-left,
    // top-right, bottom-right. Turned 90, each corner maps (x, y) to (-y, x) before the shift,
    // e.g. (-40, -20) to (25, -34).
    const Case cases[] = {
        {"unrotated", 0.0f, {-35, -14, -35, 26, 40, 26, 40, -14}},
        {"turned 90", 90.0f, {25, -34, -15, -34, -15, 41, 25, 41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skRegionAttachment* region = skRegionAttachment_create("r");
        region->x = 5.0f;
        region->y = 6.0f;
        region->width = 100.0f;
        region->height = 50.0f;
        region->rotation = c.rotation;
        region->regionOriginalWidth = 200;
        region->regionOriginalHeight = 100;
        region->regionWidth = 150;
        region->regionHeight = 80;
        region->regionOffsetX = 20;
        region->regionOffsetY = 10;
        skRegionAttachment_updateOffset(region);
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(region->offset[i], c.offset[i], kPoseEpsilon) << i;
        }
        skAttachment_dispose(&region->super);
    }
}

// A region without a recorded size (original or packed) spans the whole attachment instead of
// dividing by zero.
TEST(RegionAttachment, MissingRegionSizeGivesFiniteCorners) {
    struct Case {
        const char* name;
        int packedWidth, packedHeight;
    };
    // With no original size the scale would divide by zero, with or without a packed size. The
    // corners must instead come out as ±half of 40 × 20.
    const Case cases[] = {{"no sizes", 0, 0}, {"packed size only", 40, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skRegionAttachment* region = skRegionAttachment_create("r");
        region->width = 40.0f;
        region->height = 20.0f;
        region->regionWidth = c.packedWidth;
        region->regionHeight = c.packedHeight;
        skRegionAttachment_updateOffset(region);
        const float expected[8] = {-20, -10, -20, 10, 20, 10, 20, -10};
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(region->offset[i], expected[i], kPoseEpsilon) << i;
        }
        skAttachment_dispose(&region->super);
    }
}

TEST(RegionAttachment, UVs) {
    struct Case {
        int rotate;
        float uvs[8];
    };
    // With u = 0.1, v = 0.2, u2 = 0.3 and v2 = 0.4, the unrotated corners take (u, v2), (u, v),
    // (u2, v), (u2, v2). Rotated, each corner takes the next corner's pair, a quarter turn.
    const Case cases[] = {{0, {0.1f, 0.4f, 0.1f, 0.2f, 0.3f, 0.2f, 0.3f, 0.4f}},
                          {1, {0.3f, 0.4f, 0.1f, 0.4f, 0.1f, 0.2f, 0.3f, 0.2f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        skRegionAttachment* region = skRegionAttachment_create("r");
        skRegionAttachment_setUVs(region, 0.1f, 0.2f, 0.3f, 0.4f, c.rotate);
        for (int i = 0; i < 8; ++i) {
            EXPECT_FLOAT_EQ(region->uvs[i], c.uvs[i]) << i;
        }
        skAttachment_dispose(&region->super);
    }
}

TEST(RegionAttachment, WorldVerticesFollowTheBoneAndSkeletonPosition) {
    Figure figure;
    figure.skeleton->x = 100.0f;
    figure.skeleton->y = 200.0f;
    skSkeleton_updateWorldTransform(figure.skeleton);
    // hand is 10 × 10 on upper (at (15, 20), turned 90).
    const auto* hand = reinterpret_cast<const skRegionAttachment*>(figure.slot("arm")->attachment);
    float vertices[8];
    skRegionAttachment_computeWorldVertices(hand, figure.bone("upper"), vertices);
    // The corner (-5, -5) maps through upper to (5, -5), then adds upper's (15, 20) and the
    // skeleton's (100, 200), giving (120, 215).
    const float expected[8] = {120, 215, 110, 215, 110, 225, 120, 225};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(vertices[i], expected[i], kPoseEpsilon) << i;
    }
    // Four corners of two floats each.
    EXPECT_EQ(skAttachment_getWorldVerticesCount(&hand->super), 8);
}

// ---- Meshes ---------------------------------------------------------------------------------

// Makes a mesh of count floats (x = index, y = -index) shown on the arm slot.
skMeshAttachment* addMesh(Figure& figure, int count) {
    skMeshAttachment* mesh = skMeshAttachment_create("mesh");
    mesh->verticesCount = count;
    // Float pair i holds vertex i / 2, so floats 4 and 5 are (2, -2). An odd count leaves its last
    // float unwritten by the loop.
    mesh->vertices = skNewArray(float, count);
    for (int i = 0; i + 1 < count; i += 2) {
        mesh->vertices[i] = static_cast<float>(i / 2);
        mesh->vertices[i + 1] = -static_cast<float>(i / 2);
    }
    // Slot index 1 is arm. setAttachment then finds the mesh through the default skin.
    skSkin_addAttachment(figure.data->defaultSkin, 1, "mesh", &mesh->super);
    skSkeleton_setAttachment(figure.skeleton, "arm", "mesh");
    return mesh;
}

// A large mesh computes every world vertex (no fixed scratch limit inside the runtime).
TEST(MeshAttachment, WorldVerticesOfALargeMesh) {
    Figure figure;
    skMeshAttachment* mesh = addMesh(figure, 6000);
    skSkeleton_updateWorldTransform(figure.skeleton);
    // Two sentinel floats past the 6000 expected show whether the runtime writes beyond the
    // reported count.
    std::vector<float> world(6002, -1.0f);
    ASSERT_EQ(skAttachment_getWorldVerticesCount(&mesh->super), 6000);
    skMeshAttachment_computeWorldVertices(mesh, figure.slot("arm"), world.data());
    // Upper maps (x, y) to (15 - y, 20 + x).
    EXPECT_NEAR(world[5998], 15.0f + 2999.0f, 1e-2f);
    EXPECT_NEAR(world[5999], 20.0f + 2999.0f, 1e-2f);
    EXPECT_EQ(world[6000], -1.0f);
}

// A mesh uses the slot's deformed vertices only when their count matches its own.
TEST(MeshAttachment, DeformIsUsedOnlyWithTheSameCount) {
    struct Case {
        const char* name;
        int deformCount;
        float firstX; // world x of vertex 0
    };
    // The deform moves vertex 0 to (0, 7), and upper sends it to x = 15 - 7 = 8. A count of 2 (not
    // the mesh's 4) or 0 leaves the setup (0, 0), giving x = 15.
    const Case cases[] = {{"equal count", 4, 15.0f - 7.0f}, {"other count", 2, 15.0f}, {"none", 0, 15.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        skMeshAttachment* mesh = addMesh(figure, 4);
        skSlot* arm = figure.slot("arm");
        // The buffer always holds the deform; only the count set below differs between cases.
        skSlot_reserveAttachmentVertices(arm, 4);
        const float deform[4] = {0.0f, 7.0f, 1.0f, 1.0f};
        std::copy(deform, deform + 4, arm->attachmentVertices);
        arm->attachmentVerticesCount = c.deformCount;
        skSkeleton_updateWorldTransform(figure.skeleton);
        float world[4];
        skMeshAttachment_computeWorldVertices(mesh, arm, world);
        EXPECT_NEAR(world[0], c.firstX, kPoseEpsilon);
    }
}

TEST(MeshAttachment, UVsMapIntoTheRegion) {
    struct Case {
        int rotate;
        float uvs[4];
    };
    // Region rectangle (0.5, 0.25)-(0.75, 0.75); region UVs (0, 0) and (1, 0.5).
    const Case cases[] = {{0, {0.5f, 0.25f, 0.75f, 0.5f}}, {1, {0.5f, 0.75f, 0.625f, 0.25f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        skMeshAttachment* mesh = skMeshAttachment_create("mesh");
        mesh->verticesCount = 4;
        // The first vertex's UVs are left as the array was allocated; the expected values assume
        // (0, 0).
        mesh->regionUVs = skNewArray(float, 4);
        mesh->regionUVs[2] = 1.0f;
        mesh->regionUVs[3] = 0.5f;
        mesh->regionU = 0.5f;
        mesh->regionV = 0.25f;
        mesh->regionU2 = 0.75f;
        mesh->regionV2 = 0.75f;
        mesh->regionRotate = c.rotate;
        skMeshAttachment_updateUVs(mesh);
        // The second call must produce the same UVs as the first, so a repeat does not build on
        // earlier output.
        skMeshAttachment_updateUVs(mesh);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(mesh->uvs[i], c.uvs[i]) << i;
        }
        skAttachment_dispose(&mesh->super);
    }
}

// Three vertices: one shared half and half by root and lower, one on upper, one naming a bone the
// skeleton lacks.
skSkinnedMeshAttachment* createSkinnedMesh() {
    skSkinnedMeshAttachment* mesh = skSkinnedMeshAttachment_create("skinned");
    // Per vertex comes an influence count, then that many bone indices: vertex 0 uses root and
    // lower, vertex 1 upper, and vertex 2 bone 7. The weights hold one (x, y, weight) triple per
    // influence, twelve floats for four influences.
    const int bones[] = {2, 0, 2, 1, 1, 1, 7};
    const float weights[] = {0, 0, 0.5f, 0, 0, 0.5f, 1, 0, 1, 3, 3, 1};
    mesh->bonesCount = 7;
    mesh->bones = skNewArray(int, 7);
    std::copy(bones, bones + 7, mesh->bones);
    mesh->weightsCount = 12;
    mesh->weights = skNewArray(float, 12);
    std::copy(weights, weights + 12, mesh->weights);
    // Three vertices of two floats each.
    mesh->uvsCount = 6;
    return mesh;
}

TEST(SkinnedMeshAttachment, WorldVertices) {
    struct Case {
        const char* name;
        int deformCount;
        float expected[6];
    };
    // root at (10, 20); lower at (15, 30); upper at (15, 20) turning (x, y) to (15 - y, 20 + x).
    // The deform adds (1, 0) to the first influence and (0, 2) to the third.
    const Case cases[] = {
        {"setup", 0, {12.5f, 25, 15, 21, 100, 50}},
        {"deformed", 6, {13, 25, 13, 21, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        figure.skeleton->x = 100.0f;
        figure.skeleton->y = 50.0f;
        skSkinnedMeshAttachment* mesh = createSkinnedMesh();
        skSkin_addAttachment(figure.data->defaultSkin, 1, "skinned", &mesh->super);
        skSlot* arm = figure.slot("arm");
        skSlot_setAttachment(arm, &mesh->super);
        skSlot_reserveAttachmentVertices(arm, 6);
        const float deform[6] = {1, 0, 0, 0, 0, 2};
        std::copy(deform, deform + 6, arm->attachmentVertices);
        arm->attachmentVerticesCount = c.deformCount;
        skSkeleton_updateWorldTransform(figure.skeleton);
        float world[6];
        skSkinnedMeshAttachment_computeWorldVertices(mesh, arm, world);
        // Setup: vertex 0 is half of root (10, 20) plus half of lower (15, 30), giving (12.5, 25).
        // Vertex 1 maps (1, 0) through upper to (15, 21). Deformed: root's influence becomes (1,
        // 0), adding 0.5 to x for 13. Upper's becomes (1, 2), mapping to (13, 21). The skeleton's
        // (100, 50) is added to each.
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(world[i], c.expected[i] + (i % 2 == 0 ? 100.0f : 50.0f), kPoseEpsilon) << i;
        }
        // The influence on the missing bone 7 adds nothing, so vertex 2 sits at the skeleton
        // position alone.
        EXPECT_NEAR(world[4], 100.0f, kPoseEpsilon);
        EXPECT_NEAR(world[5], 50.0f, kPoseEpsilon);
    }
}

// Counts that run past the arrays stop the walk instead of reading beyond them.
TEST(SkinnedMeshAttachment, TruncatedArraysAreNotOverrun) {
    Figure figure;
    skSkinnedMeshAttachment* mesh = createSkinnedMesh();
    // The first vertex now claims 1000 influences. The weights hold one full triple plus a single
    // spare float, so only root's half-weight influence can be read.
    mesh->bones[0] = 1000;  // the first vertex claims far more influences than exist
    mesh->weightsCount = 4; // only one triple
    skSkin_addAttachment(figure.data->defaultSkin, 1, "skinned", &mesh->super);
    skSlot* arm = figure.slot("arm");
    skSlot_setAttachment(arm, &mesh->super);
    skSkeleton_updateWorldTransform(figure.skeleton);
    std::vector<float> world(6, -1.0f);
    skSkinnedMeshAttachment_computeWorldVertices(mesh, arm, world.data());
    // Only the readable influence counts: 0.5 × root's x of 10 = 5. The other vertices come out 0,
    // not the -1 fill, so they are still written.
    EXPECT_NEAR(world[0], 0.5f * 10.0f, kPoseEpsilon);
    EXPECT_NEAR(world[2], 0.0f, kPoseEpsilon);
    EXPECT_NEAR(world[4], 0.0f, kPoseEpsilon);
}

} // namespace
} // namespace kovra
