// A player's name kept readable where it is drawn small: its scale stops where its capitals are still
// tall enough in the frame's pixels, and a name too wide for its room breaks onto more lines, the last
// shortened where the rest is wider still.
#pragma once

#include "engine/scene/Label.h"

#include <string>

// The scale a name or its wins line is drawn at (its scale in the world): the given one, or more where
// its capitals would stand under kLeastCapitalPixels (FontCapitals.h).
float readableNameScale(kovra::Label* name, float scale);

// Shows the name on at most that many lines no wider than the width in the label's parent's space: each
// but the last breaks after the words that fit, or inside a first word wider than a line; the last,
// shortened with its start kept (ShortenedText.h) where it does not fit, holds the rest. A name that
// fits stays one line. True when the name shows whole.
bool wrapNameToWidth(kovra::Label* label, const std::string& name, float width, int lines);
