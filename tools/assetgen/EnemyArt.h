// The enemies' pictures in the skeleton atlas: one body set shared by the gunmen and the thieves, a
// gun per weapon, muzzle flashes, the paint splat and the thief's loot, each with the point its bone
// holds. Skeleton units are master pixels; the body measures are shared with the enemy rig.
#pragma once

#include "tools/assetgen/Path.h"
#include "tools/assetgen/RegionSet.h"
#include "tools/assetgen/SkeletonDef.h"

#include <string>
#include <string_view>

namespace kovra::assetgen::enemy {

// ---- Body measures (bone lengths, skeleton units) ----------------------------------------------

inline constexpr float kUpperArm = 80.0f;
inline constexpr float kForearm = 76.0f;
inline constexpr float kThigh = 90.0f;
inline constexpr float kShin = 86.0f;
// From the hips up the spine: the shoulders, then the neck where the head bone sits.
inline constexpr float kShoulder = 128.0f;
inline constexpr float kNeck = 148.0f;
// The head's centre above the neck, and its radius.
inline constexpr float kHeadCentre = 54.0f;
inline constexpr float kHeadRadius = 54.0f;

// ---- Pieces ------------------------------------------------------------------------------------

enum class Piece {
    UpperArm,
    Forearm, // with the fist at its end
    Thigh,
    Shin,
    Boot,
    BootAway, // pointing left, for running off
    GunmanTorso,
    GunmanHead,
    GunmanHeadHit,
    ThiefShirt,
    ThiefHead,
    ThiefHeadAway, // looking back over the shoulder, for running off
    ThiefHeadHit,
    Sack,
    Coin,
    GiftBox,
    RareBox,
    RareGlow,
    Splat, // white: the game tints it with the paint colour
    MuzzleFlash,
    LaserFlash,
    Smoke,
    Pistol,
    Marker,
    Shotgun,
    LaserPistol,
    Uzi,
};

// Limbs, boots and guns are drawn along their bone (+x to the right of the picture); upright
// pieces stand on a bone that points up (the spine, the head).
struct PieceInfo {
    std::string_view name;
    int width;
    int height;
    Point pivot; // the picture's point on the bone's origin, image space (y down)
    bool upright;
};

const PieceInfo& pieceInfo(Piece piece);
// The atlas region of the piece: "enemy/<name>".
std::string regionPath(Piece piece);
// The region attachment that shows the piece with its pivot on the bone's origin, at the size.
RegionDef attachment(Piece piece, const std::string& name, float size = 1.0f);

// A weapon's gun piece and where, relative to the grip and along the barrel (y up), its muzzle and
// the support hand are.
struct GunInfo {
    Piece piece;
    Point muzzle;
    Point support;
    bool twoHanded;
};
// By weapon name ("Pistols" … "Uzi"); Pistols for a name it does not know.
const GunInfo& gunInfo(std::string_view weapon);

// Draws every piece and adds it to the atlas, in a fixed order. False, with a log line, when a
// region cannot be added.
bool addEnemyRegions(RegionSet& atlas);

} // namespace kovra::assetgen::enemy
