// The enemies' animations. Every animation keys every posed bone (the game never resets a figure
// between its animations), from whole-body poses; effects (flash, smoke, the dropped gun, the loot)
// are keyed on their own slots and bones.
#include "tools/assetgen/EnemyAnimations.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

namespace kovra::assetgen::enemy {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The stance's ankles (legs nearly straight) and soles, figure space.
constexpr float kAnkle = 2.0f - kThigh - kShin;
constexpr float kGround = kAnkle - 20.0f;
// Units per second squared. Negative because y falls toward the ground, as the throws in keyThrow
// use it.
constexpr float kGravity = -2000.0f;
// A dropped gun falls faster than it would: it has to land within the death's 0.3 visible seconds.
constexpr float kGunGravity = -3200.0f;
// The thief holds the sack over his shoulder with the back arm.
constexpr ArmPose kCarry{105.0f, 205.0f};

// ---- Keying -------------------------------------------------------------------------------------

struct PoseKey {
    // Seconds from the animation's start. Callers push keys in rising time order, and keyPoses
    // keeps that order.
    float time;
    Pose pose;
    // Stored on every timeline key keyPoses makes for this pose. Callers override the default
    // easeInOut for snaps such as recoil or overshoot.
    Curve curve = Curve::easeInOut();
};

// The keys, or only the first and the last when they all hold the same value.
template <typename Key, typename Same> std::vector<Key> trimmed(std::vector<Key> keys, Same same) {
    // Every key is compared with the first using the caller's `same`, which tests exact float
    // equality. With one or two keys nothing is erased. For four keys all at angle 0, only keys 0
    // and 3 remain.
    const bool constant =
        std::all_of(keys.begin(), keys.end(), [&](const Key& key) { return same(key, keys.front()); });
    if (constant && keys.size() > 2) {
        keys.erase(keys.begin() + 1, keys.end() - 1);
    }
    return keys;
}

// Converts whole-body poses into per-bone rotate and translate keys. Each value is measured
// against the locals of entryPose, so a bone that doesn't move from the entry pose ends up with
// two trimmed keys. It relies on rig.locals listing the same bones in the same order for every
// pose, since `posed[k][bone]` is matched to `setup[bone]` by index.
void keyPoses(AnimationDef& animation, const Rig& rig, const std::vector<PoseKey>& keys) {
    const std::vector<BoneValue> setup = rig.locals(entryPose(rig));
    std::vector<std::vector<BoneValue>> posed;
    for (const PoseKey& key : keys) {
        posed.push_back(rig.locals(key.pose));
    }
    for (std::size_t bone = 0; bone < setup.size(); ++bone) {
        std::vector<RotateKey> rotate;
        std::vector<TranslateKey> translate;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const BoneValue& value = posed[k][bone];
            rotate.push_back(
                {keys[k].time, std::remainder(value.rotation - setup[bone].rotation, 360.0f), keys[k].curve});
            translate.push_back(
                {keys[k].time, value.x - setup[bone].x, value.y - setup[bone].y, keys[k].curve});
        }
        BoneTimelines& timelines = animation.bone(setup[bone].name);
        timelines.rotate =
            trimmed(rotate, [](const RotateKey& a, const RotateKey& b) { return a.angle == b.angle; });
        // Translation is keyed only for bones whose setup value is marked as moving. Other bones
        // get only rotate keys.
        if (setup[bone].moves) {
            timelines.translate = trimmed(translate, [](const TranslateKey& a, const TranslateKey& b) {
                return a.x == b.x && a.y == b.y;
            });
        }
    }
}

// Unlike PoseKey, these effect keys default to a linear curve.
RotateKey turnKey(float time, float angle, Curve curve = Curve::linear()) {
    return {time, angle, curve};
}
TranslateKey moveKey(float time, Point to, Curve curve = Curve::linear()) {
    return {time, to.x, to.y, curve};
}
ScaleKey sizeKey(float time, float x, float y, Curve curve = Curve::linear()) {
    return {time, x, y, curve};
}

// Attachment keys are appended, not sorted, so each slot's calls must come in time order.
void show(AnimationDef& animation, const std::string& slot, float time, const std::string& attachment) {
    animation.slot(slot).attachment.push_back({time, attachment});
}

void hide(AnimationDef& animation, const std::string& slot, float time) {
    animation.slot(slot).attachment.push_back({time, std::nullopt});
}

void tint(AnimationDef& animation, const std::string& slot, float time, const std::string& colour) {
    animation.slot(slot).color.push_back({time, colour, Curve::linear()});
}

// ---- Poses --------------------------------------------------------------------------------------

// Both feet on the ground at the given distances from the stance's hip line.
void plantFeet(Pose& pose, float frontX, float backX) {
    // Each ankle is reached toward a point on the ankle line kAnkle, at the given x.
    pose.frontLeg = reachLeg(pose.hips, {frontX, kAnkle}, 0.0f);
    pose.backLeg = reachLeg(pose.hips, {backX, kAnkle}, 0.0f);
}

Pose standing(Point hips, float torso, float head) {
    Pose pose;
    pose.hips = hips;
    pose.torso = torso;
    pose.head = head;
    // By default the front foot sits 14 units ahead of the hips and the back foot 25 behind.
    plantFeet(pose, 14.0f, -25.0f);
    return pose;
}

// Mid-stride on the way in: the front foot reaching, the back one pushing off.
Pose striding(Point hips, float torso) {
    Pose pose = standing(hips, torso, 88.0f);
    // These fixed leg poses replace the planted legs that standing set up.
    pose.frontLeg = {-62.0f, -88.0f, 8.0f};
    pose.backLeg = {-118.0f, -140.0f, -30.0f};
    return pose;
}

// The gun held toward the angle: one hand stretched out by the fraction of the arm's reach, or,
// for a two-handed gun, the stock against the shoulder and the other hand on the fore-end.
void holdGun(Pose& pose, const Rig& rig, float angle, float extension) {
    // The shoulder is taken from the pose as it stands. Hips and torso must therefore be final
    // before this is called, which is why addGunmanEntry calls it again after lowering the hips.
    const Point shoulder = rig.shoulder(pose);
    pose.gun = angle;
    if (rig.gun().twoHanded) {
        pose.support = true;
        // With two hands, the hand goes 52 units times `extension` along the gun's angle and 16
        // units below that line. For example, extension 0.75 gives 39 units out.
        pose.front = reachArm(shoulder, along(shoulder, angle, {52.0f * extension, -16.0f}));
        return;
    }
    pose.support = false;
    // With one hand, the target is the whole arm's length times `extension`, 4 degrees below the
    // gun's angle. At 0.8 it is 80% of kUpperArm + kForearm.
    pose.front =
        reachArm(shoulder, along(shoulder, angle - 4.0f, {(kUpperArm + kForearm) * extension, 0.0f}));
}

// The gun hanging at the side.
Pose resting() {
    Pose pose = standing({0.0f, 0.0f}, 90.0f, 92.0f);
    pose.front = {-84.0f, -78.0f};
    pose.back = {-96.0f, -88.0f};
    pose.gun = -80.0f;
    return pose;
}

Pose gunmanStride(const Rig& rig) {
    // This is the gunman's entryPose, so every gunman offset in keyPoses is measured from it.
    Pose pose = striding({0.0f, -6.0f}, 84.0f);
    pose.back = {-125.0f, -110.0f};
    holdGun(pose, rig, -45.0f, 0.8f);
    return pose;
}

// The weapon half raised at the end of the step.
Pose gunmanReady(const Rig& rig) {
    Pose pose = standing({0.0f, -4.0f}, 86.0f, 90.0f);
    pose.back = {-95.0f, -75.0f};
    holdGun(pose, rig, -18.0f, 0.75f);
    return pose;
}

// The gun's angle for each row. Any value outside the three cases gets 0.
float aimAngle(Row row) {
    switch (row) {
    case Row::Top:
        return -28.0f;
    case Row::Side:
        return -4.0f;
    case Row::Bottom:
        return 22.0f;
    }
    return 0.0f;
}

// Aiming at the player; kick (0 to about 1.5) pushes the gun up and the body back as a shot leaves.
Pose aiming(const Rig& rig, Row row, float kick = 0.0f) {
    // Kick scales every shift. For the shotgun's 1.5 at Row::Side: hips x = 4 - 9 = -5, torso 96,
    // head 90 - 1.2 + 9 = 97.8, gun -4 + 24 = 20, and extension 0.97 - 0.18 = 0.79.
    const float angle = aimAngle(row);
    Pose pose =
        standing({4.0f - 6.0f * kick, -4.0f}, 84.0f + 8.0f * kick, 90.0f + angle * 0.3f + 6.0f * kick);
    // This wider stance replaces the default feet from standing.
    plantFeet(pose, 26.0f, -36.0f);
    pose.back = {-112.0f, -100.0f};
    holdGun(pose, rig, angle + 16.0f * kick, 0.97f - 0.12f * kick);
    return pose;
}

Pose thiefSneaking() {
    Pose pose = standing({0.0f, -10.0f}, 80.0f, 86.0f);
    plantFeet(pose, 22.0f, -32.0f);
    pose.back = kCarry;
    pose.front = {-55.0f, -15.0f};
    return pose;
}

Pose thiefStride() {
    // This is the thief's entryPose, the base of every thief offset in keyPoses.
    Pose pose = striding({0.0f, -8.0f}, 78.0f);
    pose.head = 84.0f;
    pose.back = kCarry;
    pose.front = {-30.0f, 10.0f};
    return pose;
}

// ---- Gunman: entry, aim, fire ------------------------------------------------------------------

void resetEffects(AnimationDef& animation) {
    // Restores the attachments that the fire and death animations change. The deaths hide the gun
    // and swap the head to "headHit", and fire shows the flash and smoke. All keys are set at time
    // 0.
    show(animation, slots::kHead, 0.0f, "head");
    show(animation, slots::kGun, 0.0f, "gun");
    hide(animation, slots::kFlash, 0.0f);
    hide(animation, slots::kSmoke, 0.0f);
}

// The step lands at 0.18 with the hips dropped 8 lower than the ready pose, then settles into
// gunmanReady at 0.4. The row is ignored.
void addGunmanEntry(AnimationDef& animation, const Rig& rig, Row) {
    Pose planted = gunmanReady(rig);
    planted.hips.y = -12.0f;
    // Lowering the hips moved the hips and shoulder, so the feet are planted again and the gun is
    // held again from the new shoulder.
    plantFeet(planted, 18.0f, -30.0f);
    holdGun(planted, rig, -30.0f, 0.78f);
    keyPoses(animation, rig, {{0.0f, gunmanStride(rig)}, {0.18f, planted}, {0.4f, gunmanReady(rig)}});
    resetEffects(animation);
}

// Reaches the aim 4 units too far forward at 0.3, with a quick easeOut, then settles back at 0.45.
void addGunmanAim(AnimationDef& animation, const Rig& rig, Row row) {
    Pose overshoot = aiming(rig, row);
    overshoot.hips.x += 4.0f;
    keyPoses(animation, rig,
             {{0.0f, gunmanReady(rig)}, {0.3f, overshoot, Curve::easeOut()}, {0.45f, aiming(rig, row)}});
    resetEffects(animation);
}

struct FireStyle {
    Piece gun;
    // Number of flashes in one fire animation. `interval` is the spacing in seconds between them
    // and only matters when there is more than one.
    int shots;
    float interval;
    // Passed straight to aiming as its kick.
    float kick;
    // Whether the shot leaves rising smoke via addSmoke.
    bool smoke;
};
constexpr FireStyle kFireStyles[] = {
    {Piece::Pistol, 1, 0.0f, 1.0f, false}, {Piece::Marker, 1, 0.0f, 0.8f, false},
    {Piece::Shotgun, 1, 0.0f, 1.5f, true}, {Piece::LaserPistol, 1, 0.0f, 0.6f, false},
    {Piece::Uzi, 3, 0.1f, 0.5f, false},
};

// Looks up the rig's gun. A gun missing from kFireStyles falls back to the first entry, the
// pistol's.
const FireStyle& fireStyle(const Rig& rig) {
    for (const FireStyle& style : kFireStyles) {
        if (style.gun == rig.gun().piece) {
            return style;
        }
    }
    return kFireStyles[0];
}

// The smoke rising off the muzzle (along the gun) and fading.
void addSmoke(AnimationDef& animation, float from, float to, Point drift) {
    // The slot is hidden at 0, shown at `from` and hidden at `to`. Translate, scale and tint are
    // keyed at the same times. The value at 0 equals the one at `from`, so the smoke holds still
    // until it appears.
    hide(animation, slots::kSmoke, 0.0f);
    show(animation, slots::kSmoke, from, "smoke");
    hide(animation, slots::kSmoke, to);
    BoneTimelines& smoke = animation.bone(slots::kSmoke);
    // Back at the muzzle once hidden, so that a loop starts where it ends.
    const float reset = to + 0.01f;
    smoke.translate = {moveKey(0.0f, {0.0f, 0.0f}), moveKey(from, {0.0f, 0.0f}),
                       moveKey(to, drift, Curve::easeOut()), moveKey(reset, {0.0f, 0.0f})};
    // The smoke grows from 0.6 to 1.5 times its size while its alpha goes from ff to 00.
    smoke.scale = {sizeKey(0.0f, 0.6f, 0.6f), sizeKey(from, 0.6f, 0.6f), sizeKey(to, 1.5f, 1.5f),
                   sizeKey(reset, 0.6f, 0.6f)};
    tint(animation, slots::kSmoke, 0.0f, "ffffffff");
    tint(animation, slots::kSmoke, from, "ffffffff");
    tint(animation, slots::kSmoke, to, "ffffff00");
    tint(animation, slots::kSmoke, reset, "ffffffff");
}

// Each shot flashes for 0.06 s and peaks its kick 0.04 s after leaving. Between shots it returns
// to the plain aim at +0.085. For the Uzi (3 shots, 0.1 apart), flashes come at 0, 0.1 and 0.2,
// kicks at 0.04, 0.14 and 0.24, returns at 0.085 and 0.185, recovery at 0.4, and the last key at
// 0.45.
void addGunmanFire(AnimationDef& animation, const Rig& rig, Row row) {
    const FireStyle& style = fireStyle(rig);
    std::vector<PoseKey> keys{{0.0f, aiming(rig, row)}};
    show(animation, slots::kHead, 0.0f, "head");
    show(animation, slots::kGun, 0.0f, "gun");
    for (int shot = 0; shot < style.shots; ++shot) {
        const float at = style.interval * static_cast<float>(shot);
        show(animation, slots::kFlash, at, "flash");
        hide(animation, slots::kFlash, at + 0.06f);
        keys.push_back({at + 0.04f, aiming(rig, row, style.kick), Curve::easeOut()});
        // No return key after the last shot, because the recovered key follows it.
        if (shot + 1 < style.shots) {
            keys.push_back({at + 0.085f, aiming(rig, row)});
        }
    }
    // The recovery comes 0.2 s after the last shot.
    const float recovered = style.interval * static_cast<float>(style.shots - 1) + 0.2f;
    keys.push_back({recovered, aiming(rig, row)});
    // The final hold is at least 0.4 s into the animation. A single pistol shot recovers at 0.2
    // and so ends at max(0.25, 0.4) = 0.4.
    keys.push_back({std::max(recovered + 0.05f, 0.4f), aiming(rig, row)});
    keyPoses(animation, rig, keys);
    if (style.smoke) {
        addSmoke(animation, 0.08f, 0.38f, {50.0f, 10.0f});
    } else {
        // Guns without smoke still key the slot hidden, so any earlier smoke is cleared.
        hide(animation, slots::kSmoke, 0.0f);
    }
}

// ---- Gunman: celebrations -------------------------------------------------------------------

void addFistPump(AnimationDef& animation, const Rig& rig, Row) {
    // The fist pump alternates up and down every 0.2 s. It starts and ends on `up`, with the gun
    // arm the same in both poses.
    Pose up = resting();
    up.front = {-70.0f, -55.0f};
    up.gun = -50.0f;
    up.back = {70.0f, 100.0f};
    up.head = 98.0f;
    Pose down = standing({0.0f, -12.0f}, 86.0f, 84.0f);
    down.front = up.front;
    down.gun = up.gun;
    down.back = {20.0f, 80.0f};
    keyPoses(animation, rig, {{0.0f, up}, {0.2f, down}, {0.4f, up}, {0.6f, down}, {0.8f, up}});
    resetEffects(animation);
}

void addGunTwirl(AnimationDef& animation, const Rig& rig, Row) {
    std::vector<PoseKey> keys;
    constexpr int kSteps = 16; // two turns, an eighth at a time
    // There are 17 keys, steps 0 to 16, spaced 1.2 / 16 = 0.075 s apart, all with linear curves.
    for (int step = 0; step <= kSteps; ++step) {
        const float phase = static_cast<float>(step) / static_cast<float>(kSteps);
        // The hips bob through two full cosine cycles over the twirl. y is 0 at phase 0, -8 at
        // phase 0.25, and 0 again at 0.5.
        Pose pose = standing({0.0f, -4.0f + 4.0f * std::cos(4.0f * kPi * phase)}, 90.0f, 94.0f);
        pose.front = {-60.0f, 0.0f};
        pose.back = {-125.0f, -20.0f};
        // The gun angle climbs 45 degrees per step to 720. keyPoses wraps each key's offset into
        // [-180, 180].
        pose.gun = 45.0f * static_cast<float>(step);
        keys.push_back({1.2f * phase, pose, Curve::linear()});
    }
    keyPoses(animation, rig, keys);
    resetEffects(animation);
}

void addDance(AnimationDef& animation, const Rig& rig, Row) {
    // Every dance pose shares the same front arm and gun. Only sway, lift, spine, head and back
    // arm vary.
    const auto pose = [](float sway, float lift, float torso, float head, ArmPose back) {
        Pose result = standing({sway, lift}, torso, head);
        result.front = {35.0f, 75.0f};
        result.gun = 85.0f;
        result.back = back;
        return result;
    };
    const Pose middle = pose(0.0f, -8.0f, 88.0f, 88.0f, {-40.0f, -10.0f});
    Pose frontUp = pose(10.0f, 6.0f, 96.0f, 100.0f, {-150.0f, -110.0f});
    frontUp.frontLeg = {-25.0f, -100.0f, 10.0f};
    Pose backUp = pose(-10.0f, 6.0f, 82.0f, 80.0f, {-150.0f, -110.0f});
    backUp.backLeg = {-50.0f, -125.0f, -10.0f};
    // The dance returns to the middle pose every 0.5 s. It lifts the front leg at 0.25 and the
    // back leg at 0.75, with the hips 6 units up.
    keyPoses(animation, rig,
             {{0.0f, middle}, {0.25f, frontUp}, {0.5f, middle}, {0.75f, backUp}, {1.0f, middle}});
    resetEffects(animation);
}

// Raises the gun, blows the smoke off its muzzle and lowers it again: starts and ends at rest.
void addBlowSmoke(AnimationDef& animation, const Rig& rig, Row) {
    // The head angle positions a point near the mouth from the neck. The front hand then reaches
    // for the point one muzzle offset back from there along the gun's angle.
    const auto raised = [&rig](float head) {
        Pose pose = standing({0.0f, 0.0f}, 92.0f, head);
        pose.back = {-96.0f, -88.0f};
        pose.gun = 95.0f;
        const Point mouth = along(rig.neck(pose), head, {kHeadCentre - 16.0f, -58.0f});
        pose.front =
            reachArm(rig.shoulder(pose), along(mouth, pose.gun, {-rig.gun().muzzle.x, -rig.gun().muzzle.y}));
        return pose;
    };
    // The head dips from 84 to 78 twice, giving two blows while raised. The gun is lowered by 1.3
    // s and held at rest until 1.6 s.
    keyPoses(animation, rig,
             {{0.0f, resting()},
              {0.35f, raised(84.0f)},
              {0.55f, raised(78.0f)},
              {0.75f, raised(84.0f)},
              {0.95f, raised(78.0f)},
              {1.3f, resting()},
              {1.6f, resting()}});
    // resetEffects is not used here, because addSmoke keys the smoke slot itself.
    show(animation, slots::kHead, 0.0f, "head");
    show(animation, slots::kGun, 0.0f, "gun");
    hide(animation, slots::kFlash, 0.0f);
    addSmoke(animation, 0.45f, 1.1f, {70.0f, 0.0f});
}

// ---- Gunman: deaths -----------------------------------------------------------------------------

struct Stage {
    // The same body parts a Pose holds, without the gun, which stagePose supplies.
    Point hips;
    float torso;
    float head;
    ArmPose front;
    ArmPose back;
    LegPose frontLeg;
    LegPose backLeg;
};

struct GunmanDeath {
    std::array<Stage, 3> stages; // at kDeathTimes
    Point gunThrow;              // the dropped gun's speed, units per second
    float gunSpin;               // degrees per second
};

// When each of the three stages is reached. The first, 0.06, is also when the head changes to
// "headHit" and the gun leaves the hand.
constexpr std::array<float, 3> kDeathTimes{0.06f, 0.2f, 0.48f};

// Thrown back by a chest hit; the head snaps back and the knees give; lifted off the feet. Each
// stage: hips, spine, head, front arm, back arm, front leg, back leg.
// clang-format off
constexpr std::array<GunmanDeath, 3> kGunmanDeaths{{
    {{{{{-25.0f, 0.0f}, 106.0f, 122.0f, {10.0f, 40.0f}, {50.0f, 90.0f}, {-72.0f, -100.0f, 0.0f}, {-108.0f, -96.0f, 0.0f}},
       {{-70.0f, -12.0f}, 128.0f, 150.0f, {55.0f, 80.0f}, {105.0f, 125.0f}, {-45.0f, -85.0f, 10.0f}, {-100.0f, -105.0f, 0.0f}},
       {{-115.0f, -80.0f}, 160.0f, 178.0f, {100.0f, 125.0f}, {140.0f, 165.0f}, {-20.0f, -55.0f, 20.0f}, {-55.0f, -95.0f, 10.0f}}}},
     {170.0f, 300.0f}, 540.0f},
    {{{{{-10.0f, -4.0f}, 100.0f, 148.0f, {-20.0f, 5.0f}, {-70.0f, -40.0f}, {-80.0f, -94.0f, 0.0f}, {-100.0f, -92.0f, 0.0f}},
       {{-30.0f, -55.0f}, 112.0f, 165.0f, {-50.0f, -70.0f}, {-80.0f, -100.0f}, {-35.0f, -115.0f, 0.0f}, {-75.0f, -150.0f, -20.0f}},
       {{-50.0f, -105.0f}, 128.0f, 175.0f, {-85.0f, -110.0f}, {-105.0f, -130.0f}, {-10.0f, -100.0f, 0.0f}, {-30.0f, -175.0f, -10.0f}}}},
     {60.0f, 200.0f}, -360.0f},
    {{{{{-40.0f, 12.0f}, 114.0f, 120.0f, {-5.0f, 25.0f}, {35.0f, 65.0f}, {-62.0f, -72.0f, 10.0f}, {-82.0f, -82.0f, 0.0f}},
       {{-105.0f, 28.0f}, 140.0f, 152.0f, {25.0f, 55.0f}, {80.0f, 110.0f}, {-32.0f, -42.0f, 20.0f}, {-48.0f, -60.0f, 10.0f}},
       {{-160.0f, -30.0f}, 168.0f, 182.0f, {70.0f, 100.0f}, {120.0f, 150.0f}, {-18.0f, -28.0f, 30.0f}, {-32.0f, -45.0f, 20.0f}}}},
     {260.0f, 360.0f}, 720.0f},
}};
// clang-format on

Pose stagePose(const Stage& stage, float gun) {
    // Fields a Stage lacks, such as `support`, keep the Pose defaults.
    Pose pose;
    pose.hips = stage.hips;
    pose.torso = stage.torso;
    pose.head = stage.head;
    pose.front = stage.front;
    pose.back = stage.back;
    pose.frontLeg = stage.frontLeg;
    pose.backLeg = stage.backLeg;
    pose.gun = gun;
    return pose;
}

// The gun leaves the hand at the first stage and flies on its own bone, turning as it goes.
void addDroppedGun(AnimationDef& animation, Point from, float direction, const GunmanDeath& death) {
    // The hand's gun slot is hidden and the dropped-gun slot shown at the same moment, so the gun
    // seems to leave the hand.
    const float start = kDeathTimes.front();
    hide(animation, slots::kDroppedGun, 0.0f);
    show(animation, slots::kDroppedGun, start, "gun");
    hide(animation, slots::kGun, start);
    BoneTimelines& gun = animation.bone(slots::kDroppedGun);
    // Keys come every 0.06 s from t = 0 to 0.42, giving 8 keys. The 1e-4 margin keeps the last
    // step despite the float sum of 0.06s. At t = 0.42 in the first death, y = from.y + 126 -
    // 282.24.
    for (float t = 0.0f; t <= kDeathTimes.back() - start + 1e-4f; t += 0.06f) {
        const float x = from.x + death.gunThrow.x * t;
        const float y = from.y + death.gunThrow.y * t + 0.5f * kGunGravity * t * t;
        gun.translate.push_back(moveKey(start + t, {x, y}));
        // The gun turns from its angle at the hit by gunSpin per second, wrapped into [-180, 180].
        gun.rotate.push_back(turnKey(start + t, std::remainder(direction + death.gunSpin * t, 360.0f)));
    }
}

// The body darkens as the laser burns it, under a flash of light.
void addBurn(AnimationDef& animation, const Rig& rig, float pace) {
    // Each body slot darkens from white to 5a5a66ff over 0.12 s times pace.
    for (const std::string& slot : rig.bodySlots()) {
        tint(animation, slot, 0.0f, "ffffffff");
        tint(animation, slot, 0.12f * pace, "5a5a66ff");
    }
    // The zap fades to zero alpha by 0.25 s times pace and is hidden just after.
    show(animation, slots::kZap, 0.0f, "zap");
    tint(animation, slots::kZap, 0.0f, "ffffffff");
    tint(animation, slots::kZap, 0.25f * pace, "ffffff00");
    hide(animation, slots::kZap, 0.26f * pace);
}

// Only the exact names "Paintball" and "Lazorz" add marks. Any other weapon adds nothing.
void addWeaponMarks(AnimationDef& animation, const Rig& rig, std::string_view weapon, float pace) {
    if (weapon == "Paintball") {
        show(animation, slots::kShotDecal, 0.0f, "splat");
    }
    if (weapon == "Lazorz") {
        addBurn(animation, rig, pace);
    }
}

// Starts from the given pose and passes through the three stages at kDeathTimes, each eased out.
// The gun bone is keyed 20 degrees past the start pose's angle at every stage. Gunman deaths
// always use pace 1.0.
void addGunmanDeath(AnimationDef& animation, const Rig& rig, const Pose& start, const GunmanDeath& death,
                    std::string_view weapon) {
    std::vector<PoseKey> keys{{0.0f, start, Curve::easeOut()}};
    for (std::size_t i = 0; i < death.stages.size(); ++i) {
        keys.push_back({kDeathTimes[i], stagePose(death.stages[i], start.gun + 20.0f), Curve::easeOut()});
    }
    keyPoses(animation, rig, keys);
    show(animation, slots::kHead, 0.0f, "head");
    show(animation, slots::kHead, kDeathTimes.front(), "headHit");
    show(animation, slots::kGun, 0.0f, "gun");
    hide(animation, slots::kFlash, 0.0f);
    hide(animation, slots::kSmoke, 0.0f);
    // keys[1] is the first stage, at 0.06. The dropped gun starts from that pose's front hand and
    // gun angle.
    const Pose& hit = keys[1].pose;
    addDroppedGun(animation, rig.frontHand(hit), hit.gun, death);
    addWeaponMarks(animation, rig, weapon, 1.0f);
}

// ---- Thief: entry, idle, exit ------------------------------------------------------------------

void resetThief(AnimationDef& animation, const std::string& head, const std::string& boot) {
    // Both feet get the same boot attachment. The slot names are written out here rather than
    // taken from `slots`.
    show(animation, slots::kHead, 0.0f, head);
    show(animation, "front foot", 0.0f, boot);
    show(animation, "back foot", 0.0f, boot);
}

// Mirrors the gunman's entry: a stride, a landing with the hips dropped and feet replanted at
// 0.15, then the sneaking pose at 0.3.
void addThiefEntry(AnimationDef& animation, const Rig& rig, Row) {
    Pose planted = thiefSneaking();
    planted.hips.y = -16.0f;
    plantFeet(planted, 26.0f, -30.0f);
    keyPoses(animation, rig, {{0.0f, thiefStride()}, {0.15f, planted}, {0.3f, thiefSneaking()}});
    resetThief(animation, "head", "boot");
}

// Ready to run off to the left: leaning back, a foot already stepping away.
Pose thiefLeaving() {
    // The idle animation ends on this pose and the exit begins on it, so one runs straight into
    // the other.
    Pose pose = standing({-18.0f, -12.0f}, 102.0f, 102.0f);
    plantFeet(pose, -5.0f, -60.0f);
    pose.back = {kCarry.upper + 10.0f, kCarry.fore + 10.0f};
    pose.front = {-130.0f, -100.0f};
    return pose;
}

// A wave of the hand by the face, a crouch, then the turn to leave.
void addThiefIdle(AnimationDef& animation, const Rig& rig, Row) {
    // The wave swings the front forearm between 105 and 72 while the head nods.
    const auto taunt = [](float fore, float head) {
        Pose pose = standing({4.0f, -4.0f}, 88.0f, head);
        pose.back = kCarry;
        pose.front = {42.0f, fore};
        return pose;
    };
    Pose crouch = standing({0.0f, -16.0f}, 84.0f, 90.0f);
    plantFeet(crouch, 22.0f, -32.0f);
    crouch.back = kCarry;
    crouch.front = {-40.0f, -10.0f};
    Pose turning = standing({-12.0f, -10.0f}, 96.0f, 98.0f);
    plantFeet(turning, 4.0f, -48.0f);
    turning.back = kCarry;
    turning.front = {-110.0f, -80.0f};
    // The four taunt keys make two waves by 0.6. Then come the crouch at 0.76, the turn at 0.92,
    // and the leaving pose at 1.1.
    keyPoses(animation, rig,
             {{0.0f, thiefSneaking()},
              {0.18f, taunt(105.0f, 96.0f)},
              {0.32f, taunt(72.0f, 92.0f)},
              {0.46f, taunt(108.0f, 98.0f)},
              {0.6f, taunt(72.0f, 92.0f)},
              {0.76f, crouch},
              {0.92f, turning},
              {1.1f, thiefLeaving()}});
    resetThief(animation, "head", "boot");
}

// Running off to the left, the sack bouncing on the shoulder.
void addThiefExit(AnimationDef& animation, const Rig& rig, Row) {
    // The legs and front arm swap with `frontForward`. The hips run left by 40, 70, 100 and 115
    // units while bouncing between 0 and -12.
    const auto stride = [](float x, float y, bool frontForward) {
        Pose pose = standing({x, y}, 106.0f, 100.0f);
        pose.back = {kCarry.upper + 14.0f, kCarry.fore + 14.0f};
        const LegPose reaching{-130.0f, -95.0f, 0.0f};
        const LegPose pushing{-75.0f, 5.0f, 0.0f};
        pose.frontLeg = frontForward ? reaching : pushing;
        pose.backLeg = frontForward ? pushing : reaching;
        pose.front = frontForward ? ArmPose{-60.0f, -30.0f} : ArmPose{-135.0f, 170.0f};
        return pose;
    };
    keyPoses(animation, rig,
             {{0.0f, thiefLeaving()},
              {0.12f, stride(-40.0f, 0.0f, true)},
              {0.24f, stride(-70.0f, -12.0f, false)},
              {0.36f, stride(-100.0f, 0.0f, true)},
              {0.45f, stride(-115.0f, -8.0f, false)}});
    // The "Away" head and boots are shown for the whole run.
    resetThief(animation, "headAway", "bootAway");
}

// ---- Thief: deaths ------------------------------------------------------------------------------

enum class Loot { Coins, Gift, Rare };

// Knocked back, flinging the sack up, then sat down hard and dazed (near the screen's edge, so not
// thrown far).
constexpr std::array<float, 5> kThiefDeathTimes{0.06f, 0.22f, 0.4f, 0.5f, 0.6f};
// clang-format off
constexpr std::array<Stage, 5> kThiefDeath{{
    {{-12.0f, 6.0f}, 104.0f, 122.0f, {20.0f, 60.0f}, {60.0f, 100.0f}, {-70.0f, -98.0f, 0.0f}, {-108.0f, -92.0f, 0.0f}},
    {{-20.0f, -70.0f}, 112.0f, 124.0f, {40.0f, 80.0f}, {80.0f, 130.0f}, {-30.0f, -75.0f, 10.0f}, {-50.0f, -100.0f, 0.0f}},
    {{-12.0f, kGround + 22.0f}, 110.0f, 100.0f, {-120.0f, -150.0f}, {-150.0f, -170.0f}, {-4.0f, -8.0f, 70.0f}, {-14.0f, -20.0f, 70.0f}},
    {{-12.0f, kGround + 32.0f}, 104.0f, 106.0f, {-115.0f, -140.0f}, {-145.0f, -165.0f}, {-2.0f, -4.0f, 72.0f}, {-12.0f, -16.0f, 72.0f}},
    {{-12.0f, kGround + 22.0f}, 107.0f, 96.0f, {-120.0f, -150.0f}, {-150.0f, -170.0f}, {-4.0f, -8.0f, 70.0f}, {-14.0f, -20.0f, 70.0f}},
}};
// clang-format on
// The dazed head rolls while he sits, up to the normal length.
constexpr std::array<std::pair<float, float>, 3> kDazed{{{0.75f, 116.0f}, {0.9f, 104.0f}, {1.05f, 112.0f}}};

// A throw from the point that lands `reach` further along after `flight` seconds, resting `rest`
// above the ground: keyed every twentieth of a second, then a small bounce. `each` adds the key's
// other values, given the time since the throw.
struct Throw {
    Point from;
    float reach;
    float flight;
    float rest;
};

void keyThrow(BoneTimelines& bone, const Throw& toss, float start, float pace,
              const std::function<void(float time, float flight, float landed)>& each) {
    const float land = toss.flight;
    const Point rest{toss.from.x + toss.reach, kGround + toss.rest};
    // x speed is the reach over the flight time. y speed is solved so that from.y + vy·land +
    // ½·g·land² lands exactly on rest.y.
    const Point speed{toss.reach / land, (rest.y - toss.from.y - 0.5f * kGravity * land * land) / land};
    // The flight is split into steps no longer than 0.05 s. A 0.66 s flight gives ceil(13.2) = 14
    // steps and 15 keys, each about 0.047 s apart.
    const int steps = static_cast<int>(std::ceil(land / 0.05f));
    for (int i = 0; i <= steps; ++i) {
        const float t = land * static_cast<float>(i) / static_cast<float>(steps);
        // `pace` stretches only the times. The positions along the arc are the same at any pace.
        const float time = (start + t) * pace;
        bone.translate.push_back(
            moveKey(time, {toss.from.x + speed.x * t, toss.from.y + speed.y * t + 0.5f * kGravity * t * t}));
        each(time, t, land);
    }
    // The bounce rises 12 units 0.06 s after landing and settles back 0.06 s later. It drifts on
    // by 0.03 and 0.05 s worth of the x speed.
    bone.translate.push_back(
        moveKey((start + land + 0.06f) * pace, {rest.x + speed.x * 0.03f, rest.y + 12.0f}, Curve::easeOut()));
    bone.translate.push_back(
        moveKey((start + land + 0.12f) * pace, {rest.x + speed.x * 0.05f, rest.y}, Curve::easeIn()));
}

// Where each coin lands and how long it flies.
struct CoinThrow {
    // Horizontal distance to the landing point. It may be negative: the first coin lands 60 units
    // behind the sack.
    float reach;
    float flight;
};
constexpr std::array<CoinThrow, kCoins> kCoinThrows{
    {{-60.0f, 0.66f}, {20.0f, 0.76f}, {90.0f, 0.7f}, {160.0f, 0.72f}, {240.0f, 0.62f}, {310.0f, 0.78f}}};

void addCoins(AnimationDef& animation, Point from, float start, float pace, float mirror) {
    // Each coin starts 0.015 s after the one before, so the sixth leaves 0.075 s after the first.
    // All rest 20 units above the ground.
    for (int i = 0; i < kCoins; ++i) {
        const std::string coin = coinName(i);
        hide(animation, coin, 0.0f);
        show(animation, coin, start * pace, "coin");
        BoneTimelines& bone = animation.bone(coin);
        // The x scale carries the mirror from the first key on, so a flipped death shows every
        // coin reversed.
        bone.scale.push_back(sizeKey(0.0f, mirror, 1.0f));
        const float delay = 0.015f * static_cast<float>(i);
        const CoinThrow& toss = kCoinThrows[static_cast<std::size_t>(i)];
        keyThrow(bone, {from, toss.reach, toss.flight, 20.0f}, start + delay, pace,
                 [&bone, mirror](float time, float flight, float landed) {
                     // The coin's width follows |cos(6πt)|, which repeats every 1/6 s. At t = 1/12
                     // it narrows to 0.25 of its width, and from landing it stays full.
                     const float turn =
                         flight >= landed ? 1.0f : std::abs(std::cos(3.0f * 2.0f * kPi * flight));
                     bone.scale.push_back(sizeKey(time, mirror * (0.25f + 0.75f * turn), 1.0f));
                 });
    }
}

void addBox(AnimationDef& animation, Point from, float start, float pace, float mirror, bool rare) {
    hide(animation, slots::kBox, 0.0f);
    // Gift and rare boxes differ in attachment, reach (300 and 250), flight (0.66 and 0.74), rest
    // height (44 and 48) and spin direction.
    show(animation, slots::kBox, start * pace, rare ? "rareBox" : "giftBox");
    BoneTimelines& bone = animation.bone(slots::kBox);
    bone.scale.push_back(sizeKey(0.0f, mirror, 1.0f));
    const float spin = rare ? 360.0f : -360.0f;
    bone.rotate.push_back(turnKey(0.0f, 0.0f));
    keyThrow(bone, {from, rare ? 250.0f : 300.0f, rare ? 0.74f : 0.66f, rare ? 48.0f : 44.0f}, start, pace,
             [&bone, spin](float time, float flight, float landed) {
                 // Rotation grows linearly to one full turn by landing. The wrap turns ±360 at
                 // landing back into 0.
                 bone.rotate.push_back(turnKey(time, std::remainder(spin * flight / landed, 360.0f)));
             });
    // The glow is keyed hidden for every box and shown only for a rare one.
    hide(animation, slots::kGlow, 0.0f);
    if (!rare) {
        return;
    }
    show(animation, slots::kGlow, start * pace, "glow");
    BoneTimelines& glow = animation.bone(slots::kGlow);
    glow.scale.push_back(sizeKey(0.0f, 0.6f, 0.6f));
    // After 0.6 at time 0, the glow pulses between 1.0 and 1.3 every 0.12 s, over nine keys up to
    // 0.96 s after the throw, times pace.
    for (int i = 0; i <= 8; ++i) {
        const float size = i % 2 == 0 ? 1.0f : 1.3f;
        glow.scale.push_back(
            sizeKey((start + 0.12f * static_cast<float>(i)) * pace, size, size, Curve::easeInOut()));
    }
}

void addThiefDeath(AnimationDef& animation, const Rig& rig, Loot loot, bool flipped,
                   std::string_view weapon) {
    // The laser's deaths run 1.75 times as fast in the game: stretched by as much, they look the same.
    const float pace = weapon == "Lazorz" ? 1.75f : 1.0f;
    // A flipped death negates the x scale of the sack and of the loot.
    const float mirror = flipped ? -1.0f : 1.0f;
    std::vector<PoseKey> keys{{0.0f, thiefSneaking(), Curve::easeOut()}};
    for (std::size_t i = 0; i < kThiefDeath.size(); ++i) {
        // The stage times are multiplied by pace. The laser's last stage comes at 0.6 × 1.75 =
        // 1.05.
        keys.push_back({kThiefDeathTimes[i] * pace, stagePose(kThiefDeath[i], 0.0f), Curve::easeOut()});
    }
    // Each dazed key copies the seated pose and changes only the head. Under the laser they fall
    // at 1.3125, 1.575 and 1.8375.
    for (const auto& [time, head] : kDazed) {
        Pose pose = keys.back().pose;
        pose.head = head;
        keys.push_back({time * pace, pose});
    }
    if (pace > 1.0f) {
        // Under the laser the final pose is held to 2.0 s.
        keys.push_back({2.0f, keys.back().pose});
    }
    keyPoses(animation, rig, keys);
    resetThief(animation, "head", "boot");
    show(animation, slots::kHead, kThiefDeathTimes.front() * pace, "headHit");
    animation.bone(slots::kSack).scale.push_back(sizeKey(0.0f, mirror, 1.0f));
    // Out of the sack's mouth, in the back hand flung up by the hit.
    const Point sack = rig.backHand(keys[1].pose);
    // This is the unstretched time. addCoins and addBox multiply by pace themselves.
    const float start = kThiefDeathTimes.front();
    if (loot == Loot::Coins) {
        addCoins(animation, sack, start, pace, mirror);
    } else {
        addBox(animation, sack, start, pace, mirror, loot == Loot::Rare);
    }
    addWeaponMarks(animation, rig, weapon, pace);
}

// ---- Names ------------------------------------------------------------------------------------

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so text shorter than the prefix just compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// The number at the end of a name such as "celebration3", 1 to 3 (or 4).
int trailingDigit(std::string_view name) {
    // Any last character counts. A non-digit gives a value the caller rejects: "shotAim" yields
    // 'm' - '0' = 61, outside 1 to 3.
    return name.empty() ? 0 : name.back() - '0';
}

using Builder = void (*)(AnimationDef&, const Rig&, Row);

struct NamedBuilder {
    std::string_view name;
    Builder build;
};
constexpr NamedBuilder kGunmanBuilders[] = {
    {"entry", addGunmanEntry},      {"aim", addGunmanAim},         {"fire", addGunmanFire},
    {"celebration1", addFistPump},  {"celebration2", addGunTwirl}, {"celebration3", addDance},
    {"celebration4", addBlowSmoke},
};
constexpr NamedBuilder kThiefBuilders[] = {
    {"entry", addThiefEntry},
    {"idle", addThiefIdle},
    {"exit", addThiefExit},
};

// Builds the animation when one of the builders has its name.
template <std::size_t Count>
bool buildNamed(const NamedBuilder (&builders)[Count], AnimationDef& animation, const Rig& rig, Row row) {
    for (const NamedBuilder& builder : builders) {
        if (builder.name == animation.name()) {
            builder.build(animation, rig, row);
            return true;
        }
    }
    return false;
}

bool addGunmanAnimation(AnimationDef& animation, const Rig& rig, Row row, std::string_view weapon) {
    // Named animations are tried first, so "celebration4" never reaches the death parsing below.
    if (buildNamed(kGunmanBuilders, animation, rig, row)) {
        return true;
    }
    const std::string_view name = animation.name();
    const int variant = trailingDigit(name);
    // The trailing digit picks one of the three kGunmanDeaths. "shotAim3" gives the third death,
    // starting from the aim at this row.
    if (variant < 1 || variant > static_cast<int>(kGunmanDeaths.size())) {
        return false;
    }
    const GunmanDeath& death = kGunmanDeaths[static_cast<std::size_t>(variant - 1)];
    if (startsWith(name, "shotEntry")) {
        // A death during the entry starts from gunmanReady, the pose the entry ends on.
        addGunmanDeath(animation, rig, gunmanReady(rig), death, weapon);
        return true;
    }
    if (startsWith(name, "shotAim")) {
        addGunmanDeath(animation, rig, aiming(rig, row), death, weapon);
        return true;
    }
    return false;
}

std::optional<Loot> lootOf(std::string_view name) {
    // "shotItemRare" must be tested before "shotItem", since it also starts with that.
    if (startsWith(name, "shotItemRare")) {
        return Loot::Rare;
    }
    if (startsWith(name, "shotItem")) {
        return Loot::Gift;
    }
    if (startsWith(name, "shotCoin")) {
        return Loot::Coins;
    }
    return std::nullopt;
}

bool addThiefAnimation(AnimationDef& animation, const Rig& rig, Row row, std::string_view weapon) {
    if (buildNamed(kThiefBuilders, animation, rig, row)) {
        return true;
    }
    const std::string_view name = animation.name();
    const std::optional<Loot> loot = lootOf(name);
    if (!loot) {
        return false;
    }
    // "Flipped" anywhere in the name mirrors the loot.
    addThiefDeath(animation, rig, *loot, name.find("Flipped") != std::string_view::npos, weapon);
    return true;
}

} // namespace

Pose entryPose(const Rig& rig) {
    // keyPoses measures every offset against this pose. It is the gunman's stride for a gunman rig
    // and the thief's stride for any other kind.
    return rig.kind() == Kind::Gunman ? gunmanStride(rig) : thiefStride();
}

bool addEnemyAnimations(SkeletonDef& def, const Rig& rig, Row row, std::string_view weapon,
                        const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // The animation is added before it is built. On failure it stays in `def` unbuilt.
        AnimationDef& animation = def.addAnimation(name);
        const bool made = rig.kind() == Kind::Gunman ? addGunmanAnimation(animation, rig, row, weapon)
                                                     : addThiefAnimation(animation, rig, row, weapon);
        // Building stops at the first name no builder makes. Later names are not added.
        if (!made) {
            kovra::log("enemy skeleton: no animation is made under the name \"%s\"", name.c_str());
            return false;
        }
    }
    return true;
}

} // namespace kovra::assetgen::enemy
