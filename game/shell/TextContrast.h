// How far a text's colour stands out from what it is drawn on, and the shades that make it stand out
// enough: the contrast ratio of the web's accessibility guidelines, and the game's backdrop.
#pragma once

#include "engine/math/Color.h"

// The contrast ratio of small text in the web's accessibility guidelines.
inline constexpr float kLeastSmallTextContrast = 4.5f;

// The share of light the colour gives off, 0 for black to 1 for white.
float relativeLuminance(kovra::Color3B colour);
// The contrast ratio of two colours, 1 to 21.
float contrastRatio(kovra::Color3B a, kovra::Color3B b);
// The colour moved towards black on a light background or towards white on a dark one, every
// component alike so that its hue stays, just far enough to stand out from the background by the
// ratio; the colour itself when it does already.
kovra::Color3B shadeWithContrast(kovra::Color3B colour, kovra::Color3B background, float ratio);

// The game's background tile, which the pages' titles, the match lobby and the result lines stand on,
// at its lightest (its dots).
inline constexpr kovra::Color3B kBackdropLightest{52, 57, 85};
// The colour lightened, its hue kept, until it reads on that backdrop as small text must (the face
// font darkens its letters towards the baseline, so a title needs that ratio at the top as well).
kovra::Color3B readableOnBackdrop(kovra::Color3B colour);
