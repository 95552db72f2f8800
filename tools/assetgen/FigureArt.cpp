// Drawings of the figure's parts. Every region is drawn at one master pixel per skeleton unit, so
// an attachment's size is its bitmap's size.
#include "tools/assetgen/FigureArt.h"

#include "tools/assetgen/Painter.h"
#include "tools/assetgen/SeededRandom.h"
#include "tools/assetgen/Shapes.h"
#include "tools/assetgen/UiStyle.h"

#include <cmath>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace kovra::assetgen::figure {
namespace {

// Put in front of each region's name to form its atlas path.
constexpr std::string_view kPrefix = "wirebody/";
constexpr float kPadding = 2.0f; // clear pixels around a shape for its anti-aliased edge
// Half the width of the outline stroke in drawParts, so 3.5 pixels of outline show outside each
// part.
constexpr float kGunOutline = 3.5f;

// The body wire uses the outline colour, so the figure's limbs are solid outline.
constexpr Rgba kWire = ui::kOutline;
constexpr Rgba kGunmetal = Rgba::hex(0x4A4F68);
constexpr Rgba kGunEdge = Rgba::hex(0xC5CAD8);
constexpr Rgba kSteel = ui::kMidGrey;
constexpr Rgba kSteelDark = Rgba::hex(0x6A6F85);
constexpr Rgba kWood = ui::kBrown;
constexpr Rgba kWoodLight = Rgba::hex(0xA8703A);
constexpr Rgba kBlackMetal = Rgba::hex(0x34374C);

// Whole pixels enough for the length.
int pixels(float length) {
    // Rounds up, so the bitmap is never shorter than the length. For example, 10.2 gives 11.
    return static_cast<int>(std::ceil(length));
}

// ---- Region helpers ----------------------------------------------------------------------------

RegionDef placed(const std::string& name, const Bitmap& bitmap, float x, float y) {
    // The size comes from the bitmap, at one pixel per unit. x and y are where the region's centre
    // sits in its bone's frame.
    RegionDef region;
    region.name = name;
    region.path = std::string(kPrefix) + name;
    region.x = x;
    region.y = y;
    region.width = static_cast<float>(bitmap.width());
    region.height = static_cast<float>(bitmap.height());
    return region;
}

// Fills every part's outline first and then the parts in order, so touching parts read as one
// silhouette with a single outline around it.
void drawParts(Painter& painter, std::initializer_list<std::pair<Path, Rgba>> parts) {
    // The outline stroke is centred on each edge. The fills that follow cover its inner half and
    // the seams where parts touch.
    for (const auto& part : parts) {
        painter.stroke(sameWinding(part.first), 2.0f * kGunOutline, ui::kOutline);
    }
    for (const auto& part : parts) {
        painter.fill(sameWinding(part.first), part.second);
    }
}

// A trigger guard: the lower half of a ring under the frame.
void triggerGuard(Painter& painter, Point centre, float radius) {
    // In image space, with y down, this is the lower half-ring. The short stroke after it is the
    // trigger, sloping down from just left of the centre.
    Path guard;
    guard.arcTo(centre.x, centre.y, radius, radius, 0.0f, 180.0f);
    painter.stroke(guard, 3.0f, ui::kOutline);
    painter.stroke(line({centre.x - 1.0f, centre.y}, {centre.x - 3.0f, centre.y + radius * 0.7f}), 2.5f,
                   ui::kOutline);
}

// ---- The body ----------------------------------------------------------------------------------

Bitmap disc(float radius, int size) {
    // The circle is centred in a square bitmap. The radius must fit within half the size.
    Bitmap bitmap(size, size);
    Painter painter(bitmap);
    const float centre = static_cast<float>(size) * 0.5f;
    Path path;
    path.addCircle(centre, centre, radius);
    painter.fill(path, kWire);
    return bitmap;
}

// The head: the wire colour with a faint sheen on its upper left.
Bitmap head(int size) {
    // The caller picks the size. The sheen is an arc 11 units inside the rim, drawn in the dark
    // colour.
    Bitmap bitmap = disc(kHeadRadius, size);
    Painter painter(bitmap);
    const float centre = static_cast<float>(size) * 0.5f;
    Path sheen;
    sheen.arcTo(centre, centre, kHeadRadius - 11.0f, kHeadRadius - 11.0f, 200.0f, 250.0f);
    painter.stroke(sheen, 7.0f, ui::kDark);
    return bitmap;
}

// The body wire from the hips to the neck, upright.
Bitmap bodyWire() {
    // Height covers the body length plus the wire's width plus padding. The line starts half a
    // wire-width below the padding, so its ends stay inside the bitmap.
    Bitmap bitmap(pixels(kWireWidth + 2.0f * kPadding), pixels(kBodyLength + kWireWidth + 2.0f * kPadding));
    Painter painter(bitmap);
    const float middle = static_cast<float>(bitmap.width()) * 0.5f;
    const float top = kPadding + kWireWidth * 0.5f;
    painter.stroke(line({middle, top}, {middle, top + kBodyLength}), kWireWidth, kWire);
    return bitmap;
}

// A wire segment of the given length between its end centres, along x.
Bitmap wire(float length) {
    // The wire runs along x, centred in a bitmap one thickness longer than its length.
    const float thickness = kWireWidth + 2.0f * kPadding;
    Bitmap bitmap(pixels(length + thickness), pixels(thickness));
    Painter painter(bitmap);
    const float middle = static_cast<float>(bitmap.width()) * 0.5f;
    painter.stroke(
        line({middle - length * 0.5f, thickness * 0.5f}, {middle + length * 0.5f, thickness * 0.5f}),
        kWireWidth, kWire);
    return bitmap;
}

// ---- Guns --------------------------------------------------------------------------------------

// A gun drawn pointing right with its grip below, and the points the rig needs (image space).
struct GunDrawing {
    // Image size in pixels before scaling.
    int width;
    int height;
    // Where the hand holds the gun, in image space. It becomes the gun bone's origin.
    Point grip;
    // Muzzle point in image space, mapped into grip space for the flash bone.
    Point muzzle;
    // The point a second hand holds, in image space.
    Point foreEnd;
    void (*draw)(Painter&);
    // The bitmap and the rig points are scaled by this.
    float scale = 1.0f; // drawn at this size on the figure
};

void drawPistol(Painter& painter) {
    drawParts(painter,
              {
                  {rect(10.0f, 7.0f, 16.0f, 12.0f), kGunmetal},
                  {rect(70.0f, 7.0f, 75.0f, 12.0f), kGunmetal},
                  {rect(8.0f, 10.0f, 78.0f, 26.0f, 3.0f), kGunmetal},
                  {rect(14.0f, 22.0f, 64.0f, 30.0f), kGunmetal},
                  {polygon({{14.0f, 24.0f}, {36.0f, 24.0f}, {32.0f, 52.0f}, {12.0f, 52.0f}, {10.0f, 48.0f}}),
                   kGunmetal},
              });
    painter.stroke(line({12.0f, 13.5f}, {75.0f, 13.5f}), 3.0f, kGunEdge);
    painter.fill(polygon({{18.0f, 31.0f}, {31.0f, 31.0f}, {28.5f, 48.0f}, {16.0f, 48.0f}}),
                 kGunmetal.darker(0.25f));
    // Three short slanted strokes on the slide.
    for (const float x : {50.0f, 56.0f, 62.0f}) {
        painter.stroke(line({x, 17.0f}, {x + 2.0f, 23.0f}), 2.0f, kGunmetal.darker(0.35f));
    }
    triggerGuard(painter, {44.0f, 30.0f}, 7.0f);
}

void drawPaintball(Painter& painter) {
    drawParts(painter,
              {
                  {rect(38.0f, 40.0f, 52.0f, 54.0f), ui::kDark},
                  {ellipse(45.0f, 25.0f, 25.0f, 19.0f), ui::kYellow},
                  {rect(86.0f, 54.0f, 120.0f, 65.0f, 3.0f), ui::kDark},
                  {rect(6.0f, 50.0f, 92.0f, 69.0f, 7.0f), ui::kBlue},
                  {polygon({{26.0f, 64.0f}, {42.0f, 64.0f}, {40.0f, 88.0f}, {24.0f, 88.0f}}), ui::kDark},
              });
    // Paintballs seen through the hopper, and its shine.
    const std::pair<Point, Rgba> balls[] = {
        {{33.0f, 32.0f}, ui::kPink}, {{47.0f, 34.0f}, ui::kGreen}, {{60.0f, 30.0f}, ui::kOrange},
        {{40.0f, 21.0f}, ui::kCyan}, {{54.0f, 19.0f}, ui::kPink},
    };
    // Drawn after the parts, so the balls show over the hopper.
    for (const auto& [centre, colour] : balls) {
        painter.fill(ellipse(centre.x, centre.y, 6.0f, 6.0f), colour);
    }
    Path shine;
    shine.arcTo(45.0f, 25.0f, 18.0f, 13.0f, 200.0f, 250.0f);
    painter.stroke(shine, 3.0f, ui::kWhite.withAlpha(0.8f));
    painter.stroke(line({12.0f, 54.5f}, {86.0f, 54.5f}), 3.0f, ui::kBlue.lighter(0.45f));
    painter.fill(rect(64.0f, 56.0f, 80.0f, 64.0f, 2.0f), ui::kBlue.darker(0.3f));
    triggerGuard(painter, {52.0f, 69.0f}, 7.0f);
}

void drawShotgun(Painter& painter) {
    // The stock is listed first among the parts, so the metal fills overlap it.
    const Path stock = polygon(
        {{6.0f, 22.0f}, {60.0f, 22.0f}, {66.0f, 36.0f}, {54.0f, 42.0f}, {8.0f, 48.0f}, {3.0f, 44.0f}});
    drawParts(painter, {
                           {stock, kWood},
                           {rect(56.0f, 16.0f, 98.0f, 36.0f, 3.0f), kSteel},
                           {rect(96.0f, 16.0f, 190.0f, 24.0f), kSteel},
                           {rect(96.0f, 25.0f, 170.0f, 32.0f), kSteelDark},
                           {rect(100.0f, 22.0f, 140.0f, 35.0f, 4.0f), kWoodLight},
                       });
    painter.stroke(line({12.0f, 28.0f}, {54.0f, 27.0f}), 2.0f, kWood.lighter(0.2f));
    painter.stroke(line({14.0f, 38.0f}, {50.0f, 34.0f}), 2.0f, kWood.darker(0.2f));
    painter.stroke(line({99.0f, 18.5f}, {188.0f, 18.5f}), 2.5f, ui::kLight);
    for (const float x : {108.0f, 116.0f, 124.0f, 132.0f}) {
        painter.stroke(line({x, 25.0f}, {x, 32.0f}), 2.0f, kWood.darker(0.1f));
    }
    painter.fill(rect(66.0f, 20.0f, 86.0f, 26.0f, 2.0f), kSteelDark);
    triggerGuard(painter, {72.0f, 36.0f}, 6.0f);
}

void drawLazorz(Painter& painter) {
    drawParts(painter,
              {
                  {polygon({{26.0f, 14.0f}, {48.0f, 14.0f}, {42.0f, 3.0f}, {30.0f, 3.0f}}), ui::kPurple},
                  {polygon({{68.0f, 15.0f}, {92.0f, 8.0f}, {92.0f, 40.0f}, {68.0f, 33.0f}}), ui::kPurple},
                  {rect(8.0f, 12.0f, 74.0f, 36.0f, 11.0f), ui::kLight},
                  {polygon({{16.0f, 30.0f}, {38.0f, 30.0f}, {34.0f, 62.0f}, {13.0f, 62.0f}}), ui::kLight},
                  {ellipse(94.0f, 24.0f, 5.0f, 16.0f), ui::kCyan},
              });
    // A gradient core inside the body, then two stripes on the grip.
    painter.fill(rect(22.0f, 18.0f, 64.0f, 30.0f, 6.0f),
                 radialGradient({44.0f, 24.0f}, 24.0f, ui::kWhite, ui::kCyan.darker(0.1f)));
    painter.stroke(line({19.0f, 40.0f}, {35.0f, 40.0f}), 3.0f, ui::kPurple);
    painter.stroke(line({18.0f, 50.0f}, {34.0f, 50.0f}), 3.0f, ui::kPurple);
    // The core and the emitter glow.
    painter.fill(
        ellipse(44.0f, 24.0f, 28.0f, 16.0f),
        radialGradient({44.0f, 24.0f}, 28.0f, ui::kCyan.withAlpha(0.35f), ui::kCyan.withAlpha(0.0f)));
    painter.fill(
        ellipse(94.0f, 24.0f, 9.0f, 20.0f),
        radialGradient({94.0f, 24.0f}, 20.0f, ui::kWhite.withAlpha(0.7f), ui::kCyan.withAlpha(0.0f)));
}

void drawUzi(Painter& painter) {
    drawParts(painter,
              {
                  {rect(4.0f, 16.0f, 16.0f, 26.0f, 2.0f), kBlackMetal},
                  {rect(18.0f, 8.0f, 26.0f, 14.0f), kBlackMetal},
                  {rect(62.0f, 8.0f, 68.0f, 14.0f), kBlackMetal},
                  {rect(70.0f, 17.0f, 86.0f, 25.0f), ui::kDark},
                  {rect(12.0f, 12.0f, 72.0f, 32.0f, 4.0f), kBlackMetal},
                  {polygon({{36.0f, 30.0f}, {50.0f, 30.0f}, {50.0f, 78.0f}, {38.0f, 78.0f}}), kBlackMetal},
              });
    painter.stroke(line({16.0f, 15.5f}, {68.0f, 15.5f}), 2.5f, kSteelDark);
    painter.fill(rect(40.0f, 18.0f, 54.0f, 24.0f, 1.0f), ui::kOutline);
    painter.fill(rect(40.0f, 56.0f, 48.0f, 74.0f, 2.0f), kBlackMetal.darker(0.3f));
    triggerGuard(painter, {58.0f, 32.0f}, 6.0f);
}

// The fore-end matches the grip except on the shotgun, whose second hand holds (120, 33). The
// paintball gun alone is drawn at 0.8.
constexpr GunDrawing kPistolDrawing{88, 60, {24.0f, 36.0f}, {78.0f, 17.0f}, {24.0f, 36.0f}, drawPistol};
constexpr GunDrawing kPaintballDrawing{126,           94,  {33.0f, 74.0f}, {120.0f, 59.0f}, {33.0f, 74.0f},
                                       drawPaintball, 0.8f};
constexpr GunDrawing kShotgunDrawing{196, 56, {60.0f, 36.0f}, {190.0f, 20.0f}, {120.0f, 33.0f}, drawShotgun};
constexpr GunDrawing kLazorzDrawing{106, 70, {26.0f, 44.0f}, {96.0f, 24.0f}, {26.0f, 44.0f}, drawLazorz};
constexpr GunDrawing kUziDrawing{94, 84, {43.0f, 44.0f}, {86.0f, 21.0f}, {43.0f, 44.0f}, drawUzi};

struct GunEntry {
    std::string_view weapon;
    std::string_view attachment;
    std::string_view flash;
    bool twoHanded;
    const GunDrawing* drawing;
};

// This order is the order of gunArts' table and of the gun regions added to the atlas.
constexpr std::array<GunEntry, 5> kGuns{{
    {"Pistols", "gunPistol", "muzzleFlash", false, &kPistolDrawing},
    {"Paintball", "gunPaintball", "muzzlePuff", false, &kPaintballDrawing},
    {"Shotgun", "gunShotgun", "muzzleFlash", true, &kShotgunDrawing},
    {"Lazorz", "gunLazorz", "muzzleFlashLazorz", false, &kLazorzDrawing},
    {"Uzi", "gunUzi", "muzzleFlash", false, &kUziDrawing},
}};

// Image space (y down) relative to the grip, as gun-bone space (y up).
Point fromGrip(const GunDrawing& drawing, Point image) {
    // Moves the origin to the grip, flips y and applies the scale. The shotgun's muzzle (190, 20)
    // with grip (60, 36) becomes (130, 16). The paintball's muzzle (120, 59) with grip (33, 74) at
    // 0.8 becomes (69.6, 12).
    return {(image.x - drawing.grip.x) * drawing.scale, (drawing.grip.y - image.y) * drawing.scale};
}

Bitmap gunBitmap(const GunDrawing& drawing) {
    // The size is scaled and rounded up: the paintball's 126 × 94 becomes 101 × 76. The painter is
    // scaled too, so draw keeps image coordinates.
    Bitmap bitmap(pixels(static_cast<float>(drawing.width) * drawing.scale),
                  pixels(static_cast<float>(drawing.height) * drawing.scale));
    Painter painter(bitmap);
    painter.scale(drawing.scale, drawing.scale);
    drawing.draw(painter);
    return bitmap;
}

// ---- Muzzle flashes and the paint splat --------------------------------------------------------

constexpr int kFlashWidth = 80;
// Flash bitmaps are 80 wide and this tall.
constexpr int kFlashHeight = 60;
// The burst's centre, left of the bitmap's middle (40, 30), so the long forward tip has room.
constexpr Point kFlashCentre{22.0f, 30.0f};

// A burst pointing right: a long tip forward, shorter ones around.
Path burst(float scale) {
    // Pairs of angle and tip length. Each tip is followed by an inner corner at radius 10, turned
    // 20° further, giving a 16-corner star. At scale 1 the forward tip reaches x 58.
    const std::pair<float, float> tips[] = {{0.0f, 36.0f},   {35.0f, 22.0f}, {80.0f, 15.0f},
                                            {140.0f, 10.0f}, {180.0f, 8.0f}, {220.0f, 10.0f},
                                            {280.0f, 15.0f}, {325.0f, 22.0f}};
    std::vector<Point> corners;
    for (const auto& [degrees, length] : tips) {
        corners.push_back(polar(kFlashCentre, length * scale, degrees));
        corners.push_back(polar(kFlashCentre, 10.0f * scale, degrees + 20.0f));
    }
    return polygon(corners);
}

Bitmap flash(const Rgba& fill, const Rgba& rim) {
    Bitmap bitmap(kFlashWidth, kFlashHeight);
    Painter painter(bitmap);
    // The full-size burst is filled and rimmed. A white burst at 0.55 scale and an ellipse make
    // the core.
    ui::fillWithOutline(painter, burst(1.0f), fill, 2.5f, rim);
    painter.fill(burst(0.55f), ui::kWhite);
    painter.fill(ellipse(kFlashCentre.x, kFlashCentre.y, 9.0f, 6.0f), ui::kWhite);
    return bitmap;
}

Bitmap puff() {
    Bitmap bitmap(kFlashWidth, kFlashHeight);
    Painter painter(bitmap);
    Path cloud;
    // Five overlapping circles in one path, filled and outlined together.
    cloud.addCircle(22.0f, 30.0f, 11.0f).addCircle(35.0f, 23.0f, 10.0f).addCircle(37.0f, 37.0f, 9.0f);
    cloud.addCircle(49.0f, 30.0f, 8.0f).addCircle(59.0f, 29.0f, 5.0f);
    ui::fillWithOutline(painter, cloud, ui::kWhite, 2.5f, ui::kMidGrey);
    return bitmap;
}

// White, so that the game's paint colour tints it.
Bitmap splat() {
    constexpr int kSize = 72;
    constexpr Point kCentre{36.0f, 36.0f};
    Bitmap bitmap(kSize, kSize);
    Painter painter(bitmap);
    // The fixed seed makes the splat the same on every run.
    SeededRandom random(0x5B1A7);
    Path blobs;
    blobs.addCircle(kCentre.x, kCentre.y, 17.0f);
    // Eight lobes about every 45°, each turned up to ±12°. They reach at most 17 + 10 = 27 from
    // the centre.
    for (int lobe = 0; lobe < 8; ++lobe) {
        const float degrees = 45.0f * static_cast<float>(lobe) + random.range(-12.0f, 12.0f);
        const Point at = polar(kCentre, random.range(12.0f, 17.0f), degrees);
        blobs.addCircle(at.x, at.y, random.range(7.0f, 10.0f));
    }
    // Six drops every 60°, pushed 0–40° further. They reach at most 31 + 4.5 = 35.5, inside the
    // 36-unit half-size.
    for (int drop = 0; drop < 6; ++drop) {
        const float degrees = 60.0f * static_cast<float>(drop) + random.range(0.0f, 40.0f);
        const Point at = polar(kCentre, random.range(26.0f, 31.0f), degrees);
        blobs.addCircle(at.x, at.y, random.range(2.5f, 4.5f));
    }
    // Evening out the winding lets the overlapping circles fill as one shape.
    painter.fill(sameWinding(blobs), ui::kWhite);
    return bitmap;
}

} // namespace

const std::array<GunArt, 5>& gunArts() {
    // Built once, on the first call. Muzzle and fore-end points are turned into gun-bone space
    // with fromGrip.
    static const std::array<GunArt, 5> arts = [] {
        std::array<GunArt, 5> table{};
        for (std::size_t i = 0; i < kGuns.size(); ++i) {
            const GunEntry& gun = kGuns[i];
            table[i] = {gun.weapon,
                        gun.attachment,
                        gun.flash,
                        gun.twoHanded,
                        fromGrip(*gun.drawing, gun.drawing->muzzle),
                        fromGrip(*gun.drawing, gun.drawing->foreEnd)};
        }
        return table;
    }();
    return arts;
}

// Searches by weapon name. An unknown name returns the first entry, the pistol, without any error.
const GunArt& gunArt(std::string_view weapon) {
    for (const GunArt& gun : gunArts()) {
        if (gun.weapon == weapon) {
            return gun;
        }
    }
    return gunArts().front();
}

// kLeft gives "left "; any other side gives "right ".
std::string sided(Side part, std::string_view name) {
    return (part == kLeft ? "left " : "right ") + std::string(name);
}

// Each bitmap is added to the atlas once. The returned list holds one entry per slot that shows
// the region, so a region shared by both sides appears twice.
std::vector<SlotRegion> addFigureArt(RegionSet& atlas, float headTop) {
    std::vector<SlotRegion> entries;
    // One region, shown by the same attachment on each of the slots.
    const auto place = [&atlas, &entries](const std::vector<std::string>& slots, const std::string& name,
                                          Bitmap bitmap, float x, float y) {
        const RegionDef region = placed(name, bitmap, x, y);
        atlas.add(region.path, std::move(bitmap));
        for (const std::string& slot : slots) {
            entries.push_back({slot, region});
        }
    };
    // The body region's centre sits halfway between kHipY and kNeckY, offset by kChest.y.
    place({"body"}, "body", bodyWire(), 0.0f, (kHipY + kNeckY) * 0.5f - kChest.y);
    // The square head bitmap is twice the distance from the head's centre to headTop, rounded up.
    place({"head"}, "head", head(2 * pixels(headTop - kHead.y)), 0.0f, 0.0f);
    const std::tuple<std::string_view, std::string, float> limbs[] = {
        {"upper arm", "upperArm", kUpperArmLength},
        {"forearm", "forearm", kForearmLength},
        {"thigh", "thigh", kThighLength},
        {"shin", "shin", kShinLength}};
    for (const auto& [part, name, length] : limbs) {
        // Each limb's region is centred half a length along x, so the wire runs from its bone's
        // origin to its length.
        place({sided(kLeft, part), sided(kRight, part)}, name, wire(length), length * 0.5f, 0.0f);
    }
    place({sided(kLeft, "hand"), sided(kRight, "hand")}, "hand",
          disc(kHandRadius, pixels(2.0f * (kHandRadius + kPadding))), 0.0f, 0.0f);
    for (const GunEntry& gun : kGuns) {
        const GunDrawing& drawing = *gun.drawing;
        Bitmap bitmap = gunBitmap(drawing);
        // The bitmap's centre in grip space, so the grip lands on the gun bone's origin. fromGrip
        // applies the scale, matching the scaled bitmap. For the pistol: centre (44, 30) minus
        // grip (24, 36) gives (20, 6).
        const Point centre = fromGrip(
            drawing, {static_cast<float>(drawing.width) * 0.5f, static_cast<float>(drawing.height) * 0.5f});
        place({sided(kLeft, "gun"), sided(kRight, "gun")}, std::string(gun.attachment), std::move(bitmap),
              centre.x, centre.y);
    }
    // The burst starts just ahead of the muzzle.
    const float flashX = static_cast<float>(kFlashWidth) * 0.5f - kFlashCentre.x + 6.0f;
    const std::vector<std::string> flashSlots{sided(kLeft, "flash"), sided(kRight, "flash")};
    place(flashSlots, "muzzleFlash", flash(ui::kYellow, ui::kOrange), flashX, 0.0f);
    place(flashSlots, "muzzleFlashLazorz", flash(ui::kCyan, ui::kTeal), flashX, 0.0f);
    place(flashSlots, "muzzlePuff", puff(), flashX, 0.0f);
    // The splat goes on the shot decal slot under its shared attachment name.
    place({"shot decal"}, std::string(kShotDecalAttachment), splat(), 0.0f, 0.0f);
    return entries;
}

} // namespace kovra::assetgen::figure
