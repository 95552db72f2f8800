// The look of the shootable buttons: one round target ringed in the button's shot colour, a soft
// shadow under it, the burst shown when it is hit, and each button's picture and word; plus how
// each button moves at rest.
#pragma once

#include "tools/assetgen/ButtonIcons.h"
#include "tools/assetgen/RegionSet.h"
#include "tools/assetgen/SkeletonDef.h"
#include "tools/assetgen/UiStyle.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kovra::assetgen {

// Skeleton units (one unit is one master pixel).
inline constexpr float kButtonDiscDiameter = 200.0f;
inline constexpr float kButtonTargetSide = 240.0f;     // the disc with its sight marks: the box at rest
inline constexpr float kButtonShadowDiameter = 220.0f; // also the hit circle of the store's buttons

// How a button moves in its idle loop.
enum class ButtonMotion { Bob, Sway, Breathe, NudgeLeft, NudgeRight, Spin, Wiggle, Flip };

struct ButtonLook {
    std::string_view idleAnimation; // the button's idle animation name identifies it
    uint32_t shotColour;            // 0xRRGGBB: the ring, and the burst when the button is shot
    ButtonIcon icon;
    std::string_view word; // on a band across the button; empty for buttons captioned by the game
    ButtonMotion motion;
};

// Null when no button has that idle animation.
const ButtonLook* findButtonLook(std::string_view idleAnimation);

// The regions one button shows, placed around the skeleton's origin (y up); their attachment names
// are the caller's.
struct ButtonRegions {
    RegionDef shadow;
    RegionDef target;
    RegionDef icon;
    std::optional<RegionDef> label; // the band with the word
    ui::PaintedWord word;           // in skeleton units; all 0 without a word
    RegionDef flash;
};

// Adds what the button needs and the atlas lacks: the shared shadow and burst, the target of its
// colour, its picture and word. Null, with a log line, when a region cannot be added.
std::optional<ButtonRegions> addButtonRegions(RegionSet& atlas, const ButtonLook& look);

} // namespace kovra::assetgen
