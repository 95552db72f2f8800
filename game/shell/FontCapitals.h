// How tall a bitmap font's capitals are drawn: what a player reads of a text's size, where the line's
// height and a letter's cell also hold the room for accents, descenders and an outline.
#pragma once

#include <utility>

class DoubleLabel;

namespace kovra {
class Image;
class Label;
class Rect;
} // namespace kovra

// The frame pixels a text's capitals need at the least, as its letters draw them: what a player reads
// of its size (its lower case is then about 7 pixels).
inline constexpr float kLeastCapitalPixels = 9.0f;

// What a scale is multiplied by for capitals `pixels` tall to stand kLeastCapitalPixels tall; 0 when
// there is nothing measured to scale.
inline float factorToLeastCapitals(float pixels) {
    return pixels > 0.0f ? kLeastCapitalPixels / pixels : 0.0f;
}

// The rows of the area of a page of letters (RGBA8888), cut to the page, that hold a pixel of a
// letter's light face at least half covered: the first and one past the last; both 0 where none does.
std::pair<int, int> faceRows(const kovra::Image& page, const kovra::Rect& area);

// The height of the label's capitals in its own points: the rows of the font page's letter H that hold
// its light face, at least half covered (a dark outline baked around the face is not read as the
// letter); for a TrueType or system-font label, its face's H at its size. 0 when the page, the face or
// its H cannot be read, or a system-font label has no text.
// Each font is read once.
float capitalHeight(const kovra::Label* label);
// The same in the frame's pixels, at the label's scale in the world.
float capitalPixels(const kovra::Label* label);
// The capitals of the face a player reads, in the frame's pixels: the overlay's letters, which stand
// inside the outline drawn under them. 0 before the labels are made.
float capitalPixels(const DoubleLabel* label);
// What the label's scale is multiplied by for its face's capitals to stand kLeastCapitalPixels tall;
// 0 when they cannot be measured.
float readableFactor(const DoubleLabel* label);
