// The figure's bones and the pose solver: two-bone reaches for arms and legs, guns turned to their
// angles and flipped so that their grips always hang below the barrel.
#include "tools/assetgen/FigureRig.h"

#include <algorithm>
#include <cmath>

namespace kovra::assetgen::figure {
namespace {

constexpr float kPi = 3.14159265358979f;

float radians(float degrees) {
    return degrees * kPi / 180.0f;
}
// Turns p counter-clockwise about the origin (y up): (1, 0) turned by 90 degrees gives (0, 1).
Point rotated(Point p, float degrees) {
    const float c = std::cos(radians(degrees));
    const float s = std::sin(radians(degrees));
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// The angles of a two-bone limb from root toward target; the target is pulled in when the limb
// cannot reach it. `prefer` scores a candidate middle joint: the higher score wins.
struct Limb {
    // The absolute heading of the first bone, in the frame that root and target are given in.
    float first;
    // The absolute heading of the second bone, from the middle joint to the reached end; the
    // second bone's local rotation is second minus first.
    float second;
};

// Uses the law of cosines. bend is the angle at the root between the line to the target and the
// first bone. It is applied on both sides of the heading, and the second bone then points from
// each candidate joint to the end, which may have been pulled in. The +1 candidate is taken first,
// and the -1 one replaces it only with a strictly higher score, so a tie bends counter-clockwise.
template <typename Prefer> Limb reach(Point root, Point target, float first, float second, Prefer prefer) {
    const Point toTarget = minus(target, root);
    // The distance stays between an almost folded and an almost straight limb, which keeps the
    // cosine within [-1, 1]. With the arm's 62 and 58, a hand at the shoulder is pushed out to
    // 4.5, and one 200 away is pulled in to 119.99.
    const float shortest = std::abs(first - second) + 0.5f;
    const float longest = first + second - 0.01f;
    const float distance = std::clamp(std::hypot(toTarget.x, toTarget.y), shortest, longest);
    const float heading = headingOf(toTarget);
    const float cosine = (first * first + distance * distance - second * second) / (2.0f * first * distance);
    const float bend = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 180.0f / kPi;
    const Point end = plus(root, times(direction(heading), distance));
    Limb best{};
    float bestScore = 0.0f;
    for (const float sign : {1.0f, -1.0f}) {
        const float angle = heading + sign * bend;
        const Point joint = plus(root, times(direction(angle), first));
        const float score = prefer(joint);
        // The first pass (sign > 0) always writes, so the starting bestScore of 0 never decides
        // anything.
        if (sign > 0.0f || score > bestScore) {
            best = {angle, headingOf(minus(end, joint))};
            bestScore = score;
        }
    }
    return best;
}

// The foot bone's place in its shin's space: fixed, taken from the standing pose.
Point footInShin(Side side) {
    // Solves the standing leg and takes the foot anchor relative to the standing ankle. It turns
    // that offset into the shin's frame by undoing the shin's heading, then shifts it by the
    // shin's length, since the ankle lies at x = kShinLength on the shin bone. solveLeg puts the
    // foot bone here in every pose, so the foot stays fixed to the shin as it was when standing.
    const Point anchor =
        side == kLeft ? Point{kLeftFoot.x, kLeftFoot.y - kHipY} : Point{kRightFoot.x, kRightFoot.y - kHipY};
    const float outward = side == kLeft ? -1.0f : 1.0f;
    // This uses the same outward knee choice as solveLeg, so this shin heading matches what
    // solveLeg gets for the standing ankles.
    const Limb leg = reach(kHipJoints[side], kStandingAnkles[side], kThighLength, kShinLength,
                           [outward](Point knee) { return knee.x * outward; });
    const Point offset = rotated(minus(anchor, kStandingAnkles[side]), -leg.second);
    return {kShinLength + offset.x, offset.y};
}

// Bone indices, in the order of the table below.
enum Bone : int {
    // These values index the solvePose result and must follow rigBones() entry by entry. There are
    // 14 single bones, then 2 × 6 arm bones from 14 and 2 × 3 leg bones from 26, making 32 in all.
    kRoot,
    kHips,
    kTorso,
    kChestBone,
    kNeck,
    kHeadBone,
    kGlassesBone,
    kParticle,
    kShotDecal,
    kParticle1,
    kParticle2,
    kParticle3,
    kParticle4,
    kParticle5,
    kFirstArm,                  // per side: shoulder, upper arm, forearm, hand, gun, muzzle
    kFirstLeg = kFirstArm + 12, // per side: thigh, shin, foot
    kBoneCount = kFirstLeg + 6,
};
enum ArmBone : int { kShoulder, kUpperArm, kForearm, kHand, kGun, kMuzzle, kArmBones };
enum LegBone : int { kThigh, kShin, kFoot, kLegBones };

// For example, armBone(kRight, kGun) = 14 + 6 + 4 = 24, the "right gun" entry of rigBones().
int armBone(Side side, ArmBone bone) {
    return kFirstArm + static_cast<int>(side) * int{kArmBones} + int{bone};
}
// For example, legBone(kLeft, kFoot) = 26 + 0 + 2 = 28, the left foot entry of rigBones().
int legBone(Side side, LegBone bone) {
    return kFirstLeg + static_cast<int>(side) * int{kLegBones} + int{bone};
}

// The wounds an Uzi leaves: over the torso, one on the head.
constexpr Point kWounds[5] = {
    {-18.0f, 52.0f}, {16.0f, 24.0f}, {-10.0f, -8.0f}, {14.0f, -40.0f}, {12.0f, -6.0f}};

// Places one arm in the chest frame, starting from the shoulder shifted by the shrug. The elbow
// candidate wins when its offset from the shoulder has the larger dot product with arm.elbow, so
// the default (0, -1) bends the elbow downward.
void solveArm(const BodyPose& pose, Side side, const std::array<Point, 2>& muzzles,
              std::vector<BoneValues>& bones) {
    const ArmPose& arm = pose.arms[side];
    const Point shoulder = plus(kShoulders[side], pose.shoulders[side]);
    const Point hint = arm.elbow;
    const Limb limb =
        reach(shoulder, arm.hand, kUpperArmLength, kForearmLength, [shoulder, hint](Point elbow) {
            return (elbow.x - shoulder.x) * hint.x + (elbow.y - shoulder.y) * hint.y;
        });
    // The shoulder bone carries only a position. The upper arm's absolute heading becomes its
    // rotation, and each later bone is given relative to its parent, so the unrotated hand keeps
    // the forearm's heading.
    bones[armBone(side, kShoulder)] = {shoulder.x, shoulder.y, 0.0f};
    bones[armBone(side, kUpperArm)] = {0.0f, 0.0f, normalisedAngle(limb.first)};
    bones[armBone(side, kForearm)] = {kUpperArmLength, 0.0f, normalisedAngle(limb.second - limb.first)};
    bones[armBone(side, kHand)] = {kForearmLength, 0.0f, 0.0f};
    // A gun pointing left is turned over so that its grip still hangs down.
    const float flip = std::cos(radians(arm.gunAngle)) < 0.0f ? -1.0f : 1.0f;
    // Taking away the forearm heading that the hand inherits leaves the gun's absolute heading at
    // gunAngle.
    bones[armBone(side, kGun)] = {0.0f, 0.0f, normalisedAngle(arm.gunAngle - limb.second), 1.0f, flip};
    // The muzzle bone is a child of the gun, so it follows the gun's flip as well.
    bones[armBone(side, kMuzzle)] = {muzzles[side].x, muzzles[side].y, 0.0f};
}

// Knees bend outward: the left knee scores higher the further left it is, the right knee the
// further right.
void solveLeg(const BodyPose& pose, Side side, std::vector<BoneValues>& bones) {
    const LegPose& leg = pose.legs[side];
    const float outward = side == kLeft ? -1.0f : 1.0f;
    const Limb limb = reach(kHipJoints[side], leg.ankle, kThighLength, kShinLength,
                            [outward](Point knee) { return knee.x * outward; });
    const Point foot = footInShin(side);
    bones[legBone(side, kThigh)] = {kHipJoints[side].x, kHipJoints[side].y, normalisedAngle(limb.first)};
    bones[legBone(side, kShin)] = {kThighLength, 0.0f, normalisedAngle(limb.second - limb.first)};
    // The foot's rotation makes its absolute turn equal footAngle. The right foot gets scaleX -1,
    // so one foot image serves both sides mirrored.
    bones[legBone(side, kFoot)] = {foot.x, foot.y, normalisedAngle(leg.footAngle - limb.second),
                                   side == kLeft ? 1.0f : -1.0f, 1.0f};
}

} // namespace

// Arms hang 18 degrees either side of straight down (270) at 0.95 of reach, and the guns sit 12
// degrees out. This makes the pose its own mirror image.
BodyPose standingPose() {
    BodyPose pose;
    pose.arms[kLeft] = {reachFromShoulder(kLeft, 252.0f, 0.95f), 258.0f};
    pose.arms[kRight] = {reachFromShoulder(kRight, 288.0f, 0.95f), 282.0f};
    pose.legs[kLeft] = {kStandingAnkles[kLeft], 0.0f};
    pose.legs[kRight] = {kStandingAnkles[kRight], 0.0f};
    return pose;
}

// Each side takes the other side's values, with x negated on points and angles negated. A gun
// angle a becomes 180 - a, so 282 on the right becomes -102 (that is, 258) on the left.
BodyPose mirrored(const BodyPose& pose) {
    const auto flipX = [](Point p) {
        return Point{-p.x, p.y};
    };
    BodyPose mirror = pose;
    mirror.hips = flipX(pose.hips);
    mirror.tilt = -pose.tilt;
    mirror.lean = -pose.lean;
    mirror.chest = flipX(pose.chest);
    mirror.neck = -pose.neck;
    mirror.head = flipX(pose.head);
    mirror.hit = flipX(pose.hit);
    for (const Side side : {kLeft, kRight}) {
        const Side other = side == kLeft ? kRight : kLeft;
        mirror.shoulders[side] = flipX(pose.shoulders[other]);
        mirror.arms[side] = {flipX(pose.arms[other].hand),
                             normalisedAngle(180.0f - pose.arms[other].gunAngle),
                             flipX(pose.arms[other].elbow)};
        mirror.legs[side] = {flipX(pose.legs[other].ankle), -pose.legs[other].footAngle};
    }
    return mirror;
}

Point direction(float degrees) {
    return {std::cos(radians(degrees)), std::sin(radians(degrees))};
}

float headingOf(Point vector) {
    return std::atan2(vector.y, vector.x) * 180.0f / kPi;
}

// fmod keeps the sign of the dividend, so the remainder lies in (-360, 360) and one shift is
// enough. 270 gives -90; -540 gives -180 and then 180; 540 stays 180.
float normalisedAngle(float degrees) {
    float angle = std::fmod(degrees, 360.0f);
    if (angle <= -180.0f) {
        angle += 360.0f;
    } else if (angle > 180.0f) {
        angle -= 360.0f;
    }
    return angle;
}

// Full reach is 62 + 58 = 120, so a fraction of 0.95 puts the hand 114 units out, inside reach's
// pulled-in limit of 119.99.
Point reachFromShoulder(Side side, float degrees, float fraction) {
    return plus(kShoulders[side], times(direction(degrees), fraction * (kUpperArmLength + kForearmLength)));
}

// Built once, on the first call. Parents come before children, which lets setupWorld compute every
// world transform in one pass. The lengths are written to the skeleton file as bone lengths.
const std::vector<RigBone>& rigBones() {
    static const std::vector<RigBone> bones{
        {"root", "", 0.0f},
        {"hips", "root", 0.0f},
        {"torso", "hips", 0.0f},
        {kChest.bone, "torso", 0.0f},
        {"neck", kChest.bone, 0.0f},
        {kHead.bone, "neck", 0.0f},
        {kGlasses.bone, kHead.bone, 0.0f},
        {"particle", kChest.bone, 0.0f},
        {"shot decal", kChest.bone, 0.0f},
        {"particle1", kChest.bone, 0.0f},
        {"particle2", kChest.bone, 0.0f},
        {"particle3", kChest.bone, 0.0f},
        {"particle4", kChest.bone, 0.0f},
        {"particle5", kHead.bone, 0.0f},
        {"left shoulder", kChest.bone, 0.0f},
        {"left upper arm", "left shoulder", kUpperArmLength},
        {"left forearm", "left upper arm", kForearmLength},
        {"left hand", "left forearm", kHandRadius},
        {"left gun", "left hand", 0.0f},
        {"left muzzleflash", "left gun", 0.0f},
        {"right shoulder", kChest.bone, 0.0f},
        {"right upper arm", "right shoulder", kUpperArmLength},
        {"right forearm", "right upper arm", kForearmLength},
        {"right hand", "right forearm", kHandRadius},
        {"right gun", "right hand", 0.0f},
        {"right muzzleflash", "right gun", 0.0f},
        {"left thigh", "hips", kThighLength},
        {"left shin", "left thigh", kShinLength},
        {kLeftFoot.bone, "left shin", 0.0f},
        {"right thigh", "hips", kThighLength},
        {"right shin", "right thigh", kShinLength},
        {kRightFoot.bone, "right shin", 0.0f},
    };
    return bones;
}

// A linear search that returns -1 for any name not in the table; setupWorld treats -1 as having no
// parent.
int rigBoneIndex(std::string_view name) {
    const std::vector<RigBone>& bones = rigBones();
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<BoneValues> solvePose(const BodyPose& pose, const std::array<Point, 2>& muzzles) {
    std::vector<BoneValues> bones(kBoneCount);
    // The root stays at the origin, so the hips carry the height kHipY plus the pose's offset.
    // Tilt on the hips turns the legs and the upper body together.
    bones[kHips] = {pose.hips.x, kHipY + pose.hips.y, normalisedAngle(pose.tilt)};
    bones[kTorso] = {0.0f, 0.0f, normalisedAngle(pose.lean)};
    // Each trunk bone's y is the gap from its parent's set-up height plus the pose's offset; for
    // example, the neck sits kNeckY - kChest.y above the chest anchor.
    bones[kChestBone] = {pose.chest.x, kChest.y - kHipY + pose.chest.y, 0.0f};
    bones[kNeck] = {0.0f, kNeckY - kChest.y, normalisedAngle(pose.neck)};
    bones[kHeadBone] = {pose.head.x, kHead.y - kNeckY + pose.head.y, 0.0f};
    bones[kGlassesBone] = {0.0f, kGlasses.y - kHead.y, 0.0f};
    // The particle and the shot decal share the hit point, and both sit under the chest bone.
    bones[kParticle] = {pose.hit.x, pose.hit.y, 0.0f};
    bones[kShotDecal] = {pose.hit.x, pose.hit.y, 0.0f};
    // particle1 to particle5 get fixed places, the same in every pose.
    for (int wound = 0; wound < 5; ++wound) {
        bones[kParticle1 + wound] = {kWounds[wound].x, kWounds[wound].y, 0.0f};
    }
    for (const Side side : {kLeft, kRight}) {
        solveArm(pose, side, muzzles, bones);
        solveLeg(pose, side, bones);
    }
    return bones;
}

} // namespace kovra::assetgen::figure
