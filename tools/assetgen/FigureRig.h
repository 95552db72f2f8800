// The player figure's rig: its bones, the lengths its limbs are drawn to, and the conversion of a
// pose given in body terms (where the hands and ankles are, where the guns point, how the body
// leans) into the local bone values a skeleton file stores. Skeleton units, y up, angles in degrees
// counter-clockwise; "left" is the screen-left side of the figure, which faces the player.
#pragma once

#include "tools/assetgen/FigureGeometry.h"
#include "tools/assetgen/Path.h"
#include "tools/assetgen/Shapes.h"

#include <array>
#include <string_view>
#include <vector>

namespace kovra::assetgen::figure {

enum Side : int { kLeft = 0, kRight = 1 };

inline constexpr float kUpperArmLength = 62.0f;
inline constexpr float kForearmLength = 58.0f;
inline constexpr float kThighLength = 83.9f;
inline constexpr float kShinLength = 83.9f;
inline constexpr float kHandRadius = 13.0f;
// The body wire runs from the hips to the neck, centred on the chest anchor.
inline constexpr float kBodyLength = kNeckY - kHipY;

// Frames the poses are given in: the chest's (origin at the chest anchor, turning with the upper
// body) for arms, the hips' (origin at the hips) for legs.
inline constexpr Point kShoulders[2] = {{-6.0f, kShoulderY - kChest.y}, {6.0f, kShoulderY - kChest.y}};
inline constexpr Point kHipJoints[2] = {{-8.0f, 0.0f}, {8.0f, 0.0f}};
inline constexpr Point kStandingAnkles[2] = {{-32.0f, -166.0f}, {32.0f, -166.0f}};

struct ArmPose {
    Point hand;               // the wrist, chest frame
    float gunAngle = 0.0f;    // where the gun in this hand points, chest frame
    Point elbow{0.0f, -1.0f}; // the way the elbow bends, chest frame
};

struct LegPose {
    Point ankle;            // hips frame
    float footAngle = 0.0f; // the foot's turn, hips frame
};

struct BodyPose {
    Point hips;                       // offset of the hips from their set-up place
    float tilt = 0.0f;                // the whole figure about the hips
    float lean = 0.0f;                // the upper body about the hips
    Point chest;                      // offset of the chest (breathing, slumping), hips frame
    float neck = 0.0f;                // the head's tilt about the neck
    Point head;                       // offset of the head along the neck
    std::array<Point, 2> shoulders{}; // shrugging
    std::array<ArmPose, 2> arms;
    std::array<LegPose, 2> legs;
    Point hit{0.0f, 20.0f}; // where a killing shot lands, chest frame
};

// Standing straight, arms hanging, guns pointing down.
BodyPose standingPose();
// The same pose seen in a mirror: sides swapped, x and angles negated.
BodyPose mirrored(const BodyPose& pose);

// ---- Plane helpers ----------------------------------------------------------------------------

// The unit vector at the angle (degrees), and the angle of a vector.
Point direction(float degrees);
float headingOf(Point vector);
// The angle in (-180, 180].
float normalisedAngle(float degrees);
// A hand position at the given fraction of the arm's reach from the shoulder, toward the angle.
Point reachFromShoulder(Side side, float degrees, float fraction);

struct RigBone {
    std::string_view name;
    std::string_view parent; // empty for the root
    float length;
};
// Every bone, parents first.
const std::vector<RigBone>& rigBones();
int rigBoneIndex(std::string_view name);

struct BoneValues {
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

// The local values of every bone (in rigBones() order) for the pose. muzzles are the tips of the
// guns in their gun bones' space (the gun's image points along +x with its grip at the origin).
std::vector<BoneValues> solvePose(const BodyPose& pose, const std::array<Point, 2>& muzzles);

} // namespace kovra::assetgen::figure
