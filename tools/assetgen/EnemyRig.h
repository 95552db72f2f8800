// The enemy figure's skeleton: bones, slots and default skin for a gunman (with the gun of a weapon)
// or a thief, the whole-body poses its animations are made of, and how a pose becomes the local
// bone values a skeleton file stores. Figure space: skeleton units, y up, origin where the hips
// stand, the figure facing +x; angles in degrees counter-clockwise from +x.
#pragma once

#include "tools/assetgen/EnemyArt.h"
#include "tools/assetgen/SkeletonDef.h"

#include <string>
#include <vector>

namespace kovra::assetgen::enemy {

enum class Kind { Gunman, Thief };

// World directions of the two bones of an arm or the three of a leg.
struct ArmPose {
    float upper;
    float fore;
};
struct LegPose {
    float thigh;
    float shin;
    float foot;
};

// The whole body. The back arm of a two-handed gun reaches for the gun's support point instead of
// taking its angles while `support` is set.
struct Pose {
    Point hips;
    float torso = 90.0f;
    float head = 90.0f;
    ArmPose front{-80.0f, -75.0f};
    ArmPose back{-100.0f, -95.0f};
    LegPose frontLeg{-82.0f, -92.0f, 0.0f};
    LegPose backLeg{-100.0f, -92.0f, 0.0f};
    float gun = -70.0f;
    bool support = false;
};

// A posed bone's local values (rotation relative to its parent, position in its parent's frame).
struct BoneValue {
    std::string name;
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    bool moves = false; // the poses set its position too
};

// The point at the offset from another, in a frame turned by the angle.
Point along(Point from, float degrees, Point offset);

// The arm from the shoulder to the hand with the elbow bent down, or the leg from the hip to the
// ankle with the knee bent forward (as far as they reach).
ArmPose reachArm(Point shoulder, Point hand);
LegPose reachLeg(Point hip, Point ankle, float foot);

// Slot names the animations key.
namespace slots {
inline constexpr const char* kHead = "head";
inline constexpr const char* kTorso = "torso";
inline constexpr const char* kGun = "gun";
inline constexpr const char* kDroppedGun = "dropped gun"; // on a bone of its own, out of the hand
inline constexpr const char* kFlash = "muzzleFlash";
inline constexpr const char* kSmoke = "smoke";
inline constexpr const char* kZap = "zap";
inline constexpr const char* kShotDecal = "shot decal";
inline constexpr const char* kSack = "sack";
inline constexpr const char* kGlow = "glow";
inline constexpr const char* kBox = "box";
} // namespace slots

// Loot bones and slots of the thief: "coin1" … and "box" (with "glow" on it).
inline constexpr int kCoins = 6;
std::string coinName(int index);

class Rig {
public:
    Rig(Kind kind, const GunInfo& gun);

    Kind kind() const { return _kind; }
    const GunInfo& gun() const { return _gun; }

    // The skeleton standing in the pose, its root at the offset: bones, slots and skin.
    SkeletonDef skeleton(const Pose& setup, Point rootOffset) const;
    // The local values of every bone the poses move, in bone order.
    std::vector<BoneValue> locals(const Pose& pose) const;
    // The slots that carry the body, which a burn darkens.
    std::vector<std::string> bodySlots() const;

    // Figure-space points of a pose.
    Point shoulder(const Pose& pose) const;
    Point frontHand(const Pose& pose) const;
    Point neck(const Pose& pose) const;
    // The back hand, where the thief holds the sack.
    Point backHand(const Pose& pose) const;

private:
    ArmPose backArm(const Pose& pose) const;
    // The bones the poses turn, parents first, with their local values in the pose.
    std::vector<BoneDef> posedBones(const Pose& pose) const;
    void addBones(SkeletonDef& def, const Pose& setup, Point rootOffset) const;
    void addSlots(SkeletonDef& def) const;

    Kind _kind;
    GunInfo _gun;
};

} // namespace kovra::assetgen::enemy
