// The enemy rig: bones from a pose, the slots in drawing order with their pieces, and the two-bone
// reach of a limb.
#include "tools/assetgen/EnemyRig.h"

#include "tools/assetgen/Shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace kovra::assetgen::enemy {
namespace {

// Converts radians to degrees. Every angle the rig stores or passes to along is in degrees.
constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

// Turns the vector (length, 0) through the angle about the origin by way of along, giving the
// offset a bone of that length points along.
Point direction(float degrees, float length) {
    return along({0.0f, 0.0f}, degrees, {length, 0.0f});
}

// Which of the two ways a reaching limb can bend it takes.
enum class Bend { Down, Forward };

// The directions of two bones of the given lengths from the root joint toward the target.
std::pair<float, float> reachTwoBones(Point root, Point target, float first, float second, Bend bend) {
    // Works in figure space, y up. The reach is clamped to at least |first − second| + 1 and at
    // most first + second − 0.5, so the bones and the root–target line always form a real
    // triangle. With bones 60 and 50, a target 200 away gives 109.5, so the limb stretches almost
    // straight toward it and stops short. A target 5 away gives 11.
    const Point span = minus(target, root);
    const float distance =
        std::clamp(std::hypot(span.x, span.y), std::abs(first - second) + 1.0f, first + second - 0.5f);
    const float base = std::atan2(span.y, span.x) * kDegrees;
    // Law of cosines for the angle at the root between the root–target line and the first bone.
    // With first 60, second 50 and distance 80: (3600 + 6400 − 2500) / 9600 = 0.78125, so the
    // spread is about 38.6°.
    const float cosine = (first * first + distance * distance - second * second) / (2.0f * first * distance);
    // The clamp keeps float rounding from pushing the cosine just past ±1, where acos would give
    // NaN.
    const float spread = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * kDegrees;
    // The second bone aims at this clamped end point, not at the target itself. When the target is
    // out of reach, the limb still ends on the line toward it.
    const Point end = plus(root, direction(base, distance));
    // For a first-bone direction, finds the middle joint and the world direction from that joint
    // to the end. The joint is returned as well, so the two bends can be compared.
    const auto solution = [&](float angle) {
        const Point joint = plus(root, direction(angle, first));
        const Point rest = minus(end, joint);
        return std::pair{joint, std::pair{angle, std::atan2(rest.y, rest.x) * kDegrees}};
    };
    // The two mirror-image solutions: the first bone turned by the spread to either side of the
    // base line.
    const auto [jointA, anglesA] = solution(base + spread);
    const auto [jointB, anglesB] = solution(base - spread);
    // Down takes the solution whose joint is lower, since y is up. Forward takes the one whose
    // joint lies further along +x, the way the figure faces. On a tie, solution A wins.
    const bool takeA = bend == Bend::Down ? jointA.y <= jointB.y : jointA.x >= jointB.x;
    // Both angles are world directions. The callers turn them into parent-relative rotations.
    return takeA ? anglesA : anglesB;
}

// The thief carries the sack over his shoulder with the back forearm pointing this way; the sack's
// bone is turned against it so that the sack hangs straight in that pose.
constexpr float kSackCarry = 205.0f;

// Where the paint and the wounds land on the body (along the spine, then toward the figure's back).
struct Mark {
    // The mark's own bone name.
    const char* name;
    // The bone it hangs from.
    const char* parent;
    // Position in the parent bone's frame.
    Point at;
};
// Each entry becomes a zero-rotation bone in addBones. "shot decal" and "particle" share one spot
// on the torso.
constexpr Mark kMarks[] = {
    {"shot decal", "torso", {84.0f, -4.0f}},
    {"particle", "torso", {84.0f, -4.0f}},
    {"particle1", "torso", {44.0f, 6.0f}},
    {"particle2", "torso", {72.0f, -10.0f}},
    {"particle3", "torso", {112.0f, 4.0f}},
    {"particle4", "neck", {kHeadCentre - 14.0f, -14.0f}},
    {"particle5", "neck", {kHeadCentre + 16.0f, 8.0f}},
};

// Position is in the parent's frame and rotation is relative to the parent. Length defaults to 0
// for bones that only mark a point. Fields not set here keep BoneDef's own defaults.
BoneDef bone(const std::string& name, const std::string& parent, Point at, float rotation,
             float length = 0.0f) {
    BoneDef def;
    def.name = name;
    def.parent = parent;
    def.x = at.x;
    def.y = at.y;
    def.rotation = rotation;
    def.length = length;
    return def;
}

// The attachment is the one the slot shows at set-up. addSlots' helper also uses it as the region
// name, falling back to the piece's name when it is empty.
SlotDef slot(const std::string& name, const std::string& boneName, const std::string& attachment,
             bool additive = false) {
    SlotDef def;
    def.name = name;
    def.bone = boneName;
    def.attachment = attachment;
    def.additive = additive;
    return def;
}

// The bones of one arm or leg as the pose has them, parents first.
void addArmBones(std::vector<BoneDef>& bones, const std::string& side, const ArmPose& arm, float torso) {
    // Poses hold world directions, but bones store rotation relative to their parent, so each bone
    // subtracts its parent's direction. With torso 90 and upper −100, the upper arm gets −190,
    // which posedBones wraps to 170.
    bones.push_back(bone(side + " upper arm", "torso", {kShoulder, 0.0f}, arm.upper - torso, kUpperArm));
    bones.push_back(
        bone(side + " forearm", side + " upper arm", {kUpperArm, 0.0f}, arm.fore - arm.upper, kForearm));
}

// The hips bone has rotation 0, so the thigh's world direction is used as its local rotation
// unchanged. The foot is given no length.
void addLegBones(std::vector<BoneDef>& bones, const std::string& side, const LegPose& leg) {
    bones.push_back(bone(side + " thigh", "hips", {0.0f, 0.0f}, leg.thigh, kThigh));
    bones.push_back(bone(side + " shin", side + " thigh", {kThigh, 0.0f}, leg.shin - leg.thigh, kShin));
    bones.push_back(bone(side + " foot", side + " shin", {kShin, 0.0f}, leg.foot - leg.shin));
}

} // namespace

// Rotates the offset by the angle and adds it to the start point. Nesting calls walks down a chain
// of bones, as frontHand does.
Point along(Point from, float degrees, Point offset) {
    return plus(from, Affine::rotation(degrees).apply(offset));
}

// Solves the arm with the elbow bent downward.
ArmPose reachArm(Point shoulder, Point hand) {
    const auto [upper, fore] = reachTwoBones(shoulder, hand, kUpperArm, kForearm, Bend::Down);
    return {upper, fore};
}

// Solves the leg with the knee bent forward. The foot's direction is passed through, not solved.
LegPose reachLeg(Point hip, Point ankle, float foot) {
    const auto [thigh, shin] = reachTwoBones(hip, ankle, kThigh, kShin, Bend::Forward);
    return {thigh, shin, foot};
}

// Index 0 gives "coin1". The same name is used for a coin's bone and its slot, so each slot finds
// its bone.
std::string coinName(int index) {
    return "coin" + std::to_string(index + 1);
}

Rig::Rig(Kind kind, const GunInfo& gun) : _kind(kind), _gun(gun) {}

// The shoulder lies kShoulder units up the spine from the hips, along the torso's direction.
Point Rig::shoulder(const Pose& pose) const {
    return along(pose.hips, pose.torso, {kShoulder, 0.0f});
}

// The neck lies kNeck units up the spine, the same length the torso bone is given.
Point Rig::neck(const Pose& pose) const {
    return along(pose.hips, pose.torso, {kNeck, 0.0f});
}

// Shoulder to elbow to hand, using the front arm's world directions.
Point Rig::frontHand(const Pose& pose) const {
    return along(along(shoulder(pose), pose.front.upper, {kUpperArm, 0.0f}), pose.front.fore,
                 {kForearm, 0.0f});
}

// Goes through backArm, so a supporting back arm ends where the solved reach puts it, not where
// pose.back would.
Point Rig::backHand(const Pose& pose) const {
    const ArmPose arm = backArm(pose);
    return along(along(shoulder(pose), arm.upper, {kUpperArm, 0.0f}), arm.fore, {kForearm, 0.0f});
}

// The back arm reaches for the gun only when all three hold: the pose asks for support, the gun is
// two-handed and the figure is a gunman. Otherwise the pose's own angles stand.
ArmPose Rig::backArm(const Pose& pose) const {
    if (!pose.support || !_gun.twoHanded || _kind != Kind::Gunman) {
        return pose.back;
    }
    // The target is the gun's support point, turned by the gun's direction and set from the front
    // hand. The reach clamps, so the hand may stop short of it.
    return reachArm(shoulder(pose), along(frontHand(pose), pose.gun, _gun.support));
}

// Parents always come before children: hips, torso, neck, then back and front arms, the gun, then
// back and front legs. The hips sit at pose.hips under the root with no rotation.
std::vector<BoneDef> Rig::posedBones(const Pose& pose) const {
    std::vector<BoneDef> bones;
    bones.push_back(bone("hips", "root", pose.hips, 0.0f));
    // The hips have rotation 0, so the torso's world direction serves as its local rotation. The
    // neck stores head minus torso.
    bones.push_back(bone("torso", "hips", {0.0f, 0.0f}, pose.torso, kNeck));
    bones.push_back(bone("neck", "torso", {kNeck, 0.0f}, pose.head - pose.torso, kHeadCentre));
    addArmBones(bones, "back", backArm(pose), pose.torso);
    addArmBones(bones, "front", pose.front, pose.torso);
    if (_kind == Kind::Gunman) {
        // The gun sits at the end of the front forearm, turned relative to it.
        bones.push_back(bone("gun", "front forearm", {kForearm, 0.0f}, pose.gun - pose.front.fore));
    }
    addLegBones(bones, "back", pose.backLeg);
    addLegBones(bones, "front", pose.frontLeg);
    // Wraps each rotation into [−180, 180]. For example, −190 becomes 170.
    for (BoneDef& posed : bones) {
        posed.rotation = std::remainder(posed.rotation, 360.0f);
    }
    return bones;
}

// Only the hips are flagged as moving, so animations set their position as well. Every other bone
// only turns.
std::vector<BoneValue> Rig::locals(const Pose& pose) const {
    std::vector<BoneValue> values;
    for (BoneDef& posed : posedBones(pose)) {
        const bool moves = posed.name == "hips";
        values.push_back({std::move(posed.name), posed.x, posed.y, posed.rotation, moves});
    }
    return values;
}

// Bones are added parents first: the root, then the posed bones, then the extras that hang from
// them. setupExtent in the skeleton writer relies on this, because it builds world transforms in
// one pass that looks up each parent's finished transform.
void Rig::addBones(SkeletonDef& def, const Pose& setup, Point rootOffset) const {
    def.addBone(bone("root", "", rootOffset, 0.0f));
    for (BoneDef& posed : posedBones(setup)) {
        def.addBone(std::move(posed));
    }
    // Bones that ride on the posed ones, or on the root. The head turns about the neck; its bone
    // marks its centre, where the player's beam ends.
    def.addBone(bone("head", "neck", {kHeadCentre, 0.0f}, 0.0f));
    if (_kind == Kind::Gunman) {
        // A bone on the torso 24 units below the shoulder.
        def.addBone(bone("target", "torso", {kShoulder - 24.0f, 0.0f}, 0.0f));
        // Placed at the gun's muzzle point, given in gun-bone space. The smoke bone hangs from it.
        def.addBone(bone("muzzleFlash", "gun", _gun.muzzle, 0.0f));
        def.addBone(bone(slots::kSmoke, "muzzleFlash", {0.0f, 0.0f}, 0.0f));
        // Hangs from the root, not the hand, so the dropped gun can move apart from the arm.
        def.addBone(bone(slots::kDroppedGun, "root", {0.0f, 0.0f}, 0.0f));
    }
    // Added for both kinds.
    for (const Mark& mark : kMarks) {
        def.addBone(bone(mark.name, mark.parent, mark.at, 0.0f));
    }
    if (_kind == Kind::Thief) {
        // −205 wraps to 155 here (−205 + 360).
        def.addBone(bone("sack", "back forearm", {kForearm, 0.0f}, std::remainder(-kSackCarry, 360.0f)));
        // The box and the coins hang from the root. The glow rides on the box.
        def.addBone(bone(slots::kBox, "root", {0.0f, 0.0f}, 0.0f));
        def.addBone(bone(slots::kGlow, slots::kBox, {0.0f, 0.0f}, 0.0f));
        for (int i = 0; i < kCoins; ++i) {
            def.addBone(bone(coinName(i), "root", {0.0f, 0.0f}, 0.0f));
        }
    }
}

// Slots are added back to front: the sack, back limbs, torso, front legs, head, gun, front arm,
// then the effects. Later slots draw over earlier ones.
void Rig::addSlots(SkeletonDef& def) const {
    const bool gunman = _kind == Kind::Gunman;
    // Registers the piece's region under the slot's name, then the slot itself. The region is
    // named after the slot's attachment, or after the piece when that is empty. size scales the
    // attachment.
    const auto add = [&def](SlotDef slotDef, Piece piece, float size = 1.0f) {
        const std::string name =
            slotDef.attachment.empty() ? std::string(pieceInfo(piece).name) : slotDef.attachment;
        def.addRegion(slotDef.name, attachment(piece, name, size));
        def.addSlot(std::move(slotDef));
    };
    // The thief runs off to the left with these.
    const auto addAway = [&def, gunman](const std::string& slotName, Piece piece, const std::string& name) {
        if (!gunman) {
            def.addRegion(slotName, attachment(piece, name));
        }
    };
    if (!gunman) {
        // Added first, so the sack draws behind the whole body.
        add(slot(slots::kSack, "sack", "sack"), Piece::Sack);
    }
    add(slot("back upper arm", "back upper arm", "upperArm"), Piece::UpperArm);
    add(slot("back forearm", "back forearm", "forearm"), Piece::Forearm);
    add(slot("back thigh", "back thigh", "thigh"), Piece::Thigh);
    add(slot("back shin", "back shin", "shin"), Piece::Shin);
    add(slot("back foot", "back foot", "boot"), Piece::Boot);
    // Must come after the back foot slot it adds to.
    addAway("back foot", Piece::BootAway, "bootAway");
    add(slot(slots::kTorso, "torso", "torso"), gunman ? Piece::GunmanTorso : Piece::ThiefShirt);
    add(slot("front thigh", "front thigh", "thigh"), Piece::Thigh);
    add(slot("front shin", "front shin", "shin"), Piece::Shin);
    add(slot("front foot", "front foot", "boot"), Piece::Boot);
    addAway("front foot", Piece::BootAway, "bootAway");
    // Added by hand because the head slot carries two regions, "head" and "headHit", and the
    // helper adds only one.
    def.addSlot(slot(slots::kHead, "neck", "head"));
    def.addRegion(slots::kHead, attachment(gunman ? Piece::GunmanHead : Piece::ThiefHead, "head"));
    def.addRegion(slots::kHead, attachment(gunman ? Piece::GunmanHeadHit : Piece::ThiefHeadHit, "headHit"));
    addAway(slots::kHead, Piece::ThiefHeadAway, "headAway");
    if (gunman) {
        add(slot(slots::kGun, "gun", "gun"), _gun.piece);
    }
    add(slot("front upper arm", "front upper arm", "upperArm"), Piece::UpperArm);
    add(slot("front forearm", "front forearm", "forearm"), Piece::Forearm);
    // Paint lands on whatever it hits, arms included.
    def.addSlot(slot(slots::kShotDecal, "shot decal", ""));
    def.addRegion(slots::kShotDecal, attachment(Piece::Splat, "splat"));
    if (gunman) {
        // A laser gun gets an additive slot and the laser flash piece. A shotgun's flash is drawn
        // at 1.4 times size.
        const bool laser = _gun.piece == Piece::LaserPistol;
        const float flashSize = _gun.piece == Piece::Shotgun ? 1.4f : 1.0f;
        def.addSlot(slot(slots::kFlash, "muzzleFlash", "", laser));
        def.addRegion(slots::kFlash,
                      attachment(laser ? Piece::LaserFlash : Piece::MuzzleFlash, "flash", flashSize));
        def.addSlot(slot(slots::kSmoke, slots::kSmoke, ""));
        def.addRegion(slots::kSmoke, attachment(Piece::Smoke, "smoke"));
    }
    // Uses the held gun's own piece under the name "gun".
    if (gunman) {
        def.addSlot(slot(slots::kDroppedGun, slots::kDroppedGun, ""));
        def.addRegion(slots::kDroppedGun, attachment(_gun.piece, "gun"));
    }
    // Both kinds get the additive zap on the torso, drawn at 2.6 times size.
    def.addSlot(slot(slots::kZap, "torso", "", true));
    def.addRegion(slots::kZap, attachment(Piece::LaserFlash, "zap", 2.6f));
    // The glow slot comes before the box, so it draws behind the box. The coins come last, over
    // everything.
    if (!gunman) {
        def.addSlot(slot(slots::kGlow, slots::kGlow, "", true));
        def.addRegion(slots::kGlow, attachment(Piece::RareGlow, "glow"));
        def.addSlot(slot(slots::kBox, slots::kBox, ""));
        def.addRegion(slots::kBox, attachment(Piece::GiftBox, "giftBox"));
        def.addRegion(slots::kBox, attachment(Piece::RareBox, "rareBox"));
        for (int i = 0; i < kCoins; ++i) {
            def.addSlot(slot(coinName(i), coinName(i), ""));
            def.addRegion(coinName(i), attachment(Piece::Coin, "coin"));
        }
    }
}

// Bones go in before slots, since each slot names its bone.
SkeletonDef Rig::skeleton(const Pose& setup, Point rootOffset) const {
    SkeletonDef def;
    addBones(def, setup, rootOffset);
    addSlots(def);
    return def;
}

// These names match the slot names addSlots creates. The thief also gets the sack.
std::vector<std::string> Rig::bodySlots() const {
    std::vector<std::string> names{"back upper arm", "back forearm", "back thigh",      "back shin",
                                   "back foot",      slots::kTorso,  "front thigh",     "front shin",
                                   "front foot",     slots::kHead,   "front upper arm", "front forearm"};
    if (_kind == Kind::Thief) {
        names.push_back(slots::kSack);
    }
    return names;
}

} // namespace kovra::assetgen::enemy
