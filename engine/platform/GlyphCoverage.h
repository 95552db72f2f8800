// A glyph's coverage as tight 8-bit rows, copied out of a FreeType bitmap whatever its pitch or depth.
#pragma once

#include <vector>

struct FT_Bitmap_;

namespace kovra {

// One byte of coverage per pixel, rows from the top, `width` bytes each.
struct GlyphCoverage {
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    int left = 0; // from the pen to the first column, pixels
    int top = 0;  // from the baseline up to the first row, pixels

    bool empty() const { return width <= 0 || height <= 0; }
};

// Copies the bitmap row by row through its pitch (negative for bottom-up bitmaps); 1-bit bitmaps
// become 0 or 255. False, with the coverage emptied, for colour and other pixel modes.
bool copyGlyphCoverage(const FT_Bitmap_& bitmap, GlyphCoverage& coverage);

} // namespace kovra
