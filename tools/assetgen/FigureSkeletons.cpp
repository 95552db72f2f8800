// The figure files: the rig's set-up pose as bones, the slots in draw order, the figure's and the
// outfits' attachments, and the body-term animations turned into bone and slot timelines.
#include "tools/assetgen/FigureSkeletons.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/FigureArt.h"
#include "tools/assetgen/FigurePoses.h"
#include "tools/assetgen/OutfitArt.h"
#include "tools/assetgen/SkeletonDef.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace kovra::assetgen {
namespace {

using namespace figure;

constexpr float kSame = 1.0e-3f; // key values closer than this count as equal

struct SlotEntry {
    std::string name;
    std::string bone;
    std::string attachment; // set-up; empty for none
};

// Draw order: back to front.
std::vector<SlotEntry> slotTable() {
    // "torso back" and "torso front" start empty on the chest bone. One is drawn behind the legs
    // and the other in front of the body.
    std::vector<SlotEntry> slots{{"torso back", std::string(kChest.bone), ""}};
    for (const Side side : {kLeft, kRight}) {
        // sided gives both the slot name and the bone name, so each leg slot lies on the bone of
        // the same name.
        slots.push_back({sided(side, "thigh"), sided(side, "thigh"), "thigh"});
        slots.push_back({sided(side, "shin"), sided(side, "shin"), "shin"});
    }
    slots.push_back({"left foot", std::string(kLeftFoot.bone), "leftFoot"});
    // Both feet show the "leftFoot" image; solveLeg's scaleX of -1 on the right foot bone turns it
    // into a right foot.
    slots.push_back({"right foot", std::string(kRightFoot.bone), "leftFoot"});
    slots.push_back({"body", std::string(kChest.bone), "body"});
    slots.push_back({"torso front", std::string(kChest.bone), ""});
    // The right arm passes behind the head, the left one in front of it (a hand to the face).
    const std::string setUpGun(gunArt("Pistols").attachment);
    const auto arm = [&slots, &setUpGun](Side side) {
        slots.push_back({sided(side, "gun"), sided(side, "gun"), setUpGun});
        slots.push_back({sided(side, "upper arm"), sided(side, "upper arm"), "upperArm"});
        slots.push_back({sided(side, "forearm"), sided(side, "forearm"), "forearm"});
        slots.push_back({sided(side, "hand"), sided(side, "hand"), "hand"});
    };
    arm(kRight);
    slots.push_back({"head", std::string(kHead.bone), "head"});
    slots.push_back({"face", std::string(kHead.bone), ""});
    slots.push_back({"hair", std::string(kHead.bone), ""});
    slots.push_back({"glasses", std::string(kGlasses.bone), "GLASSESwirebody"});
    slots.push_back({"hat", std::string(kHead.bone), ""});
    // The left arm is added after the hat, so its hand is drawn over the face and hair.
    arm(kLeft);
    // These come last, so the decal and both flashes are drawn over everything else; all three
    // start empty.
    slots.push_back({"shot decal", "shot decal", ""});
    slots.push_back({sided(kLeft, "flash"), "left muzzleflash", ""});
    slots.push_back({sided(kRight, "flash"), "right muzzleflash", ""});
    return slots;
}

// The lowest edge of the bare left foot: the head's region reaches as far up, so that the set-up
// box is centred on the origin.
float headTopFor(const std::vector<OutfitRegion>& outfit) {
    // The bottom edge is the foot anchor's y plus the region's offset, minus half its drawn
    // height, negated to give a distance above the origin. For example, anchor -180, offset -10
    // and height 20 give -200, so 200 is returned. Without such a region, the ground line is used
    // instead.
    for (const OutfitRegion& entry : outfit) {
        if (entry.slot == "left foot" && entry.region.name == "leftFoot") {
            return -(kLeftFoot.y + entry.region.y -
                     0.5f * entry.region.height * std::abs(entry.region.scaleY));
        }
    }
    return -kGroundY;
}

std::array<Point, 2> muzzlesOf(std::string_view weapon) {
    // Both hands use the same gun art, so both muzzle bones get the same point.
    const Point muzzle = gunArt(weapon).muzzle;
    return {muzzle, muzzle};
}

// ---- Timelines ---------------------------------------------------------------------------------

struct Channels {
    bool rotate = false;
    bool translate = false;
    bool scale = false;
};

struct Solved {
    // Points into the caller's vector of animations, which must outlive this entry; keys[i] is the
    // solved form of animation->poses[i].
    const FigureAnimation* animation;
    std::vector<std::vector<BoneValues>> keys; // per pose key, every bone
};

// Values must be strictly more than kSame apart, so a gap of exactly 0.001 counts as equal.
bool differs(float a, float b) {
    return std::abs(a - b) > kSame;
}

// The channels some animation of the file moves away from the set-up pose: those are keyed in
// every animation, so that each one starts from a known pose whatever played before.
std::vector<Channels> movedChannels(const std::vector<Solved>& solved, const std::vector<BoneValues>& setup) {
    // Rotation is compared after normalising the difference, so 180 and -180 count as the same
    // angle. A flag, once set, stays set, so it applies to the whole file and not to one
    // animation.
    std::vector<Channels> moved(setup.size());
    for (const Solved& animation : solved) {
        for (const std::vector<BoneValues>& key : animation.keys) {
            for (std::size_t bone = 0; bone < setup.size(); ++bone) {
                moved[bone].rotate |=
                    differs(normalisedAngle(key[bone].rotation - setup[bone].rotation), 0.0f);
                moved[bone].translate |=
                    differs(key[bone].x, setup[bone].x) || differs(key[bone].y, setup[bone].y);
                moved[bone].scale |= differs(key[bone].scaleX, setup[bone].scaleX) ||
                                     differs(key[bone].scaleY, setup[bone].scaleY);
            }
        }
    }
    return moved;
}

// Keys of one channel: a single key at time 0 when the value holds still.
template <typename Key, typename Make, typename Same>
std::vector<Key> channelKeys(const Solved& solved, Make make, Same same) {
    // Each pose key yields one key with that pose key's time and curve, so Key needs time and
    // curve members. When every key equals the first, only the first is kept, moved to time 0 with
    // a linear curve, so a still channel still pins its value once.
    std::vector<Key> keys;
    const std::vector<PoseKey>& poses = solved.animation->poses;
    for (std::size_t i = 0; i < poses.size(); ++i) {
        keys.push_back(make(poses[i].time, solved.keys[i], poses[i].curve));
    }
    const bool still =
        std::all_of(keys.begin(), keys.end(), [&](const Key& key) { return same(key, keys.front()); });
    if (still) {
        keys.resize(1);
        keys.front().time = 0.0f;
        keys.front().curve = Curve::linear();
    }
    return keys;
}

void addBoneTimelines(AnimationDef& animation, const Solved& solved, const std::vector<BoneValues>& setup,
                      const std::vector<Channels>& moved) {
    const std::vector<RigBone>& bones = rigBones();
    // A bone whose channels never leave the set-up in any animation of the file gets no timelines
    // at all.
    for (std::size_t bone = 0; bone < bones.size(); ++bone) {
        const Channels& channels = moved[bone];
        if (!channels.rotate && !channels.translate && !channels.scale) {
            continue;
        }
        const BoneValues& base = setup[bone];
        BoneTimelines& timelines = animation.bone(std::string(bones[bone].name));
        if (channels.rotate) {
            timelines.rotate = channelKeys<RotateKey>(
                solved,
                [&](float time, const std::vector<BoneValues>& key, Curve curve) {
                    // Keys hold normalised differences from the set-up: a key of 170 on a set-up
                    // of -170 gives 340, which becomes -20.
                    return RotateKey{time, normalisedAngle(key[bone].rotation - base.rotation), curve};
                },
                [](const RotateKey& a, const RotateKey& b) { return !differs(a.angle, b.angle); });
        }
        if (channels.translate) {
            timelines.translate = channelKeys<TranslateKey>(
                solved,
                [&](float time, const std::vector<BoneValues>& key, Curve curve) {
                    // These are offsets from the set-up position, not absolute places.
                    return TranslateKey{time, key[bone].x - base.x, key[bone].y - base.y, curve};
                },
                [](const TranslateKey& a, const TranslateKey& b) {
                    return !differs(a.x, b.x) && !differs(a.y, b.y);
                });
        }
        if (channels.scale) {
            // Stepped: a gun turning over must not shrink through zero on the way.
            timelines.scale = channelKeys<ScaleKey>(
                solved,
                [&](float time, const std::vector<BoneValues>& key, Curve) {
                    // Scales are ratios to the set-up. solvePose only gives set-up scales of 1 or
                    // -1, so a gun flipped in a key but not in the set-up gives -1.
                    return ScaleKey{time, key[bone].scaleX / base.scaleX, key[bone].scaleY / base.scaleY,
                                    Curve::stepped()};
                },
                [](const ScaleKey& a, const ScaleKey& b) {
                    return !differs(a.x, b.x) && !differs(a.y, b.y);
                });
        }
    }
}

void addSlotTimelines(AnimationDef& animation, const FigureAnimation& figureAnimation) {
    // Adds one attachment key per slot key, appended in list order; a key without an attachment
    // hides the slot from its time onward.
    for (const SlotKey& key : figureAnimation.slots) {
        animation.slot(key.slot).attachment.push_back({key.time, key.attachment});
    }
}

// ---- The set-up box ----------------------------------------------------------------------------

struct World {
    float a, b, c, d, x, y; // x' = a px + b py + x, y' = c px + d py + y
};

// World transforms of the set-up pose, as the skeleton runtime computes them.
std::vector<World> setupWorld(const std::vector<BoneValues>& setup) {
    // Works in one pass in rigBones() order, relying on parents coming first so that world[parent]
    // is already filled. Rotation adds up and scale multiplies down the chain; a child's position
    // is its local x and y taken through the parent's matrix and translation.
    const std::vector<RigBone>& bones = rigBones();
    std::vector<World> world(bones.size());
    std::vector<float> rotation(bones.size());
    std::vector<Point> scale(bones.size());
    for (std::size_t bone = 0; bone < bones.size(); ++bone) {
        const BoneValues& local = setup[bone];
        const int parent = rigBoneIndex(bones[bone].parent);
        World& to = world[bone];
        if (parent < 0) {
            rotation[bone] = local.rotation;
            scale[bone] = {local.scaleX, local.scaleY};
            to.x = local.x;
            to.y = local.y;
        } else {
            const World& from = world[static_cast<std::size_t>(parent)];
            rotation[bone] = rotation[static_cast<std::size_t>(parent)] + local.rotation;
            scale[bone] = {scale[static_cast<std::size_t>(parent)].x * local.scaleX,
                           scale[static_cast<std::size_t>(parent)].y * local.scaleY};
            to.x = local.x * from.a + local.y * from.b + from.x;
            to.y = local.x * from.c + local.y * from.d + from.y;
        }
        const float radians = rotation[bone] * 3.14159265f / 180.0f;
        // The first column is the rotated x axis times scaleX, and the second is the rotated y
        // axis times scaleY. For example, a 90-degree bone with scale (1, -1) gives a = 0, b = 1,
        // c = 1, d = 0.
        to.a = std::cos(radians) * scale[bone].x;
        to.b = -std::sin(radians) * scale[bone].y;
        to.c = std::sin(radians) * scale[bone].x;
        to.d = std::cos(radians) * scale[bone].y;
    }
    return world;
}

// The box around the set-up attachments (for the file's header).
Box setupBox(const SkeletonDef& def, const std::vector<BoneValues>& setup) {
    // Only slots that show something in the set-up count. Each matching region's four corners,
    // built from its offset and scaled half-size, go through the slot bone's world transform; the
    // region's own rotation is not used.
    const std::vector<World> world = setupWorld(setup);
    Box box{1.0e9f, 1.0e9f, -1.0e9f, -1.0e9f};
    for (const SlotDef& slot : def.slots()) {
        if (slot.attachment.empty()) {
            continue;
        }
        const World& bone = world[static_cast<std::size_t>(rigBoneIndex(slot.bone))];
        for (const auto& [slotName, regions] : def.skin()) {
            for (const RegionDef& region : regions) {
                if (slotName != slot.name || region.name != slot.attachment) {
                    continue;
                }
                const float halfWidth = 0.5f * region.width * std::abs(region.scaleX);
                const float halfHeight = 0.5f * region.height * std::abs(region.scaleY);
                for (const Point corner : {Point{-halfWidth, -halfHeight}, Point{halfWidth, halfHeight},
                                           Point{-halfWidth, halfHeight}, Point{halfWidth, -halfHeight}}) {
                    const Point local{region.x + corner.x, region.y + corner.y};
                    const Point at{bone.a * local.x + bone.b * local.y + bone.x,
                                   bone.c * local.x + bone.d * local.y + bone.y};
                    // box.top collects the smallest y and box.bottom the largest.
                    box = {std::min(box.left, at.x), std::min(box.top, at.y), std::max(box.right, at.x),
                           std::max(box.bottom, at.y)};
                }
            }
        }
    }
    return box;
}

// ---- Files -------------------------------------------------------------------------------------

// A single missing region makes the game read the whole file as nothing.
bool regionsInAtlas(const SkeletonDef& def, const RegionSet& atlas) {
    // Stops at the first region path the atlas lacks and logs it; writeFigureSkeletons then writes
    // no more files.
    for (const std::string& path : def.regionPaths()) {
        if (!atlas.contains(path)) {
            log("assetgen: the figure's region %s is not in the atlas", path.c_str());
            return false;
        }
    }
    return true;
}

SkeletonDef figureSkeleton(std::string_view weapon, const std::vector<SlotRegion>& art,
                           const std::vector<OutfitRegion>& outfit) {
    // Every weapon's file gets the same bones, slots and regions, all from the Pistols set-up;
    // only the animations depend on the weapon.
    SkeletonDef def;
    const std::vector<BoneValues> setup = solvePose(setupPose(), muzzlesOf("Pistols"));
    const std::vector<RigBone>& bones = rigBones();
    for (std::size_t bone = 0; bone < bones.size(); ++bone) {
        const BoneValues& values = setup[bone];
        def.addBone({std::string(bones[bone].name), std::string(bones[bone].parent), values.x, values.y,
                     values.rotation, bones[bone].length, values.scaleX, values.scaleY});
    }
    for (const SlotEntry& slot : slotTable()) {
        def.addSlot({slot.name, slot.bone, slot.attachment});
    }
    // The figure's own regions go in before the outfit's.
    for (const SlotRegion& entry : art) {
        def.addRegion(entry.slot, entry.region);
    }
    for (const OutfitRegion& entry : outfit) {
        def.addRegion(std::string(entry.slot), entry.region);
    }
    const std::vector<FigureAnimation> animations = figureAnimations(weapon);
    std::vector<Solved> solved;
    for (const FigureAnimation& animation : animations) {
        Solved entry{&animation, {}};
        for (const PoseKey& key : animation.poses) {
            // Each pose key is solved with the muzzles of the weapon its own animation shows,
            // which can differ from the set-up gun.
            entry.keys.push_back(solvePose(key.pose, muzzlesOf(animation.weapon)));
        }
        solved.push_back(std::move(entry));
    }
    // Computed over every animation before any timeline is written, because a channel moved only
    // in a later animation must also be keyed in the earlier ones.
    const std::vector<Channels> moved = movedChannels(solved, setup);
    for (const Solved& entry : solved) {
        AnimationDef& animation = def.addAnimation(entry.animation->name);
        addBoneTimelines(animation, entry, setup, moved);
        addSlotTimelines(animation, *entry.animation);
    }
    return def;
}

} // namespace

bool writeFigureSkeletons(AssetWriter& writer, RegionSet& atlas) {
    // The outfit regions come first because headTopFor reads the bare foot's region from them
    // before the figure art is made.
    const std::vector<OutfitRegion> outfit = addOutfitRegions(atlas);
    const std::vector<SlotRegion> art = addFigureArt(atlas, headTopFor(outfit));
    // This is the same set-up that figureSkeleton solves, needed here to place the set-up box.
    const std::vector<BoneValues> setup = solvePose(setupPose(), muzzlesOf("Pistols"));
    bool written = true;
    for (std::string_view weapon : kWeaponNames) {
        const SkeletonDef def = figureSkeleton(weapon, art, outfit);
        // A missing region ends the whole run at once with false; files already written for
        // earlier weapons stay written.
        if (!regionsInAtlas(def, atlas)) {
            return false;
        }
        const Box box = setupBox(def, setup);
        // For example, "Pistols" gives json/wirebodyPistols.json.
        const std::string file = "json/wirebody" + std::string(weapon) + ".json";
        // writeText comes first in the &&, so a failed write does not stop the later files from
        // being written, and the result stays false.
        written = writer.writeText(file, def.toJson(box.width(), box.height())) && written;
    }
    return written;
}

} // namespace kovra::assetgen
