// A player's name kept readable where it is drawn small: its scale stops where its letters are still
// tall enough in the frame's pixels, and a name too wide for its room breaks onto more lines.
#pragma once

#include "engine/scene/Label.h"

// The frame pixels the tallest letter of a name needs at the least.
inline constexpr float kLeastNameLetterPixels = 9.0f;

// The scale the label is drawn at (its scale in the world): the given one, or more where its tallest
// letter would stand under kLeastNameLetterPixels.
float readableNameScale(kovra::Label* name, float scale);

// Breaks the name so that it is no wider than the width in its parent's space: at spaces where every
// word fits, else between any two letters. A name that fits stays one line.
void wrapNameToWidth(kovra::Label* name, float width);
