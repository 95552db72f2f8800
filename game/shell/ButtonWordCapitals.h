// How the words painted into the art stand on the screen: a button's word on its band, and the "new"
// badge's. The asset generator records each word's sizes beside the art (PaintedWordsRecord.h), as the
// game cannot see them in the atlas's pixels at the small sizes.
#pragma once

#include "engine/math/Rect.h"
#include "game/assets/PaintedWordsRecord.h"

#include <optional>
#include <string_view>

class ShootButton;

namespace kovra {
class Sprite;
}

// A painted word's sizes as it is drawn now, in world points; all 0 when they are not known.
struct PaintedWordSize {
    float capitals = 0.0f; // the height of its capitals
    float stroke = 0.0f;   // the width of its upright strokes
    float endRoom = 0.0f;  // between the word and each end of what carries it
};

// The narrowest a painted word's upright strokes may stand in the frame's pixels: a thinner stroke of
// the small art covers no column of pixels whole and greys out to a one-pixel line.
inline constexpr float kLeastStrokePixels = 1.75f;

// Whether the button shows a word now.
bool showsWord(const ShootButton* button);
// Its word's sizes as the button is drawn now (the region's side up for the capitals, across for the
// strokes and the room); 0 when it shows no word or the record lacks it (the missing record is logged
// once).
PaintedWordSize wordSize(const ShootButton* button);
float wordCapitalHeight(const ShootButton* button);
// The band its word is painted on, in world points; none when it shows no word.
std::optional<kovra::Rect> wordBand(const ShootButton* button);
// The height of its word's capitals in the frame's pixels.
float capitalPixels(const ShootButton* button);
// What the button's scale is multiplied by for its word's capitals to stand kLeastCapitalPixels tall
// (FontCapitals.h) and its strokes kLeastStrokePixels wide; 0 when they cannot be measured.
float readableFactor(const ShootButton* button);

// Scales the button up by its readable factor, no further than the largest scale, where its word would
// not read: a button sized by its screen can be too small for its word on a small one.
void growUntilWordReads(ShootButton& button, float largestScale);

// The same of the word a sprite of the frame shows, at the sprite's size in the world.
PaintedWordSize wordSize(const kovra::Sprite* picture, std::string_view frame);
float readableFactor(const kovra::Sprite* picture, std::string_view frame);
