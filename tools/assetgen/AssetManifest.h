// The generator's table of every asset the game opens by name, spelled exactly as the game's code
// spells it (odd spellings included). The generator draws from it and the tests check the written
// tree against it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::assetgen {

// ---- Sprite sheet "s2.plist" -------------------------------------------------------------------

inline constexpr std::string_view kSpriteSheetName = "s2";
// All frames of the sheet, outfit icons included.
const std::vector<std::string_view>& spriteFrameNames();

// ---- Outfits -----------------------------------------------------------------------------------

enum class OutfitCategory { Hats, Hair, Face, Glasses, Torso, Shoes };

// One row of an outfit category: the attachment(s) its index binds and the icon that shows it.
// An empty attachment means the slot is cleared.
struct OutfitItem {
    int index;
    std::string_view attachment;     // on the category's slot ("torso front" for torsos)
    std::string_view backAttachment; // torsos only: on "torso back"
    std::string_view iconFrame;
    std::string_view label;
};

struct OutfitCategoryInfo {
    OutfitCategory category;
    std::string_view slot;     // "hat", "hair", "face", "glasses", "torso front", "left foot"
    std::string_view backSlot; // "torso back" for torsos, "right foot" for shoes, else empty
    std::vector<OutfitItem> items;
};

const std::vector<OutfitCategoryInfo>& outfitCategories();

// Every attachment name an outfit slot must offer on every figure, per slot (108 in all).
std::vector<std::pair<std::string_view, std::vector<std::string_view>>> outfitAttachmentsBySlot();

// ---- Weapons -----------------------------------------------------------------------------------

// In weapon-mode order 0 to 4: the figure file suffix and animation suffix ("" for Pistols in the
// pose names, see figureAnimationNames).
inline constexpr std::array<std::string_view, 5> kWeaponNames{"Pistols", "Paintball", "Shotgun", "Lazorz",
                                                              "Uzi"};

// ---- Files -------------------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 4> kResolutionFolders{"ipadhd", "sixplus", "hd", "sd"};
// Folders written empty: "ipad" only overrides, "Defaults" is searched but never named.
inline constexpr std::array<std::string_view, 2> kEmptyFolders{"ipad", "Defaults"};

// Images opened as files (not sheet frames), and where they live.
struct ImageFile {
    std::string_view name;
    bool perResolution; // in every resolution folder; otherwise once in "common"
};
const std::vector<ImageFile>& imageFiles();

// Bitmap fonts: "<name>.fnt" plus its page, in every resolution folder.
inline constexpr std::array<std::string_view, 3> kFontNames{"mainFont", "mainFontOverlay",
                                                            "pricefontCurrencies"};

// Particle lists "particles/<name>.plist", master scale, once.
const std::vector<std::string_view>& particleListNames();

// Sound effects "sfx/<name>.caf" and music "music/<name>.aifc", by short name.
const std::vector<std::string_view>& soundEffectNames();
inline constexpr std::array<std::string_view, 2> kMusicNames{"title", "store"};

// ---- Skeletons ---------------------------------------------------------------------------------

inline constexpr std::string_view kSkeletonAtlasName = "s1";

enum class SkeletonKind { Button, ScoreTag, Hourglass, Figure, Gunman, Thief };

struct SkeletonFile {
    std::string_view file; // in "json"
    SkeletonKind kind;
    bool preloaded; // read at start-up
};
const std::vector<SkeletonFile>& skeletonFiles();

struct ButtonInfo {
    std::string_view file;
    std::string_view idleAnimation;
};
// The 32 button skeletons and their looping idle animations ("shot" is common to all; "pulse"
// only in "playButton.json").
const std::vector<ButtonInfo>& buttonSkeletons();

// Every animation name the game plays on the file, derived from its kind, weapon and row.
std::vector<std::string> requiredAnimations(const SkeletonFile& file);
// Bones and slots the game reads by name on the file.
std::vector<std::string_view> requiredBones(const SkeletonFile& file);
std::vector<std::string_view> requiredSlots(const SkeletonFile& file);

// The weapon of a figure or enemy file ("Pistols" … "Uzi"), empty for other kinds.
std::string_view weaponOf(const SkeletonFile& file);

} // namespace kovra::assetgen
