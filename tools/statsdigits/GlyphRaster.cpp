// Glyphs of a FreeType face drawn into cells of an RGBA canvas.
#include "tools/statsdigits/GlyphRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace kovra::tools {
namespace {

// The first byte of row r of a rendered bitmap, whichever way its rows run in memory.
const unsigned char* bitmapRow(const FT_Bitmap& bitmap, unsigned int row) {
    // With a negative pitch the rows run bottom up in memory, so the top row is the last one
    // stored and each later row sits |pitch| bytes earlier; e.g. 3 rows at pitch -8 put row 0 at
    // buffer+16 and row 2 at buffer+0.
    const long pitch = bitmap.pitch;
    const unsigned char* top =
        pitch >= 0 ? bitmap.buffer : bitmap.buffer + static_cast<long>(bitmap.rows - 1) * -pitch;
    return top + static_cast<long>(row) * pitch;
}

// Coverage over what is there already: white, with the larger alpha.
void blendCoverage(uint8_t* pixel, uint8_t coverage) {
    // Zero coverage returns early so the pixel keeps its bytes, which are all zero on a fresh
    // canvas, instead of turning white while staying transparent.
    if (coverage == 0) {
        return;
    }
    pixel[0] = 255;
    pixel[1] = 255;
    pixel[2] = 255;
    // Keeping the larger alpha rather than compositing means overlapping glyphs never build up
    // past the stronger coverage; e.g. 100 drawn over 180 leaves 180.
    pixel[3] = std::max(pixel[3], coverage);
}

} // namespace

// The face is released before the library it was created from.
GlyphRaster::~GlyphRaster() {
    if (_face != nullptr) {
        FT_Done_Face(_face);
    }
    if (_library != nullptr) {
        FT_Done_FreeType(_library);
    }
}

// The library is started once and kept, so opening again only swaps the face.
bool GlyphRaster::open(const std::string& fontPath, int pixelSize) {
    if (_library == nullptr && FT_Init_FreeType(&_library) != 0) {
        _error = "FreeType cannot start";
        return false;
    }
    if (_face != nullptr) {
        FT_Done_Face(_face);
        _face = nullptr;
    }
    if (FT_New_Face(_library, fontPath.c_str(), 0, &_face) != 0) {
        // Cleared so that load and the destructor treat a failed open as no face.
        _face = nullptr;
        _error = "cannot open the font " + fontPath;
        return false;
    }
    // A width of 0 tells FreeType to use the height for both dimensions.
    if (FT_Set_Pixel_Sizes(_face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        _error = "the font " + fontPath + " has no size " + std::to_string(pixelSize);
        return false;
    }
    return true;
}

// Loading without render gives only metrics, which advance needs; draw asks for a rendered bitmap.
bool GlyphRaster::load(char32_t character, bool render) {
    if (_face == nullptr) {
        _error = "no font is open";
        return false;
    }
    if (FT_Load_Char(_face, character, render ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0) {
        _error = "the font cannot load character " + std::to_string(static_cast<unsigned long>(character));
        return false;
    }
    // Only 8-bit grey is accepted because draw reads one coverage byte per pixel; a mono or colour
    // bitmap is refused.
    if (render && _face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        _error = "the font gives no grey bitmap for character " +
                 std::to_string(static_cast<unsigned long>(character));
        return false;
    }
    return true;
}

int GlyphRaster::advance(char32_t character) {
    if (!load(character, false)) {
        return -1;
    }
    // 26.6 fixed point, rounded to the nearest pixel.
    return static_cast<int>((_face->glyph->advance.x + 32) >> 6);
}

bool GlyphRaster::draw(char32_t character, const GlyphCell& cell, RgbaCanvas& canvas) {
    if (!load(character, true)) {
        return false;
    }
    const FT_GlyphSlot glyph = _face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    // The bitmap's top sits bitmap_top rows above the baseline; e.g. cell.y 10, baseline 24 and
    // bitmap_top 18 give top 16.
    const int left = cell.x + glyph->bitmap_left;
    const int top = cell.y + cell.baseline - glyph->bitmap_top;
    // The right and bottom limits are the nearer of the cell's edge and the canvas's edge, and the
    // checks below also stop at the cell's left and top or at 0, so nothing lands outside either.
    const int right = std::min(cell.x + cell.width, canvas.width);
    const int bottom = std::min(cell.y + cell.height, canvas.height);
    for (unsigned int row = 0; row < bitmap.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < std::max(cell.y, 0) || y >= bottom) {
            continue;
        }
        const unsigned char* coverage = bitmapRow(bitmap, row);
        for (unsigned int column = 0; column < bitmap.width; ++column) {
            const int x = left + static_cast<int>(column);
            if (x < std::max(cell.x, 0) || x >= right) {
                continue;
            }
            // Four bytes per pixel, row-major; e.g. canvas width 64, x 3, y 2 gives (2*64+3)*4 =
            // 524.
            const std::size_t offset = (static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) +
                                        static_cast<std::size_t>(x)) *
                                       4;
            blendCoverage(&canvas.pixels[offset], coverage[column]);
        }
    }
    return true;
}

} // namespace kovra::tools
