// How the system views look: the game's bitmap fonts, the popup tints, and text sized by the window.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"

#include <string_view>

class DoubleLabel;

namespace kovra {
namespace overlay {

// The game's text: the outline and face of its letters in one font, the face alone in the other.
inline constexpr const char* kFont = "mainFont.fnt";
inline constexpr const char* kFaceFont = "mainFontOverlay.fnt";
// The popups' blue and yellow, and the text drawn on them: a light face on a dark outline, so that
// the letters stand apart on any panel.
inline constexpr Color3B kPanelTint{52, 87, 233};
inline constexpr Color3B kBonusTint{255, 227, 64};
inline constexpr Color3B kTextColour{255, 255, 255};
inline constexpr Color3B kOutlineColour{16, 20, 44};
inline constexpr Color4B kBackdrop{0, 0, 0, 150};

// Line heights as shares of the window's height.
inline constexpr float kTitleHeight = 0.085f;
inline constexpr float kTextHeight = 0.06f;
inline constexpr float kSmallTextHeight = 0.045f;

// The line height, as a share of the window's, at which a text's face has capitals
// kLeastCapitalPixels tall (FontCapitals.h); 0 without the fonts.
float leastLineHeightShare();
// The line height a text of that share is drawn at: the share, or the least a player reads on a
// window so small that the share falls under it.
float readableShare(float lineHeightShare);
// A text in the game's fonts whose lines stand readableShare(lineHeightShare) of the window high,
// wrapped to maxWidth points (0: no wrap), centred, its face in the colour; null (logged) without the
// fonts.
DoubleLabel* makeLabel(std::string_view text, float lineHeightShare, float maxWidth = 0.0f,
                       Color3B colour = kTextColour);
// The text on one line no wider than the width: at readableShare(lineHeightShare), or shrunk to the width
// as far as the least a player reads (leastLineHeightShare), and wrapped to the width at that size
// where it is wider still. Null (logged) without the fonts.
DoubleLabel* makeLabelWithin(std::string_view text, float lineHeightShare, float width);
// The width the text takes on one line drawn at that share (readableShare); 0 without the fonts.
float textWidth(std::string_view text, float lineHeightShare);
// The face takes the colour; the outline keeps its own.
void setTextColour(DoubleLabel* label, Color3B colour);
// The tint lightened (amount > 0) towards white or darkened (amount < 0) towards black.
Color4F shade(Color3B tint, float amount, float alpha = 1.0f);
// What the views' texts stand on: the shade of the tint, first darkened where the texts' face, at the
// darkest of its shading, would not stand out from it as bold text must (a light tint, the bonus
// yellow). Lightened for a pressed button, it stands out less for that moment.
Color4F textGround(Color3B tint, float amount, float alpha = 1.0f);

} // namespace overlay
} // namespace kovra
