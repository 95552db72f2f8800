// Inverse kinematics: one- and two-bone constraints and the level order of the world update.
#include "engine/skeleton/IkConstraint.h"
#include "engine/skeleton/Bone.h"

#include "tests/engine/skeleton/SkeletonBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

using test::Figure;

constexpr float kIkEpsilon = 1e-3f;

// A two-bone arm at the origin: "upper" on root, "lower" 10 along it (length 10), a "target" bone
// on root and a "hand" below lower. The constraint turns upper and lower toward the target.
skSkeletonData* createArmData(float targetX, float targetY, int bendDirection, float mix) {
    skSkeletonData* data = skSkeletonData_create();
    test::addBone(data, "root", nullptr, 0.0f, 0.0f);
    test::addBone(data, "upper", "root", 0.0f, 0.0f)->length = 10.0f;
    test::addBone(data, "lower", "upper", 10.0f, 0.0f)->length = 10.0f;
    test::addBone(data, "target", "root", targetX, targetY);
    test::addBone(data, "hand", "lower", 10.0f, 0.0f);
    skIkConstraintData* constraint = test::addIkConstraint(data, "reach", {"upper", "lower"}, "target");
    constraint->bendDirection = bendDirection;
    constraint->mix = mix;
    return data;
}

// The world position of the end of a bone.
void tipOf(const skBone* bone, float* x, float* y) {
    skBone_localToWorld(bone, bone->data->length, 0.0f, x, y);
}

TEST(IkConstraint, TwoBones) {
    struct Case {
        const char* name;
        float targetX, targetY;
        int bend;
        float mix;
        float upperRotation, lowerRotation; // rotationIK after the update
    };
    const Case cases[] = {
        {"reachable, bend positive", 10, 10, 1, 1, 0, 90},
        {"reachable, bend negative mirrors", 10, 10, -1, 1, 90, -90},
        {"beyond reach straightens along x", 30, 0, 1, 1, 0, 0},
        {"beyond reach straightens along y", 0, 30, 1, 1, 90, 0},
        {"half mix", 10, 10, -1, 0.5f, 45, -45},
        {"mix 0 keeps the animated pose", 10, 10, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure(createArmData(c.targetX, c.targetY, c.bend, c.mix));
        skSkeleton_updateWorldTransform(figure.skeleton);
        EXPECT_NEAR(figure.bone("upper")->rotationIK, c.upperRotation, kIkEpsilon);
        EXPECT_NEAR(figure.bone("lower")->rotationIK, c.lowerRotation, kIkEpsilon);
    }
}

// With mix 1 the end of the chain lands on a reachable target, even when the chain's parent is
// moved, turned and scaled.
TEST(IkConstraint, TwoBonesReachTheTarget) {
    struct Case {
        const char* name;
        float rootX, rootY, rootRotation, rootScale;
        float targetX, targetY;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, 1, 12, 5},
        {"moved root", 5, -3, 0, 1, 4, 11},
        {"turned root", 0, 0, 30, 1, -8, 9},
        {"scaled root", 0, 0, 0, 1.5f, 9, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure(createArmData(c.targetX, c.targetY, 1, 1.0f));
        skBone* root = figure.bone("root");
        root->x = c.rootX;
        root->y = c.rootY;
        root->rotation = c.rootRotation;
        root->scaleX = root->scaleY = c.rootScale;
        skSkeleton_updateWorldTransform(figure.skeleton);
        const skBone* target = figure.bone("target");
        float tipX;
        float tipY;
        tipOf(figure.bone("lower"), &tipX, &tipY);
        EXPECT_NEAR(tipX, target->worldX, 0.01f);
        EXPECT_NEAR(tipY, target->worldY, 0.01f);
    }
}

// A child of zero length cannot bend the chain: only the child turns toward the target.
TEST(IkConstraint, ZeroLengthChildTakesTheFallback) {
    skSkeletonData* data = createArmData(10, 10, 1, 1.0f);
    data->bones[2]->length = 0.0f;
    Figure figure(data);
    figure.bone("upper")->rotation = 10.0f;
    skSkeleton_updateWorldTransform(figure.skeleton);
    EXPECT_NEAR(figure.bone("upper")->rotationIK, 10.0f, kIkEpsilon);
    EXPECT_NEAR(figure.bone("lower")->rotationIK, 45.0f - 10.0f, kIkEpsilon);
}

TEST(IkConstraint, OneBone) {
    struct Case {
        const char* name;
        int inheritRotation;
        float mix;
        float rotationIK;
    };
    // Root turned 30; the target sits straight above upper's origin.
    const Case cases[] = {
        {"inherits rotation", 1, 1, 60},
        {"does not inherit rotation", 0, 1, 90},
        {"half mix from the animated 0", 0, 0.5f, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skSkeletonData* data = skSkeletonData_create();
        test::addBone(data, "root", nullptr, 0.0f, 0.0f, 30.0f);
        test::addBone(data, "upper", "root", 0.0f, 0.0f)->inheritRotation = c.inheritRotation;
        test::addBone(data, "target", nullptr, 0.0f, 0.0f);
        test::addIkConstraint(data, "aim", {"upper"}, "target")->mix = c.mix;
        Figure figure(data);
        figure.bone("target")->y = 10.0f;
        skSkeleton_updateWorldTransform(figure.skeleton);
        EXPECT_NEAR(figure.bone("upper")->rotationIK, c.rotationIK, kIkEpsilon);
        EXPECT_FLOAT_EQ(figure.bone("upper")->rotation, 0.0f);
    }
}

// Bones on the chain, and below it, are computed before the constraint and again after it.
TEST(IkConstraint, BoneCacheLevels) {
    Figure figure(createArmData(10, 10, 1, 1.0f));
    const skSkeleton* skeleton = figure.skeleton;
    ASSERT_EQ(skeleton->boneCacheCount, 2);
    auto names = [&](int level) {
        std::vector<std::string> result;
        for (int i = 0; i < skeleton->boneCacheCounts[level]; ++i) {
            result.emplace_back(skeleton->boneCache[level][i]->data->name);
        }
        return result;
    };
    EXPECT_EQ(names(0), (std::vector<std::string>{"root", "upper", "lower", "target", "hand"}));
    EXPECT_EQ(names(1), (std::vector<std::string>{"upper", "lower", "hand"}));
}

TEST(IkConstraint, BoneBelowTheChainFollowsTheSolvedPose) {
    Figure figure(createArmData(10, 10, 1, 1.0f));
    skSkeleton_updateWorldTransform(figure.skeleton);
    // lower points up from (10, 0) after the constraint, so hand sits at its tip.
    const skBone* hand = figure.bone("hand");
    EXPECT_NEAR(hand->worldX, 10.0f, kIkEpsilon);
    EXPECT_NEAR(hand->worldY, 10.0f, kIkEpsilon);
}

TEST(IkConstraint, SetBonesToSetupPoseRestoresMixAndBend) {
    Figure figure(createArmData(10, 10, -1, 0.75f));
    skIkConstraint* constraint = skSkeleton_findIkConstraint(figure.skeleton, "reach");
    ASSERT_NE(constraint, nullptr);
    constraint->mix = 0.1f;
    constraint->bendDirection = 1;
    skSkeleton_setBonesToSetupPose(figure.skeleton);
    EXPECT_FLOAT_EQ(constraint->mix, 0.75f);
    EXPECT_EQ(constraint->bendDirection, -1);
}

// Constraints of other lengths, or whose bones are missing, do nothing.
TEST(IkConstraint, UnusableChainsAreLeftAlone) {
    skSkeletonData* data = createArmData(10, 10, 1, 1.0f);
    test::addIkConstraint(data, "none", {}, "target");
    test::addIkConstraint(data, "three", {"root", "upper", "lower"}, "target");
    Figure figure(data);
    figure.skeleton->ikConstraints[0]->target = nullptr;
    skSkeleton_updateWorldTransform(figure.skeleton);
    EXPECT_FLOAT_EQ(figure.bone("upper")->rotationIK, 0.0f);
    EXPECT_FLOAT_EQ(figure.bone("lower")->rotationIK, 0.0f);
}

} // namespace
} // namespace kovra
