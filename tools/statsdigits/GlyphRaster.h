// Glyph rasterising for build-time image generators: an RGBA canvas and a FreeType face that draws
// characters into cells of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// FreeType's handles, so that users of this header need not see its headers.
struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace kovra::tools {

// Straight-alpha RGBA pixels, rows top down, four bytes each.
struct RgbaCanvas {
    RgbaCanvas(int canvasWidth, int canvasHeight)
        : width(canvasWidth), height(canvasHeight),
          pixels(static_cast<std::size_t>(canvasWidth) * static_cast<std::size_t>(canvasHeight) * 4, 0) {}

    int width;
    int height;
    std::vector<uint8_t> pixels;
};

// A cell of the canvas: glyphs drawn into it are cut at its edges.
struct GlyphCell {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int baseline = 0; // rows from the cell's top to the baseline
};

// One face of a font file at one pixel size. Glyphs are drawn as white with their coverage as alpha,
// over whatever the canvas holds. Not copyable: it owns the FreeType library and face.
class GlyphRaster {
public:
    GlyphRaster() = default;
    ~GlyphRaster();
    GlyphRaster(const GlyphRaster&) = delete;
    GlyphRaster& operator=(const GlyphRaster&) = delete;

    // False, with the reason in error(), when the file can't be opened or sized.
    bool open(const std::string& fontPath, int pixelSize);
    // Draws the character with its pen at the cell's left edge on the baseline. False, with the
    // reason in error(), when the face can't render it.
    bool draw(char32_t character, const GlyphCell& cell, RgbaCanvas& canvas);
    // The pen advance of the character in whole pixels, or -1 when the face can't load it.
    int advance(char32_t character);

    const std::string& error() const { return _error; }

private:
    bool load(char32_t character, bool render);

    FT_LibraryRec_* _library = nullptr;
    FT_FaceRec_* _face = nullptr;
    std::string _error;
};

} // namespace kovra::tools
