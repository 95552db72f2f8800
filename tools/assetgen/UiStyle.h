// The look shared by the interface art (popups, HUD, store, icons): the palette, outline widths and
// the shapes several frames repeat (coins, lettering, badges, the wire figure).
#pragma once

#include "tools/assetgen/Bitmap.h"
#include "tools/assetgen/Painter.h"
#include "tools/assetgen/Path.h"
#include "tools/assetgen/Shapes.h"

#include <array>
#include <string_view>

namespace kovra::assetgen::ui {

// ---- Palette -----------------------------------------------------------------------------------

inline constexpr Rgba kOutline = Rgba::hex(0x1B1B2F);
inline constexpr Rgba kDark = Rgba::hex(0x2E2E48);
inline constexpr Rgba kMidGrey = Rgba::hex(0x8A8FA3);
inline constexpr Rgba kLight = Rgba::hex(0xE8ECF4);
inline constexpr Rgba kWhite = Rgba::hex(0xFFFFFF);
inline constexpr Rgba kRed = Rgba::hex(0xFD2023);
inline constexpr Rgba kOrange = Rgba::hex(0xFC9003);
inline constexpr Rgba kYellow = Rgba::hex(0xFFE340);
inline constexpr Rgba kGold = Rgba::hex(0xF5B70A);
inline constexpr Rgba kGreen = Rgba::hex(0x0DD902);
inline constexpr Rgba kTeal = Rgba::hex(0x27C7D6);
inline constexpr Rgba kCyan = Rgba::hex(0x3FD4EA);
inline constexpr Rgba kBlue = Rgba::hex(0x3457E9);
inline constexpr Rgba kPurple = Rgba::hex(0x942FFE);
inline constexpr Rgba kPink = Rgba::hex(0xFE03E3);
inline constexpr Rgba kBrown = Rgba::hex(0x8B5A2B);
inline constexpr Rgba kTan = Rgba::hex(0xD2B48C);
// Art the game tints must stay grey, so its outline is a neutral dark instead of kOutline.
inline constexpr Rgba kNeutralOutline = Rgba::grey(0.11f);

// Outline width of icons and small objects at master scale.
inline constexpr float kIconOutline = 5.0f;

// ---- Frame tables ------------------------------------------------------------------------------

// A sheet frame and the drawing of its master-scale art.
struct FrameArt {
    std::string_view name;
    Bitmap (*draw)();
};

// ---- Inking ------------------------------------------------------------------------------------

// The outline is stroked first and the fill laid over it, so overlapping contours read as one shape
// and the outline (outlineWidth wide) grows outwards.
void fillWithOutline(Painter& painter, const Path& path, const Rgba& fill, float outlineWidth,
                     const Rgba& outline = kOutline);
void fillWithOutline(Painter& painter, const Path& path, const Shader& fill, float outlineWidth,
                     const Rgba& outline = kOutline);
// A line of the given width with an outline around it.
void strokeWithOutline(Painter& painter, const Path& path, float width, const Rgba& colour,
                       float outlineWidth, const Rgba& outline = kOutline);
// How a word is painted on what carries it (a button's band, a badge's pill), in the picture's units.
struct PaintedWord {
    float capHeight = 0.0f;   // of its capitals
    float strokeWidth = 0.0f; // of its upright strokes, as narrowed to fit
    float endRoom = 0.0f;     // between the word and each end of what carries it
};
// The width of the bold face's upright strokes (its I's) where its capitals are that tall.
float boldStrokeWidth(float capHeight);
// Bold lettering centred on the point, outlined.
void drawLettering(Painter& painter, std::string_view text, float capHeight, Point centre, const Rgba& fill,
                   float outlineWidth, float maxWidth = 0.0f);

// The layer with every pixel's coverage multiplied by the mask's alpha (same sizes): a clip for
// decoration that must stay inside a shape.
Bitmap masked(const Bitmap& layer, const Bitmap& mask);

// A gold coin with a star, outline included in the radius.
void drawCoin(Painter& painter, Point centre, float radius, float outlineWidth);
// The round badge behind header and social icons: a coloured disc, outline included in the radius.
void drawBadge(Painter& painter, Point centre, float radius, const Rgba& colour);

// ---- The wire figure ---------------------------------------------------------------------------

// A pose of the game's stick figure in image space. Arms and legs bend at the middle point.
struct WirePose {
    Point head;
    Point neck;
    Point hip;
    std::array<Point, 2> elbows;
    std::array<Point, 2> hands;
    std::array<Point, 2> knees;
    std::array<Point, 2> feet;
    std::array<bool, 2> armed; // a pistol in the hand, pointing along the forearm
};

// The figure drawn in one colour; the head radius and gun size follow the wire width.
void drawWireFigure(Painter& painter, const WirePose& pose, const Rgba& colour, float wireWidth);

} // namespace kovra::assetgen::ui
