// The figure's animations, authored for a killer or target on the left and mirrored for the right.
#include "tools/assetgen/FigurePoses.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/FigureArt.h"

#include <cmath>
#include <span>

namespace kovra::assetgen::figure {
namespace {

constexpr char kPanelLetters[] = "ABCDEF";

// The round scales the figure's set-up box to 0.35 of the screen height and stands it slightly
// below the middle.
constexpr float kBoxHeight = -2.0f * kGroundY;
constexpr float kScreenHeight = kBoxHeight / 0.35f;
constexpr float kScreenWidth = kScreenHeight * 4.0f / 3.0f;
constexpr float kScreenMiddleY = 0.05f * kBoxHeight;

// The hand that holds a two-handed gun when not aiming.
constexpr Side kReadyGrip = kRight;
// Arms reach this far when aiming (a straight arm looks stiff).
constexpr float kAimReach = 0.998f;
// How far ahead of its shoulder the grip hand holds a two-handed gun.
constexpr float kGripReach = 0.55f;
constexpr float kFlashTime = 0.08f;
constexpr float kPoseLength = 0.2f;
constexpr float kAimHold = 0.02f;

// How each weapon is held and how it answers a shot.
struct Handling {
    std::string_view weapon;
    // At rest, the right hand (the left mirrors it). Guns hang low at the sides, so that the figure
    // keeps its set-up width whatever it holds; the shotgun rests on the shoulder.
    ArmPose stance;
    float kick; // degrees the muzzle climbs
    float push; // how far the hand comes back
    float lean; // how far the body rocks away from the target
    int bursts; // flashes per shot
};

const Handling kHandlings[] = {
    {"Pistols", {{56.0f, -60.0f}, -72.0f, {1.0f, 0.0f}}, 14.0f, 8.0f, 1.0f, 1},
    {"Paintball", {{44.0f, -62.0f}, -86.0f, {1.0f, 0.0f}}, 8.0f, 5.0f, 0.5f, 1},
    {"Shotgun", {{42.0f, 18.0f}, 70.0f, {0.0f, -1.0f}}, 18.0f, 14.0f, 3.0f, 1},
    {"Lazorz", {{52.0f, -60.0f}, -76.0f, {1.0f, 0.0f}}, 6.0f, 4.0f, 0.5f, 1},
    {"Uzi", {{54.0f, -60.0f}, -74.0f, {1.0f, 0.0f}}, 7.0f, 5.0f, 1.0f, 2},
};

const Handling& handlingOf(std::string_view weapon) {
    for (const Handling& handling : kHandlings) {
        if (handling.weapon == weapon) {
            return handling;
        }
    }
    return kHandlings[0];
}

Side otherSide(Side side) {
    return side == kLeft ? kRight : kLeft;
}
Side sideOfPanel(int panel) {
    return panel < 3 ? kLeft : kRight;
}

// The shoulder in skeleton space while the body stands as set up.
Point shoulderInSkeleton(Side side) {
    return plus(kShoulders[side], {0.0f, kChest.y});
}

// A point of the gun held by the arm, from gun-bone space into the chest frame (a gun pointing left
// is turned over, as the rig does).
Point onGun(const ArmPose& arm, Point gunPoint) {
    const Point along = direction(arm.gunAngle);
    const float flip = along.x < 0.0f ? -1.0f : 1.0f;
    const Point across{-along.y, along.x};
    return plus(arm.hand, plus(times(along, gunPoint.x), times(across, gunPoint.y * flip)));
}

// Which gun slots show the weapon: both for a pair of guns, the grip hand's for a two-handed one.
std::array<bool, 2> gunsShown(const GunArt& gun, Side gripSide) {
    if (!gun.twoHanded) {
        return {true, true};
    }
    return {gripSide == kLeft, gripSide == kRight};
}

// The supporting hand on the fore-end of a two-handed gun.
void supportGun(BodyPose& pose, const GunArt& gun, Side gripSide) {
    if (!gun.twoHanded) {
        return;
    }
    ArmPose& support = pose.arms[otherSide(gripSide)];
    support.hand = onGun(pose.arms[gripSide], gun.foreEnd);
    support.gunAngle = pose.arms[gripSide].gunAngle;
}

ArmPose flippedArm(const ArmPose& arm) {
    return {{-arm.hand.x, arm.hand.y}, 180.0f - arm.gunAngle, {-arm.elbow.x, arm.elbow.y}};
}

// "left gun" for "right gun" and so on; the other slots stay.
std::string mirroredSlot(const std::string& slot) {
    for (const Side side : {kLeft, kRight}) {
        const std::string prefix = sided(side, "");
        if (slot.rfind(prefix, 0) == 0) {
            return sided(otherSide(side), slot.substr(prefix.size()));
        }
    }
    return slot;
}

// ---- Animation assembly ------------------------------------------------------------------------

class Builder {
public:
    Builder(std::string name, const GunArt& gun) : _gun(gun) {
        _animation.name = std::move(name);
        _animation.weapon = gun.weapon;
    }

    Builder& key(float time, const BodyPose& pose, Curve curve = Curve::easeInOut()) {
        _animation.poses.push_back({time, pose, curve});
        return *this;
    }
    // The guns and flashes at time 0; the shot decal hidden unless asked for.
    Builder& holding(std::array<bool, 2> shown, bool decal = false) {
        for (const Side side : {kLeft, kRight}) {
            slot(0.0f, sided(side, "gun"),
                 shown[side] ? std::optional<std::string>(_gun.attachment) : std::nullopt);
            slot(0.0f, sided(side, "flash"), std::nullopt);
        }
        slot(0.0f, "shot decal", decal ? std::optional<std::string>(kShotDecalAttachment) : std::nullopt);
        return *this;
    }
    Builder& flash(Side side, float from, float to) {
        slot(from, sided(side, "flash"), std::string(_gun.flash));
        slot(to, sided(side, "flash"), std::nullopt);
        return *this;
    }
    FigureAnimation take() { return std::move(_animation); }
    // Every pose and slot seen in a mirror.
    FigureAnimation takeMirrored() {
        for (PoseKey& key : _animation.poses) {
            key.pose = mirrored(key.pose);
        }
        for (SlotKey& key : _animation.slots) {
            key.slot = mirroredSlot(key.slot);
        }
        return take();
    }

private:
    void slot(float time, const std::string& name, std::optional<std::string> attachment) {
        _animation.slots.push_back({time, name, std::move(attachment)});
    }

    const GunArt& _gun;
    FigureAnimation _animation;
};

// ---- Ready stances -----------------------------------------------------------------------------

// breath runs from 0 (out) to 1 (in).
BodyPose readyPose(const GunArt& gun, float breath) {
    BodyPose pose = standingPose();
    pose.chest = {0.0f, 2.5f * breath};
    pose.shoulders = {Point{0.0f, 1.5f * breath}, Point{0.0f, 1.5f * breath}};
    ArmPose right = handlingOf(gun.weapon).stance;
    right.hand.y += 3.0f * breath;
    right.gunAngle += 2.0f * breath;
    pose.arms = {flippedArm(right), right};
    if (gun.twoHanded) {
        // The free hand on the hip.
        pose.arms[kLeft] = {{-22.0f, -66.0f + breath}, 270.0f, {-1.0f, 0.0f}};
    }
    return pose;
}

FigureAnimation ready(const std::string& name, const GunArt& gun) {
    Builder builder(name, gun);
    builder.key(0.0f, readyPose(gun, 0.0f)).key(0.8f, readyPose(gun, 1.0f)).key(1.6f, readyPose(gun, 0.0f));
    return builder.holding(gunsShown(gun, kReadyGrip)).take();
}

// ---- Aiming ------------------------------------------------------------------------------------

// The arm straight out toward the point (skeleton space) from its shoulder.
ArmPose aimArm(Side side, Point target, float reach) {
    const Point shoulder = shoulderInSkeleton(side);
    const float heading = headingOf(minus(target, shoulder));
    const Point hand = reachFromShoulder(side, heading, reach);
    return {hand, headingOf(minus(target, plus(hand, {0.0f, kChest.y})))};
}

// The arm after a shot: pushed back and the muzzle climbing.
ArmPose kicked(const ArmPose& arm, const Handling& handling) {
    const Point along = direction(arm.gunAngle);
    const float up = along.x >= 0.0f ? 1.0f : -1.0f;
    return {minus(arm.hand, times(along, handling.push)), arm.gunAngle + up * handling.kick, arm.elbow};
}

struct Aim {
    BodyPose pose;
    std::array<bool, 2> firing;
    Side gripSide;
};

Aim aimPose(const GunArt& gun, std::array<int, 2> targets, bool pair) {
    Aim aim{standingPose(), {false, false}, kRight};
    if (gun.twoHanded) {
        const int target = targets[kLeft];
        aim.gripSide = otherSide(sideOfPanel(target));
        ArmPose grip = aimArm(aim.gripSide, panelPoint(target), kGripReach);
        aim.pose.arms[aim.gripSide] = grip;
        supportGun(aim.pose, gun, aim.gripSide);
        aim.firing[aim.gripSide] = true;
        return aim;
    }
    if (!pair) {
        // One gun fires; the other stays ready.
        const Side side = sideOfPanel(targets[kLeft]);
        aim.pose.arms = readyPose(gun, 0.0f).arms;
        aim.pose.arms[side] = aimArm(side, panelPoint(targets[kLeft]), kAimReach);
        aim.firing[side] = true;
        return aim;
    }
    for (const Side side : {kLeft, kRight}) {
        aim.pose.arms[side] = aimArm(side, panelPoint(targets[side]), kAimReach);
    }
    aim.firing = {true, true};
    return aim;
}

BodyPose recoiled(const Aim& aim, const GunArt& gun, const Handling& handling, float rock) {
    BodyPose pose = aim.pose;
    for (const Side side : {kLeft, kRight}) {
        if (aim.firing[side]) {
            pose.arms[side] = kicked(pose.arms[side], handling);
        }
    }
    supportGun(pose, gun, aim.gripSide);
    pose.lean = rock * handling.lean;
    return pose;
}

FigureAnimation aimAt(const std::string& name, const GunArt& gun, int first, int second) {
    const bool pair = first != second;
    // Both guns on the left side go to the lower panel, except when both panels are on the right.
    const bool bothRight = pair && first >= 3;
    const std::array<int, 2> targets =
        bothRight ? std::array<int, 2>{second, first} : std::array<int, 2>{first, second};
    const Aim aim = aimPose(gun, pair ? targets : std::array<int, 2>{first, first}, pair);
    const Handling& handling = handlingOf(gun.weapon);
    // The body rocks away from the shot.
    const float rock = sideOfPanel(targets[kLeft]) == kLeft ? -1.0f : 1.0f;
    const BodyPose kick = recoiled(aim, gun, handling, rock);
    Builder builder(name, gun);
    builder.holding(gunsShown(gun, aim.gripSide));
    // The aim holds a moment before the kick: beams leave the muzzles 0.01 s into the pose.
    builder.key(0.0f, aim.pose, Curve::linear()).key(kAimHold, aim.pose, Curve::easeOut());
    if (handling.bursts > 1) {
        builder.key(0.045f, kick, Curve::linear()).key(0.075f, aim.pose, Curve::easeOut());
    }
    builder.key(handling.bursts > 1 ? 0.1f : 0.06f, kick).key(kPoseLength, aim.pose);
    for (const Side side : {kLeft, kRight}) {
        if (!aim.firing[side]) {
            continue;
        }
        if (handling.bursts > 1) {
            builder.flash(side, 0.0f, 0.04f).flash(side, 0.07f, 0.095f);
        } else {
            builder.flash(side, 0.0f, kFlashTime);
        }
    }
    return builder.take();
}

// ---- Deaths ------------------------------------------------------------------------------------

// One moment of a fall, for a shot from the left.
struct Fall {
    float time;
    Point hips;
    float tilt;
    float lean;
    float neck;
    float arms[2]; // headings, chest frame
    Point ankles[2];
    float feet[2]; // foot turns, hips frame
    Curve curve;
};

// Where the shot lands (high, middle, low; chest frame) and the first moment it makes: it snaps
// the head back, folds the body or sweeps the legs.
constexpr Point kHits[3] = {{-8, 60}, {-6, 8}, {-4, -52}};
const Fall kImpacts[3] = {
    {0.0f, {6, 0}, -4, -10, -24, {150, 40}, {{-32, -166}, {32, -166}}, {0, 0}, Curve::easeOut()},
    {0.0f, {10, 0}, -6, -20, 10, {175, -25}, {{-32, -166}, {32, -166}}, {0, 0}, Curve::easeOut()},
    {0.0f, {12, -6}, -14, 12, 6, {130, 55}, {{-6, -160}, {52, -148}}, {0, 20}, Curve::easeOut()},
};

// Then up and away, down onto the back with the head to the right, a bounce, and rest. Lying, the
// right foot turns over so that both feet point up.
const Fall kFall[] = {
    {0.16f, {30, 26}, -28, -12, -18, {125, 65}, {{-34, -160}, {6, -164}}, {0, 10}, Curve::easeIn()},
    {0.48f, {78, -62}, -64, -6, -12, {140, 10}, {{-40, -158}, {0, -164}}, {0, 90}, Curve::easeIn()},
    {0.62f, {98, -118}, -85, 0, -4, {128, -74}, {{-20, -164}, {8, -166}}, {0, 180}, Curve::easeOut()},
    {0.74f, {102, -108}, -80, 3, -12, {132, -78}, {{-18, -164}, {8, -166}}, {0, 180}, Curve::easeInOut()},
    {0.92f, {106, -116}, -82, 0, -10, {126, -80}, {{-18, -164}, {8, -166}}, {0, 180}, Curve::linear()},
    {1.1f, {106, -116}, -82, 0, -10, {126, -80}, {{-18, -164}, {8, -166}}, {0, 180}, Curve::linear()},
};

BodyPose fallPose(const Fall& fall, Point hit) {
    BodyPose pose = standingPose();
    for (const Side side : {kLeft, kRight}) {
        // The guns trail the flung arms.
        const float heading = fall.arms[side];
        pose.arms[side] = {reachFromShoulder(side, heading, 0.92f),
                           heading + (side == kLeft ? 20.0f : -20.0f)};
        pose.legs[side] = {fall.ankles[side], fall.feet[side]};
    }
    pose.hips = fall.hips;
    pose.tilt = fall.tilt;
    pose.lean = fall.lean;
    pose.neck = fall.neck;
    pose.hit = hit;
    return pose;
}

FigureAnimation death(const std::string& name, const GunArt& gun, int panel, bool paint) {
    const Fall& impact = kImpacts[panel % 3];
    const Point hit = kHits[panel % 3];
    Builder builder(name, gun);
    builder.holding(gunsShown(gun, kReadyGrip), paint);
    builder.key(impact.time, fallPose(impact, hit), impact.curve);
    for (const Fall& fall : kFall) {
        builder.key(fall.time, fallPose(fall, hit), fall.curve);
    }
    return panel < 3 ? builder.take() : builder.takeMirrored();
}

// ---- Shame gestures ----------------------------------------------------------------------------

// Arms down, guns to the ground.
BodyPose hanging(const GunArt& gun) {
    BodyPose pose = standingPose();
    if (gun.twoHanded) {
        pose.arms[kRight].gunAngle = 242.0f;
    }
    return pose;
}

// One moment of a shame gesture, from the standing pose: both arms mirror `right` when they are
// out, else they hang.
struct Gesture {
    float time;
    float chest;     // raised (+) or slumped (-)
    float shoulders; // lift
    Point head;
    float neck;
    bool armsOut;
    ArmPose right;
};

constexpr ArmPose kPalmsUp{{70, 2}, -25};
constexpr ArmPose kPalmsDown{{62, -10}, -40};

// Guns lowered, the head hanging, a sigh.
constexpr Gesture kHangHead[] = {
    {0.45f, -6, -5, {0, -14}, 5, false, {}},
    {0.95f, -2, -1, {0, -10}, 5, false, {}},
    {1.5f, -6, -5, {0, -16}, 7, false, {}},
};

// Shoulders up, palms up, the head tilted; then settling.
constexpr Gesture kShrug[] = {
    {0.3f, 0, 12, {0, 4}, 10, true, kPalmsUp},
    {0.65f, 0, 12, {0, 4}, 13, true, kPalmsUp},
    {1.0f, 0, 3, {0, 0}, 6, true, kPalmsUp},
    {1.3f, 0, 0, {0, 0}, 4, true, kPalmsDown},
};

FigureAnimation gesture(const std::string& name, const GunArt& gun, std::span<const Gesture> keys) {
    Builder builder(name, gun);
    builder.holding(gunsShown(gun, kReadyGrip));
    builder.key(0.0f, readyPose(gun, 0.0f));
    for (const Gesture& key : keys) {
        BodyPose pose = hanging(gun);
        pose.chest = {0.0f, key.chest};
        pose.shoulders = {Point{0.0f, key.shoulders}, Point{0.0f, key.shoulders}};
        pose.head = key.head;
        pose.neck = key.neck;
        if (key.armsOut) {
            pose.arms = {flippedArm(key.right), key.right};
        }
        builder.key(key.time, pose);
    }
    return builder.take();
}

FigureAnimation facePalm(const std::string& name, const GunArt& gun) {
    BodyPose palm = hanging(gun);
    // The left hand, its gun put away, covers the eyes.
    const Point hand{-22.0f, kGlasses.y - kChest.y - 2.0f};
    palm.arms[kLeft] = {hand, 112.0f, {-1.0f, -1.0f}};
    palm.head = {0.0f, -6.0f};
    palm.neck = 6.0f;
    Builder builder(name, gun);
    builder.holding({false, true});
    builder.key(0.0f, readyPose(gun, 0.0f)).key(0.35f, palm);
    float time = 0.55f;
    for (const float neck : {11.0f, 2.0f, 11.0f, 2.0f, 6.0f}) {
        BodyPose shake = palm;
        shake.neck = neck;
        shake.arms[kLeft].hand.x = hand.x - (neck - palm.neck) * 1.4f;
        builder.key(time, shake);
        time += 0.22f;
    }
    return builder.take();
}

std::string suffixOf(std::string_view weapon) {
    return weapon == "Pistols" ? "" : std::string(weapon);
}

} // namespace

BodyPose setupPose() {
    return readyPose(gunArt("Pistols"), 0.0f);
}

std::vector<FigureAnimation> figureAnimations(std::string_view weapon) {
    const GunArt& own = gunArt(weapon);
    const std::string suffix = suffixOf(weapon);
    std::vector<FigureAnimation> animations;
    animations.push_back(ready("ready", own));
    for (std::string_view other : kWeaponNames) {
        if (other != "Pistols") {
            animations.push_back(ready("ready" + std::string(other), gunArt(other)));
        }
    }
    for (int first = 0; first < 6; ++first) {
        for (int second = first; second < 6; ++second) {
            std::string name(1, kPanelLetters[first]);
            if (second != first) {
                name += kPanelLetters[second];
            }
            animations.push_back(aimAt(name + suffix, own, first, second));
        }
    }
    for (int panel = 0; panel < 6; ++panel) {
        animations.push_back(
            death("shot" + std::string(1, kPanelLetters[panel]) + suffix, own, panel, weapon == "Paintball"));
    }
    animations.push_back(gesture("dishonor1" + suffix, own, kHangHead));
    animations.push_back(gesture("dishonor2" + suffix, own, kShrug));
    animations.push_back(facePalm("dishonor3" + suffix, own));
    return animations;
}

Point panelPoint(int panel) {
    const float x = (panel < 3 ? -1.0f : 1.0f) * kScreenWidth / 3.0f;
    const float rows[3] = {kScreenHeight / 3.0f, 0.0f, -kScreenHeight / 3.0f};
    return {x, kScreenMiddleY + rows[panel % 3]};
}

} // namespace kovra::assetgen::figure
