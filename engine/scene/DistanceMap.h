// Signed distance fields of glyphs, for labels that scale and glow without blurring: the
// anti-aliased Euclidean distance transform (edtaa3) on both sides of a glyph's edge.
#pragma once

#include <vector>

namespace kovra {

// Pixels of spread on each side of a distance-field glyph.
constexpr int kDistanceMapSpread = 3;

// The glyph's 8-bit coverage (width × height, rows from the top) as a (width + 6) × (height + 6)
// distance map centred on it: 128 on the edge, higher inside, lower outside, 16 steps per pixel of
// distance, clamped to 0..255. Empty for a glyph without pixels.
std::vector<unsigned char> makeDistanceMap(const unsigned char* coverage, int width, int height);

} // namespace kovra
