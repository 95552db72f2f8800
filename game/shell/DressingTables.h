// What each item index puts on the figure: the weapon's ready pose and the attachments of every
// outfit category, by item index. Names are those of the figure skeletons' skins and animations, and
// are binding (several differ from the icon names: "HAIRhighfade", "GLASSESgoogly",
// "TORSOangelWings", the two-piece bandolier and sheriff vest).
#pragma once

#include <array>
#include <string_view>

// ---- Slots -----------------------------------------------------------------------------------

inline constexpr std::string_view kHatSlot = "hat";
inline constexpr std::string_view kHairSlot = "hair";
inline constexpr std::string_view kFaceSlot = "face";
inline constexpr std::string_view kGlassesSlot = "glasses";
inline constexpr std::string_view kTorsoFrontSlot = "torso front";
inline constexpr std::string_view kTorsoBackSlot = "torso back";
inline constexpr std::string_view kLeftFootSlot = "left foot";
inline constexpr std::string_view kRightFootSlot = "right foot";

// ---- Weapon poses ----------------------------------------------------------------------------

// Set looping on track 0, by weapon index.
inline constexpr std::array<std::string_view, 5> kWeaponReadyPoses{"ready", "readyPaintball", "readyShotgun",
                                                                   "readyLazorz", "readyUzi"};
// Indices above it count as 0; the indices between the last pose and it change nothing.
inline constexpr int kHighestWeaponIndex = 6;

// ---- Attachments by item index ("" clears the slot) -----------------------------------------

inline constexpr std::array<std::string_view, 16> kHatAttachments{
    "",
    "HATbaseballGreen",
    "HATbaseballPurple",
    "HATbunnyEars",
    "HATcrown",
    "HATdemonHorns",
    "HATdoRagBlue",
    "HATdoRagRed",
    "HATfedoraBlue",
    "HATfedoraOrange",
    "HATfedoraPurple",
    "HATtopHat",
    "HATtrucker",
    "HATpd",
    "HATcowboy",
    "HATrobotAntenae",
};

inline constexpr std::array<std::string_view, 13> kHairAttachments{
    "",
    "HAIRafro",
    "HAIRgreaserBlonde",
    "HAIRgreaserGreen",
    "HAIRhighfade",
    "HAIRmulti",
    "HAIRpunkGreen",
    "HAIRpunkPink",
    "HAIRshaggyBlue",
    "HAIRshaggyPurple",
    "HAIRskirtedEgg",
    "HAIRvamp",
    "HAIRmilitaryGrey",
};

inline constexpr std::array<std::string_view, 18> kFaceAttachments{
    "",
    "FACEfangs",
    "FACEfumanchuGreen",
    "FACEfumanchuRed",
    "FACElongBlonde",
    "FACElongGreen",
    "FACEmuttonBlonde",
    "FACEmuttonPurple",
    "FACEshortBlue",
    "FACEshortOrange",
    "FACEtwirlyBlonde",
    "FACEtwirlyBlue",
    "FACEtwirlyGrey",
    "FACEwalrusBlue",
    "FACEwalrusBrown",
    "FACEhandlebarBlonde",
    "FACEhandlebarGrey",
    "FACEdapper",
};

// Never cleared: index 0 is the figure's own plain glasses.
inline constexpr std::array<std::string_view, 15> kGlassesAttachments{
    "GLASSESwirebody", "GLASSESaviators",   "GLASSESdemon",        "GLASSESgeek",        "GLASSESgoogly",
    "GLASSESmonocle",  "GLASSESreflectors", "GLASSESretro",        "GLASSESshutterBlue", "GLASSESshutterRed",
    "GLASSESstar",     "GLASSESsuperstar",  "GLASSESsharpshooter", "GLASSESpaintball",   "GLASSESlazorz",
};

struct TorsoAttachments {
    std::string_view front;
    std::string_view back;
};

// Both slots are always written, front first.
inline constexpr std::array<TorsoAttachments, 16> kTorsoAttachments{{
    {"", ""},
    {"", "TORSOangelWings"},
    {"TORSObandolierFront", "TORSObandolierBack"},
    {"TORSOclock", ""},
    {"", "TORSOdemonWingsPurple"},
    {"", "TORSOdemonWingsRed"},
    {"TORSOdogTags", ""},
    {"TORSOdollarNecklace", ""},
    {"TORSOformal", ""},
    {"TORSOblinger", ""},
    {"TORSOsheriffFront", "TORSOsheriffBack"},
    {"TORSOsingletBlue", ""},
    {"TORSOsingletGrey", ""},
    {"TORSOchestplate", ""},
    {"TORSOwifebeater", ""},
    {"TORSOtactical", ""},
}};

// The same attachment on both feet, never cleared: index 0 is the bare foot.
inline constexpr std::array<std::string_view, 16> kShoeAttachments{
    "leftFoot",
    "SHOESflipflopGreen",
    "SHOESflipflopOrange",
    "SHOEShoopsBlack",
    "SHOEShoopsMulti",
    "SHOEShoopsWhite",
    "SHOESmonsterGreen",
    "SHOESmonsterPurple",
    "SHOESproverseBlue",
    "SHOESproverseGreen",
    "SHOESproverseRed",
    "SHOEStimberworldBrown",
    "SHOEStimberworldGreen",
    "SHOEStimberworldTan",
    "SHOEScowboy",
    "SHOESassaultBoot",
};
