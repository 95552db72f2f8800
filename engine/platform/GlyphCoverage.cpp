// Copying FreeType bitmaps into tight coverage rows.
#include "engine/platform/GlyphCoverage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>

namespace kovra {
namespace {

// Row `row` of the bitmap as FreeType lays it out: with a negative pitch the first row in memory is
// the bottom one.
const unsigned char* bitmapRow(const FT_Bitmap& bitmap, unsigned int row) {
    const std::ptrdiff_t pitch = bitmap.pitch;
    if (pitch >= 0) {
        return bitmap.buffer + static_cast<std::ptrdiff_t>(row) * pitch;
    }
    return bitmap.buffer + static_cast<std::ptrdiff_t>(bitmap.rows - 1 - row) * -pitch;
}

} // namespace

bool copyGlyphCoverage(const FT_Bitmap& bitmap, GlyphCoverage& coverage) {
    coverage.pixels.clear();
    coverage.width = 0;
    coverage.height = 0;
    const bool grey = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (!grey && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        return false;
    }
    if (bitmap.buffer == nullptr || bitmap.width == 0 || bitmap.rows == 0) {
        return true;
    }
    coverage.width = static_cast<int>(bitmap.width);
    coverage.height = static_cast<int>(bitmap.rows);
    coverage.pixels.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
    unsigned char* out = coverage.pixels.data();
    for (unsigned int row = 0; row < bitmap.rows; ++row) {
        const unsigned char* in = bitmapRow(bitmap, row);
        for (unsigned int column = 0; column < bitmap.width; ++column) {
            *out++ = grey ? in[column] : ((in[column / 8] >> (7 - column % 8)) & 1) * 255;
        }
    }
    return true;
}

} // namespace kovra
