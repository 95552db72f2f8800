// The bitmap-font generator: renders the glyphs of a TrueType face with FreeType (or takes glyphs
// drawn elsewhere), lays them out in rows on one page, and writes the page as a PNG beside an
// AngelCode-style ".fnt" text description.
#pragma once

#include "engine/math/Color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra::fontgen {

// What to render. The output depends on nothing else, so the same options always give the same bytes.
struct BitmapFontOptions {
    std::string facePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    int pixelSize = 32;
    // Code points, in the order written; empty means printable ASCII, U+0020 to U+007E. Code points
    // the face lacks are left out.
    std::u32string characters;
    // The page's file name, as the description names it: beside the description.
    std::string pageFileName = "font.png";
    // The glyphs' colour; the alpha is the glyph coverage, not premultiplied.
    Color3B color = Color3B::WHITE;
    // Empty pixels between glyphs and along the page's edges.
    int spacing = 2;
    int pageWidth = 256;
};

// One glyph as written, in pixels.
struct BitmapFontGlyph {
    uint32_t id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int xOffset = 0; // from the pen to the glyph's left
    int yOffset = 0; // from the line top to the glyph's top
    int xAdvance = 0;
};

struct BitmapFont {
    std::string description;        // the ".fnt" text
    std::vector<unsigned char> png; // the page
    std::string pageFileName;
    int pageWidth = 0;
    int pageHeight = 0; // a power of two
    int lineHeight = 0;
    int base = 0; // from the line top to the baseline
    std::vector<BitmapFontGlyph> glyphs;
};

// A glyph drawn elsewhere, before it is placed on a page: its metrics (the layout sets x and y) and
// its straight RGBA pixels, width × height × 4 bytes, rows top down.
struct BitmapFontCell {
    BitmapFontGlyph glyph;
    std::vector<unsigned char> rgba;
};

// What the description states about cells drawn elsewhere, and how they are laid out.
struct BitmapFontPageOptions {
    std::string faceName;
    int pixelSize = 0;
    bool bold = false;
    int lineHeight = 0;
    int base = 0;
    std::string pageFileName = "font.png";
    int spacing = 2;
    // 0: the narrowest power of two that holds every cell on a page no taller than wide.
    int pageWidth = 0;
};

// Null, with a log line naming the face, when the face cannot be read or a glyph does not fit the page.
std::optional<BitmapFont> generateBitmapFont(const BitmapFontOptions& options);

// Lays the cells out in rows in their order, paints the page and describes it. Cells of the same
// sizes in the same order always land in the same places. Null, with a log line naming the page,
// when a cell does not fit.
std::optional<BitmapFont> assembleBitmapFont(std::vector<BitmapFontCell> cells,
                                             const BitmapFontPageOptions& options);

// Writes the description as folder/fntFileName and the page beside it, making the folder when needed;
// false, with a log line, when either cannot be written.
bool writeBitmapFont(const BitmapFont& font, const std::string& folder, const std::string& fntFileName);

} // namespace kovra::fontgen
