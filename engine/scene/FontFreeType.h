// FontFreeType: outline (TrueType) fonts rasterised with FreeType glyph by glyph as labels need
// them, plain, with a stroked outline around each glyph, or as signed distance fields.
#pragma once

#include "engine/math/Rect.h"
#include "engine/scene/DistanceMap.h"
#include "engine/scene/Font.h"

#include <cstddef>
#include <string>
#include <vector>

struct FT_FaceRec_;
struct FT_LibraryRec_;
struct FT_StrokerRec_;

namespace kovra {

struct GlyphCoverage;

// One glyph as the atlas takes it.
struct GlyphBitmap {
    // width × height pixels, rows from the top: one coverage byte each, or with an outline two
    // (outline coverage, glyph coverage). Empty for a glyph without pixels.
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    Rect rect;        // the pixels' left and the negated top, from the pen on the baseline; their size
    int xAdvance = 0; // pixels
};

// The file's bytes are read once and shared by every face made from it, whatever its size. Main
// thread only.
class FontFreeType : public Font {
public:
    // Pixels of spread on each side of a distance-field glyph.
    static constexpr int DistanceMapSpread = kDistanceMapSpread;

    // The font at the size in points (× the content scale factor in pixels), autoreleased; null,
    // with a log line, when the file cannot be read, the size is not positive or FreeType refuses
    // the face. An outline (points) above 0 gives two-channel glyphs with a stroked outline.
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);
    // Releases FreeType; the next font initialises it again. While any outline font is alive it
    // stays, with a log line.
    static void shutdownFreeType();
    // How many fonts share the bytes of the file; 0 when none holds them.
    static unsigned int getFontDataReferenceCount(const std::string& fontName);

    ~FontFreeType() override;

    // A dynamic atlas with its first empty page, already holding the glyphs of a fixed collection;
    // null, with a log line, when the page texture cannot be made.
    FontAtlas* createFontAtlas() override;
    // Entry i is the kerning between units i - 1 and i (0 for the first).
    std::vector<int> getHorizontalKerningForTextUTF16(const std::u16string& text) const override;
    // Pixels from one baseline to the next.
    int getFontMaxHeight() const override;
    // Pixels from a line's top to its baseline.
    int getFontAscender() const;
    // 0 when either unit has no glyph.
    int getHorizontalKerningForChars(char16_t first, char16_t second) const;

    // False, with a zero rectangle and advance, for a unit the face lacks or that FreeType cannot
    // load. A glyph that would not fit an atlas page is left without pixels, logged once per font.
    bool getGlyphBitmap(char16_t unit, GlyphBitmap& glyph) const;
    // Writes the glyph into a page of FontAtlas::PAGE_SIDE² pixels (the size of the glyph's pixels)
    // at (x, y); a distance-field font writes the glyph's distance map, 2 × the spread wider and
    // higher. Nothing is written outside the page.
    void renderCharAt(std::vector<unsigned char>& page, int x, int y, const GlyphBitmap& glyph) const;

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    // Pixels; 0 without an outline.
    float getOutlineSize() const { return _outlineSize; }
    const std::string& getFontName() const { return _fontName; }

private:
    FontFreeType(bool distanceFieldEnabled, int outline);

    static bool initFreeType();
    // Takes a share of the file's bytes and opens the face at the size; false, logged, on failure.
    bool createFontObject(const std::string& fontName, int fontSize);
    // The glyph's stroked outline as coverage placed like a glyph bitmap (from its control box).
    bool renderOutline(unsigned int glyphIndex, GlyphCoverage& outline) const;
    // The glyph and its outline, each centred in a buffer as large as the larger of the two.
    void blendWithOutline(const GlyphCoverage& fill, const GlyphCoverage& outline, GlyphBitmap& glyph) const;
    bool fitsAtlasPage(int width, int height) const;

    static FT_LibraryRec_* _FTlibrary;
    static bool _FTInitialized;

    FT_FaceRec_* _fontRef = nullptr;    // null until loaded
    FT_StrokerRec_* _stroker = nullptr; // with an outline only
    std::string _fontName;
    bool _holdsFontData = false; // took a share of the byte cache
    bool _distanceFieldEnabled;
    float _outlineSize; // pixels
    mutable bool _reportedLargeGlyph = false;
};

} // namespace kovra
