// Where the player figure's outfit slots hang, shared by the figure's skeleton and the outfit art
// so that every hat, beard, pair of glasses, torso piece and shoe sits where it belongs.
// Skeleton units (one unit is one master pixel), y up, origin at the centre of the figure's set-up
// bounding box. The anchor bones have world rotation 0 and scale 1 in the set-up pose (the right
// foot alone has scaleX -1), so an attachment's x and y are offsets along the world axes.
#pragma once

#include <string_view>

namespace kovra::assetgen::figure {

struct Anchor {
    std::string_view bone;
    float x;
    float y;
};

// The head is a circle; "hat", "hair" and "face" hang on its bone at its centre.
inline constexpr float kHeadRadius = 56.0f;
inline constexpr Anchor kHead{"head", 0.0f, 160.0f};
// Eye level; the "glasses" slot hangs here. The mouth is 24 units below the head's centre.
inline constexpr Anchor kGlasses{"glasses", 0.0f, 170.0f};
inline constexpr float kMouthY = kHead.y - 24.0f;

// The wire body: a thick line from the neck to the hips, arms from the shoulders.
inline constexpr float kNeckY = 104.0f;
inline constexpr float kHipY = -40.0f;
inline constexpr float kShoulderY = 88.0f;
inline constexpr float kWireWidth = 14.0f;
// "torso front" and "torso back" hang on the chest bone; a vest or shirt covers the box of
// kTorsoWidth by kTorsoHeight centred on it (shoulders to hips). Wings may spread wider behind.
inline constexpr Anchor kChest{"chest", 0.0f, 32.0f};
inline constexpr float kTorsoWidth = 100.0f;
inline constexpr float kTorsoHeight = 150.0f;

// The feet stand on y = kGroundY. "leftFoot" and every shoe are drawn pointing to -x (the
// figure's right foot on screen left); the right foot's bone mirrors the same image.
inline constexpr float kGroundY = -228.0f;
inline constexpr Anchor kLeftFoot{"left foot", -44.0f, -214.0f};
inline constexpr Anchor kRightFoot{"right foot", 44.0f, -214.0f};
inline constexpr float kFootLength = 64.0f;
inline constexpr float kFootHeight = 28.0f;

} // namespace kovra::assetgen::figure
