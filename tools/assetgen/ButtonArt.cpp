// The buttons' table of looks and the drawing of their regions.
#include "tools/assetgen/ButtonArt.h"

#include "tools/assetgen/Shapes.h"
#include "tools/assetgen/UiStyle.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace kovra::assetgen {
namespace {

constexpr uint32_t kGreenHex = 0x0DD902;
constexpr uint32_t kOrangeHex = 0xFC9003;
constexpr uint32_t kCyanHex = 0x3FD4EA;
constexpr uint32_t kRedHex = 0xFD2023;
constexpr uint32_t kPurpleHex = 0x942FFE;
constexpr uint32_t kBlueHex = 0x3457E9;
constexpr uint32_t kYellowHex = 0xFFE340;

// Shot colours as the game gives them; the store's action buttons and "moreGames", which the game
// gives none, take colours that say buy, take on, take off and "more".
constexpr std::array<ButtonLook, 32> kLooks{{
    {"play", kGreenHex, ButtonIcon::Play, "PLAY", ButtonMotion::Breathe},
    {"settings", kOrangeHex, ButtonIcon::Cog, "", ButtonMotion::Spin},
    {"customise", kCyanHex, ButtonIcon::Shirt, "CUSTOMISE", ButtonMotion::Sway},
    {"singleplayer", kGreenHex, ButtonIcon::Person, "SINGLE", ButtonMotion::Bob},
    {"multiplayer", kPurpleHex, ButtonIcon::TwoPeople, "VERSUS", ButtonMotion::Bob},
    {"back", kRedHex, ButtonIcon::ArrowLeft, "BACK", ButtonMotion::NudgeLeft},
    {"restart", kOrangeHex, ButtonIcon::Restart, "RESTART", ButtonMotion::Spin},
    {"shareiOS", kBlueHex, ButtonIcon::Share, "SHARE", ButtonMotion::Bob},
    {"earnCoins", kYellowHex, ButtonIcon::Coin, "FREE COINS", ButtonMotion::Flip},
    {"buy", kYellowHex, ButtonIcon::Bag, "BUY", ButtonMotion::Breathe},
    {"equip", kGreenHex, ButtonIcon::Tick, "EQUIP", ButtonMotion::Breathe},
    {"unequip", kRedHex, ButtonIcon::Cross, "UNEQUIP", ButtonMotion::Breathe},
    {"arrowRight", kOrangeHex, ButtonIcon::ArrowRight, "", ButtonMotion::NudgeRight},
    {"arrowLeft", kOrangeHex, ButtonIcon::ArrowLeft, "", ButtonMotion::NudgeLeft},
    {"hair", kCyanHex, ButtonIcon::Comb, "", ButtonMotion::Sway},
    {"glasses", kCyanHex, ButtonIcon::Glasses, "", ButtonMotion::Sway},
    {"getCoins", kYellowHex, ButtonIcon::CoinStack, "", ButtonMotion::Bob},
    {"hat", kCyanHex, ButtonIcon::Hat, "", ButtonMotion::Bob},
    {"shirt", kCyanHex, ButtonIcon::Shirt, "", ButtonMotion::Sway},
    {"shoes", kCyanHex, ButtonIcon::Shoe, "", ButtonMotion::Bob},
    {"face", kCyanHex, ButtonIcon::Moustache, "", ButtonMotion::Sway},
    {"musicOff", kRedHex, ButtonIcon::MusicOff, "", ButtonMotion::Bob},
    {"musicOn", kOrangeHex, ButtonIcon::MusicOn, "", ButtonMotion::Wiggle},
    {"sfxOff", kRedHex, ButtonIcon::SpeakerOff, "", ButtonMotion::Bob},
    {"sfxOn", kOrangeHex, ButtonIcon::SpeakerOn, "", ButtonMotion::Wiggle},
    {"alertsOn", kOrangeHex, ButtonIcon::BellOn, "", ButtonMotion::Wiggle},
    {"alertsOff", kOrangeHex, ButtonIcon::BellOff, "", ButtonMotion::Bob},
    {"achievements", kOrangeHex, ButtonIcon::Trophy, "", ButtonMotion::Breathe},
    {"stats", kOrangeHex, ButtonIcon::BarChart, "", ButtonMotion::Bob},
    {"leaderboards", kOrangeHex, ButtonIcon::Podium, "", ButtonMotion::Bob},
    {"credits", kOrangeHex, ButtonIcon::Scroll, "", ButtonMotion::Sway},
    {"moreGames", kPurpleHex, ButtonIcon::Controller, "", ButtonMotion::Breathe},
}};

using ui::kLight;
using ui::kOutline;
using ui::kWhite;

// Layout of a face that carries a word (image space, y down, from the disc's centre): the picture
// shrinks into the upper part of the face, and a band across the whole box carries the word under it.
// The word is large because the buttons are small on small screens: a store's back button stands
// about 45 pixels tall at 480 x 320, where its capitals must still be 9 pixels.
constexpr float kIconScaleWithWord = 0.64f;
constexpr float kIconRiseWithWord = 32.0f;
constexpr float kBandDrop = 50.0f;
constexpr float kBandHalfHeight = 33.0f;
constexpr float kBandHalfWidth = kButtonTargetSide * 0.5f - 4.0f; // its outline reaches the box's edge
constexpr float kBandOutline = 8.0f;
// The band is the button's colour, dark enough for white letters to stand out at least 7:1 (yellow,
// the lightest, at about 7.3:1).
constexpr float kBandShade = 0.62f;
constexpr float kWordCapHeight = 52.0f;
// The word keeps this share of its capitals' height from the band's ends, as a text keeps from what
// holds it.
constexpr float kWordEndRoom = 1.0f / 3.0f;
// A long word is narrowed to fit the band, down to this share of its width; past that, the narrowed
// letters' strokes and openings close up, so it is set smaller instead. There the bold face's upright
// strokes, a quarter of its capitals' height, stand 1.5 pixels wide where the game draws the capitals
// 9 pixels tall, as it does at the least.
constexpr float kLeastWordNarrowing = 0.65f;

const int kTargetSide = static_cast<int>(std::lround(kButtonTargetSide));
const int kShadowSide = static_cast<int>(std::lround(kButtonShadowDiameter));

std::string hexName(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

// ---- Drawing ------------------------------------------------------------------------------------

Bitmap drawTarget(const Rgba& ring) {
    Bitmap bitmap(kTargetSide, kTargetSide);
    Painter p(bitmap);
    p.translate(kButtonTargetSide * 0.5f, kButtonTargetSide * 0.5f);
    // Sight marks reaching out of the disc to the edge of the box.
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.rotate(90.0f * static_cast<float>(i));
        p.stroke(Path().moveTo(90.0f, 0.0f).lineTo(113.0f, 0.0f), 10.0f, kOutline);
        p.restore();
    }
    const float radius = kButtonDiscDiameter * 0.5f;
    p.fill(circle(0.0f, 0.0f, radius), kOutline);
    p.fill(circle(0.0f, 0.0f, radius - 5.0f), ring);
    p.stroke(Path().arcTo(0.0f, 0.0f, 87.0f, 87.0f, 200.0f, 340.0f), 6.0f, ring.lighter(0.45f));
    p.stroke(Path().arcTo(0.0f, 0.0f, 87.0f, 87.0f, 30.0f, 150.0f), 6.0f, ring.darker(0.15f));
    p.fill(circle(0.0f, 0.0f, 78.0f), kOutline);
    p.fill(circle(0.0f, 0.0f, 74.0f), kWhite);
    for (float rim : {52.0f, 28.0f}) {
        p.stroke(circle(0.0f, 0.0f, rim), 3.0f, kLight);
    }
    return bitmap;
}

// Dark under the whole disc, fading out just past its rim, a little lower than the disc.
Bitmap drawShadow() {
    Bitmap bitmap(kShadowSide, kShadowSide);
    Painter p(bitmap);
    const float half = kButtonShadowDiameter * 0.5f;
    p.translate(half, half);
    const Point centre{0.0f, 6.0f};
    const Shader soft = [centre](Point at) {
        const float distance = std::hypot(at.x - centre.x, at.y - centre.y);
        const float fade = std::clamp((distance - 92.0f) / 12.0f, 0.0f, 1.0f);
        return kOutline.withAlpha(0.45f * (1.0f - fade));
    };
    p.fill(Path().addCircle(centre.x, centre.y, 104.0f), soft);
    return bitmap;
}

// White, so that the slot's colour gives it the button's shot colour.
Bitmap drawFlash() {
    Bitmap bitmap(kTargetSide, kTargetSide);
    Painter p(bitmap);
    p.translate(kButtonTargetSide * 0.5f, kButtonTargetSide * 0.5f);
    p.stroke(circle(0.0f, 0.0f, 104.0f), 22.0f, kWhite.withAlpha(0.35f));
    p.stroke(circle(0.0f, 0.0f, 104.0f), 10.0f, kWhite);
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.rotate(22.5f + 45.0f * static_cast<float>(i));
        p.stroke(Path().moveTo(96.0f, 0.0f).lineTo(114.0f, 0.0f), 6.0f, kWhite);
        p.restore();
    }
    return bitmap;
}

void drawIcon(Painter& p, const ButtonLook& look) {
    if (!look.word.empty()) {
        p.translate(0.0f, -kIconRiseWithWord);
        p.scale(kIconScaleWithWord, kIconScaleWithWord);
    }
    drawButtonIcon(p, look.icon, Rgba::hex(look.shotColour));
}

// The widest a word with capitals of the height may be: the band less the room at its ends.
float widestWord(float capHeight) {
    return 2.0f * (kBandHalfWidth - kWordEndRoom * capHeight);
}

// The word at its full height, narrowed to fit the band, or smaller where it would be narrowed too far;
// its width at a height is in proportion to it.
float wordCapHeight(float widthPerCap) {
    const float narrowest = widthPerCap * kLeastWordNarrowing;
    return narrowest * kWordCapHeight > widestWord(kWordCapHeight)
               ? 2.0f * kBandHalfWidth / (narrowest + 2.0f * kWordEndRoom)
               : kWordCapHeight;
}

ui::PaintedWord fitWord(std::string_view word) {
    const float widthPerCap =
        textCentred(word, Face::Bold, kWordCapHeight, {}).bounds().width() / kWordCapHeight;
    ui::PaintedWord fitted;
    fitted.capHeight = wordCapHeight(widthPerCap);
    const float natural = widthPerCap * fitted.capHeight;
    const float width = std::min(natural, widestWord(fitted.capHeight));
    fitted.strokeWidth = ui::boldStrokeWidth(fitted.capHeight) * width / natural;
    fitted.endRoom = kBandHalfWidth - width / 2.0f;
    return fitted;
}

Path fittedWord(std::string_view word) {
    const float capHeight = fitWord(word).capHeight;
    return textCentred(word, Face::Bold, capHeight, {0.0f, 0.0f}, widestWord(capHeight));
}

void drawLabel(Painter& p, const ButtonLook& look) {
    p.translate(0.0f, kBandDrop);
    const Path band = Path().addRoundRect(-kBandHalfWidth, -kBandHalfHeight, kBandHalfWidth * 2.0f,
                                          kBandHalfHeight * 2.0f, 10.0f);
    p.stroke(band, kBandOutline, kOutline);
    p.fill(band, Rgba::hex(look.shotColour).darker(kBandShade));
    p.fill(fittedWord(look.word), kWhite);
}

// ---- Regions ------------------------------------------------------------------------------------

using Drawing = std::function<void(Painter&)>;

// Draws around the centre of a canvas of the target's size, crops to the ink and adds the region;
// the attachment puts the crop back where it was drawn.
std::optional<RegionDef> addCropped(RegionSet& atlas, const std::string& path, const Drawing& draw) {
    Bitmap canvas(kTargetSide, kTargetSide);
    Painter painter(canvas);
    const float half = kButtonTargetSide * 0.5f;
    painter.translate(half, half);
    draw(painter);
    const Bitmap::Bounds ink = canvas.opaqueBounds();
    if (!atlas.add(path, canvas.cropped(ink.x, ink.y, ink.width, ink.height))) {
        return std::nullopt;
    }
    RegionDef region;
    region.path = path;
    region.x = static_cast<float>(ink.x) + static_cast<float>(ink.width) * 0.5f - half;
    region.y = half - (static_cast<float>(ink.y) + static_cast<float>(ink.height) * 0.5f);
    region.width = static_cast<float>(ink.width);
    region.height = static_cast<float>(ink.height);
    return region;
}

// A region shared between buttons, drawn the first time one needs it.
std::optional<RegionDef> addShared(RegionSet& atlas, const std::string& path, float side,
                                   const std::function<Bitmap()>& draw) {
    if (!atlas.contains(path) && !atlas.add(path, draw())) {
        return std::nullopt;
    }
    RegionDef region;
    region.path = path;
    region.width = side;
    region.height = side;
    return region;
}

} // namespace

const ButtonLook* findButtonLook(std::string_view idleAnimation) {
    const auto found = std::find_if(kLooks.begin(), kLooks.end(), [&](const ButtonLook& look) {
        return look.idleAnimation == idleAnimation;
    });
    return found == kLooks.end() ? nullptr : &*found;
}

std::optional<ButtonRegions> addButtonRegions(RegionSet& atlas, const ButtonLook& look) {
    const Rgba ring = Rgba::hex(look.shotColour);
    auto shadow = addShared(atlas, "button/shadow", kButtonShadowDiameter, drawShadow);
    auto target = addShared(atlas, "button/target" + hexName(look.shotColour), kButtonTargetSide,
                            [&] { return drawTarget(ring); });
    auto flash = addShared(atlas, "button/flash", kButtonTargetSide, drawFlash);
    const std::string name(look.idleAnimation);
    auto icon = addCropped(atlas, "button/" + name, [&](Painter& p) { drawIcon(p, look); });
    if (!shadow || !target || !flash || !icon) {
        log("assetgen: the regions of the button \"%s\" could not be added", name.c_str());
        return std::nullopt;
    }
    ButtonRegions regions{*shadow, *target, *icon, std::nullopt, {}, *flash};
    if (look.word.empty()) {
        return regions;
    }
    regions.word = fitWord(look.word);
    regions.label = addCropped(atlas, "button/" + name + "Label", [&](Painter& p) { drawLabel(p, look); });
    if (!regions.label) {
        log("assetgen: the word of the button \"%s\" could not be added", name.c_str());
        return std::nullopt;
    }
    return regions;
}

} // namespace kovra::assetgen
