// The button skeletons: bones, slots and skin from the button's regions, and its animations.
#include "tools/assetgen/ButtonSkeletons.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/ButtonArt.h"
#include "tools/assetgen/LogoArt.h"
#include "tools/assetgen/PopupArt.h"
#include "tools/assetgen/SkeletonDef.h"

#include "engine/core/Log.h"
#include "engine/platform/PropertyList.h"
#include "game/assets/PaintedWordsRecord.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kovra::assetgen {
namespace {

// Bones, and slots named after their one attachment: the root stays put and carries the shadow;
// the target carries the disc and the word, the icon bone the picture and the flash bone the burst.
const std::string kRoot = "root";
// The shadow slot hangs from the root bone, which no animation keys, so the shadow stays put while
// the disc above it jolts and bobs.
const std::string kShadow = "shadow";
const std::string kTarget = "target";
const std::string kIcon = "icon";
const std::string kLabel(kButtonWordSlot);
const std::string kFlash = "flash";

// Lengths in seconds. Every key list of "shot" and "pulse" ends at these times, and restUnkeyed
// holds its rest keys to the same end.
constexpr float kShotLength = 0.5f;
constexpr float kPulseLength = 1.0f;

// Builds the eight lowercase hex digits "rrggbbaa" used in the flash slot's colour keys; the masks
// drop anything above 24 bits of colour and 8 of alpha, so 0xFF8800 with alpha 0xCC gives
// "ff8800cc". Twelve bytes hold the eight digits and the terminator.
std::string colourText(uint32_t rgb, unsigned alpha) {
    char text[12];
    std::snprintf(text, sizeof text, "%06x%02x", static_cast<unsigned>(rgb & 0xFFFFFF), alpha & 0xFF);
    return text;
}

// A uniform scale key, with the same value on x and y.
ScaleKey sizeAt(float time, float scale, const Curve& curve) {
    return {time, scale, scale, curve};
}

// Every channel of the moving bones that the animation leaves alone is held at rest from its start
// to its end, so that it clears whatever the animation before it left behind.
void restUnkeyed(AnimationDef& animation, float length) {
    // The root bone is left out because no animation keys it. Any channel that is already keyed is
    // untouched, and every other channel gets two rest keys, at 0 and at `length`.
    for (const std::string& bone : {kTarget, kIcon, kFlash}) {
        BoneTimelines& timelines = animation.bone(bone);
        if (timelines.rotate.empty()) {
            timelines.rotate = {{0.0f, 0.0f, kLinear}, {length, 0.0f, kLinear}};
        }
        if (timelines.translate.empty()) {
            timelines.translate = {{0.0f, 0.0f, 0.0f, kLinear}, {length, 0.0f, 0.0f, kLinear}};
        }
        if (timelines.scale.empty()) {
            timelines.scale = {sizeAt(0.0f, 1.0f, kLinear), sizeAt(length, 1.0f, kLinear)};
        }
    }
}

// ---- Idle loops ---------------------------------------------------------------------------------
// Each starts and ends at rest; the moves are small so that the box barely changes.

void bob(AnimationDef& a) {
    // Rises to 6 units on y at 1 s and is back at 2 s, the loop's length in kIdleLoops.
    a.bone(kTarget).translate = {
        {0.0f, 0.0f, 0.0f, kSmooth}, {1.0f, 0.0f, 6.0f, kSmooth}, {2.0f, 0.0f, 0.0f, kLinear}};
}

void sway(AnimationDef& a) {
    // Swings to +4 degrees, then to -4, then back to 0 at 2.4 s, the loop's length.
    a.bone(kTarget).rotate = {
        {0.0f, 0.0f, kSmooth}, {0.6f, 4.0f, kSmooth}, {1.8f, -4.0f, kSmooth}, {2.4f, 0.0f, kLinear}};
}

void breathe(AnimationDef& a) {
    // Grows by 4% at 0.8 s and is back to full size at 1.6 s.
    a.bone(kTarget).scale = {sizeAt(0.0f, 1.0f, kSmooth), sizeAt(0.8f, 1.04f, kSmooth),
                             sizeAt(1.6f, 1.0f, kLinear)};
}

void nudge(AnimationDef& a, float direction) {
    // `direction` is -1 or +1 and picks the side, so `reach` is ±8 units. The icon makes two quick
    // taps of 0.15 s out and 0.15 s back, then waits at rest until 1.5 s, the loop's length.
    const float reach = 8.0f * direction;
    a.bone(kIcon).translate = {{0.0f, 0.0f, 0.0f, kOut},    {0.15f, reach, 0.0f, kSmooth},
                               {0.3f, 0.0f, 0.0f, kOut},    {0.45f, reach, 0.0f, kSmooth},
                               {0.6f, 0.0f, 0.0f, kLinear}, {1.5f, 0.0f, 0.0f, kLinear}};
}

void nudgeLeft(AnimationDef& a) {
    nudge(a, -1.0f);
}
void nudgeRight(AnimationDef& a) {
    nudge(a, 1.0f);
}

// A clockwise turn in thirds, so that no key is half a turn from the next.
void spin(AnimationDef& a) {
    // The last key, at -360 degrees, gives the same pose as the first, so the 3 s loop joins
    // without a jump.
    a.bone(kIcon).rotate = {
        {0.0f, 0.0f, kLinear}, {1.0f, -120.0f, kLinear}, {2.0f, -240.0f, kLinear}, {3.0f, -360.0f, kLinear}};
}

void wiggle(AnimationDef& a) {
    // The swings shrink (12, -10, 8, -5 degrees) within the first half second, and the icon then
    // stays still until 2 s.
    a.bone(kIcon).rotate = {{0.0f, 0.0f, kSmooth}, {0.1f, 12.0f, kSmooth}, {0.2f, -10.0f, kSmooth},
                            {0.3f, 8.0f, kSmooth}, {0.4f, -5.0f, kSmooth}, {0.5f, 0.0f, kLinear},
                            {2.0f, 0.0f, kLinear}};
}

// The coin turns over twice, seen edge-on for a moment each time.
void flip(AnimationDef& a) {
    // Only the x scale drops, to 0.1, while y stays at 1, which makes the icon look edge-on.
    a.bone(kIcon).scale = {{0.0f, 1.0f, 1.0f, kSmooth}, {0.15f, 0.1f, 1.0f, kSmooth},
                           {0.3f, 1.0f, 1.0f, kSmooth}, {0.45f, 0.1f, 1.0f, kSmooth},
                           {0.6f, 1.0f, 1.0f, kLinear}, {2.0f, 1.0f, 1.0f, kLinear}};
}

// `length` must equal the time of the last key that `keys` writes, because restUnkeyed uses it as
// the end of the rest keys on the other channels.
struct IdleLoop {
    ButtonMotion motion;
    float length;
    void (*keys)(AnimationDef&);
};

// addIdle searches this table from the start; a motion that has no entry here makes the whole
// button fail.
constexpr std::array<IdleLoop, 8> kIdleLoops{{
    {ButtonMotion::Bob, 2.0f, bob},
    {ButtonMotion::Sway, 2.4f, sway},
    {ButtonMotion::Breathe, 1.6f, breathe},
    {ButtonMotion::NudgeLeft, 1.5f, nudgeLeft},
    {ButtonMotion::NudgeRight, 1.5f, nudgeRight},
    {ButtonMotion::Spin, 3.0f, spin},
    {ButtonMotion::Wiggle, 2.0f, wiggle},
    {ButtonMotion::Flip, 2.0f, flip},
}};

// Adds the idle animation named after the look's idle name, with the keys of the loop that matches
// `motion`.
bool addIdle(SkeletonDef& def, const std::string& name, ButtonMotion motion) {
    const auto loop = std::find_if(kIdleLoops.begin(), kIdleLoops.end(),
                                   [motion](const IdleLoop& idle) { return idle.motion == motion; });
    if (loop == kIdleLoops.end()) {
        log("assetgen: no idle loop for the button animation \"%s\"", name.c_str());
        return false;
    }
    AnimationDef& animation = def.addAnimation(name);
    loop->keys(animation);
    // Hides the burst from time 0, so it does not stay visible when an earlier shot or pulse left
    // it showing.
    animation.slot(kFlash).attachment = {{0.0f, std::nullopt}};
    restUnkeyed(animation, loop->length);
    return true;
}

// ---- Shot and pulse -----------------------------------------------------------------------------

// The burst ring in the shot colour, growing and fading out; gone from `fadeEnd` on.
struct Burst {
    // Slot alpha at the start of the burst, from 0 to 0xFF.
    unsigned alpha;
    // Scale of the flash bone at 0 s; it grows to `toScale` at `fadeEnd`.
    float fromScale;
    float toScale;
    float fadeEnd;
};

// The ring is shown at 0 s and removed at `fadeEnd`, while its alpha fades to 0 over the same
// span. The stepped key holds `toScale` until `length`, where the scale is back to 1. For the shot
// this means 0.7 grows to 1.3 over 0.3 s, the ring is gone at 0.3 s, and the scale is 1 again at
// 0.5 s.
void addBurst(AnimationDef& a, uint32_t colour, const Burst& burst, float length) {
    a.slot(kFlash).attachment = {{0.0f, kFlash}, {burst.fadeEnd, std::nullopt}};
    a.slot(kFlash).color = {{0.0f, colourText(colour, burst.alpha), kOut},
                            {burst.fadeEnd, colourText(colour, 0), kLinear}};
    a.bone(kFlash).scale = {sizeAt(0.0f, burst.fromScale, kOut),
                            sizeAt(burst.fadeEnd, burst.toScale, Curve::stepped()),
                            sizeAt(length, 1.0f, kLinear)};
}

// A jolt: the disc is knocked back and springs home, ending exactly at rest.
void addShot(SkeletonDef& def, uint32_t colour) {
    AnimationDef& a = def.addAnimation("shot");
    // The disc is squashed to 0.84 at 0.05 s, overshoots to 1.1, dips to 0.97 and settles at 1.
    a.bone(kTarget).scale = {sizeAt(0.0f, 1.0f, kLinear), sizeAt(0.05f, 0.84f, kOut),
                             sizeAt(0.18f, 1.1f, kSmooth), sizeAt(0.32f, 0.97f, kSmooth),
                             sizeAt(kShotLength, 1.0f, kLinear)};
    // A rotation kick of -8 degrees, then swings of 6, -3 and 1 degrees that die away to 0 at the
    // end.
    a.bone(kTarget).rotate = {{0.0f, 0.0f, kLinear},   {0.05f, -8.0f, kOut},  {0.16f, 6.0f, kSmooth},
                              {0.28f, -3.0f, kSmooth}, {0.4f, 1.0f, kSmooth}, {kShotLength, 0.0f, kLinear}};
    // The disc is knocked to (3, -6) at 0.05 s, passes (0, 2) and is home at 0.5 s.
    a.bone(kTarget).translate = {{0.0f, 0.0f, 0.0f, kLinear},
                                 {0.05f, 3.0f, -6.0f, kOut},
                                 {0.2f, 0.0f, 2.0f, kSmooth},
                                 {kShotLength, 0.0f, 0.0f, kLinear}};
    // The icon squashes and overshoots harder than the disc (0.8 and 1.18), so the picture pops
    // inside it.
    a.bone(kIcon).scale = {sizeAt(0.0f, 1.0f, kLinear), sizeAt(0.05f, 0.8f, kOut),
                           sizeAt(0.2f, 1.18f, kSmooth), sizeAt(0.35f, 0.96f, kSmooth),
                           sizeAt(kShotLength, 1.0f, kLinear)};
    // A full-alpha ring that grows from 0.7 to 1.3 and is gone at 0.3 s.
    addBurst(a, colour, {0xFF, 0.7f, 1.3f, 0.3f}, kShotLength);
    restUnkeyed(a, kShotLength);
}

// A double heartbeat with a ring going out: shoot me.
void addPulse(SkeletonDef& def, uint32_t colour) {
    AnimationDef& a = def.addAnimation("pulse");
    // Two peaks, the first at 0.12 s and the second at 0.4 s, with a dip to 0.98 between them; the
    // scale is at rest from 0.56 s until the end at 1 s.
    const auto beat = [](float first, float second) {
        return std::vector<ScaleKey>{sizeAt(0.0f, 1.0f, kOut),      sizeAt(0.12f, first, kSmooth),
                                     sizeAt(0.28f, 0.98f, kSmooth), sizeAt(0.4f, second, kSmooth),
                                     sizeAt(0.56f, 1.0f, kLinear),  sizeAt(kPulseLength, 1.0f, kLinear)};
    };
    a.bone(kTarget).scale = beat(1.09f, 1.05f);
    // The icon beats a little harder than the disc.
    a.bone(kIcon).scale = beat(1.12f, 1.06f);
    // A ring at alpha 0xCC that grows from 1.0 to 1.35 and fades out by 0.7 s.
    addBurst(a, colour, {0xCC, 1.0f, 1.35f, 0.7f}, kPulseLength);
    restUnkeyed(a, kPulseLength);
}

// ---- Files --------------------------------------------------------------------------------------

void addSlot(SkeletonDef& def, const std::string& slot, const std::string& bone, RegionDef region,
             bool shown = true) {
    // The region is renamed after the slot, so the slot, its attachment and the atlas region share
    // one name. With `shown` false, the slot has no set-up attachment and appears only where an
    // animation keys it.
    region.name = slot;
    def.addSlot({slot, bone, shown ? slot : ""});
    def.addRegion(slot, region);
}

// A linear search of skeletonFiles() by file name. It returns a pointer into that list, or nullptr
// when no entry matches.
const SkeletonFile* findFile(std::string_view file) {
    const std::vector<SkeletonFile>& files = skeletonFiles();
    const auto found = std::find_if(files.begin(), files.end(),
                                    [file](const SkeletonFile& entry) { return entry.file == file; });
    return found == files.end() ? nullptr : &*found;
}

// The idle name is checked first, so a required name equal to the look's idle animation is always
// built as an idle. A name that is neither the idle, "shot" nor "pulse" fails the button, and the
// loop stops at the first failure.
bool addAnimations(SkeletonDef& def, const SkeletonFile& file, const ButtonLook& look) {
    for (const std::string& name : requiredAnimations(file)) {
        if (name == look.idleAnimation) {
            if (!addIdle(def, name, look.motion)) {
                return false;
            }
        } else if (name == "shot") {
            addShot(def, look.shotColour);
        } else if (name == "pulse") {
            addPulse(def, look.shotColour);
        } else {
            log("assetgen: the button \"%.*s\" has no animation \"%s\"", static_cast<int>(file.file.size()),
                file.file.data(), name.c_str());
            return false;
        }
    }
    return true;
}

// A word's entry of the words file, under the name of the picture that shows it.
void recordWord(ValueMap& words, const std::string& picture, std::string_view word,
                const ui::PaintedWord& sizes, float pictureHeight) {
    ValueMap entry;
    entry[std::string(kPaintedWordKey)] = Value(std::string(word));
    entry[std::string(kPaintedWordCapitalsKey)] = Value(static_cast<double>(sizes.capHeight));
    entry[std::string(kPaintedWordStrokeKey)] = Value(static_cast<double>(sizes.strokeWidth));
    entry[std::string(kPaintedWordEndRoomKey)] = Value(static_cast<double>(sizes.endRoom));
    entry[std::string(kPaintedWordPictureHeightKey)] = Value(static_cast<double>(pictureHeight));
    // The entry is keyed by the picture's path, so a later word for the same picture replaces an
    // earlier one.
    words[picture] = Value(std::move(entry));
}

std::optional<SkeletonDef> buttonSkeleton(const ButtonInfo& button, RegionSet& atlas, ValueMap& words) {
    const ButtonLook* look = findButtonLook(button.idleAnimation);
    const SkeletonFile* file = findFile(button.file);
    // A missing look and a missing file both give the same log line.
    if (look == nullptr || file == nullptr) {
        log("assetgen: no look for the button \"%.*s\"", static_cast<int>(button.file.size()),
            button.file.data());
        return std::nullopt;
    }
    // The regions go into the atlas before any bone or slot exists. They stay there even if a
    // later step returns nullopt.
    const std::optional<ButtonRegions> regions = addButtonRegions(atlas, *look);
    if (!regions) {
        return std::nullopt;
    }
    SkeletonDef def;
    // The bones form a chain, root then target, with both icon and flash under target, so the
    // picture and the burst follow every move of the disc.
    def.addBone({kRoot, ""});
    def.addBone({kTarget, kRoot});
    def.addBone({kIcon, kTarget});
    def.addBone({kFlash, kTarget});
    addSlot(def, kShadow, kRoot, regions->shadow);
    addSlot(def, kTarget, kTarget, regions->target);
    addSlot(def, kIcon, kIcon, regions->icon);
    // Only looks that have a word get the label slot. The word is recorded under the label
    // region's atlas path, together with the height of that region.
    if (regions->label) {
        addSlot(def, kLabel, kTarget, *regions->label);
        recordWord(words, regions->label->path, look->word, regions->word, regions->label->height);
    }
    addSlot(def, kFlash, kFlash, regions->flash, false);
    if (!addAnimations(def, *file, *look)) {
        return std::nullopt;
    }
    return def;
}

} // namespace

// Stops at the first button that cannot be built or written. The words from every button collect
// in one map; the badge and credits words are added to it, and the map is written once to
// "common".
bool writeButtonSkeletons(AssetWriter& writer, RegionSet& atlas) {
    ValueMap words;
    for (const ButtonInfo& button : buttonSkeletons()) {
        const std::optional<SkeletonDef> def = buttonSkeleton(button, atlas, words);
        // Both sides of the skeleton's size come from kButtonTargetSide.
        if (!def || !writer.writeText("json/" + std::string(button.file),
                                      def->toJson(kButtonTargetSide, kButtonTargetSide))) {
            return false;
        }
    }
    const BadgeWord badge = newTagWord();
    recordWord(words, std::string(badge.frame), badge.word, badge.sizes, badge.pictureHeight);
    const CreditsWord credits = creditsSmallestWord();
    recordWord(words, std::string(kCreditsPicture), credits.word, credits.sizes, credits.pictureHeight);
    return writer.writeText("common/" + std::string(kPaintedWordsFile), writePropertyList(words));
}

} // namespace kovra::assetgen
