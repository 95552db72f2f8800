// The abstract font that builds glyph atlases for labels, and the outline-font configuration that
// asks for one.
#pragma once

#include "engine/core/Ref.h"
#include "engine/platform/FontDefinition.h"

#include <memory>
#include <string>
#include <vector>

namespace kovra {

class FontAtlas;

// Which glyphs an outline font renders up front; bitmap fonts always describe their own.
enum class GlyphCollection : int {
    DYNAMIC = 0, // rendered on demand
    NEHE = 1,
    ASCII = 2,
    CUSTOM = 3,
};

// The outline-font request a label keeps.
struct _ttfConfig {
    std::string fontFilePath;
    int fontSize = 12;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    const char* customGlyphs = nullptr; // not owned
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
};

// A source of glyphs: builds the atlas that labels read and the kerning of a text. Kinds derive from
// it (bitmap fonts, character maps, outline fonts).
class Font : public Ref {
public:
    // U+0021 to U+007E, then U+0020, as UTF-8.
    static const char* _glyphNEHE;
    // U+0022, U+0021, U+0023 to U+007E, U+00A1 to U+00FE, then U+0020, as UTF-8.
    static const char* _glyphASCII;

    // A new atlas (reference count 1, not autoreleased), or null with a log line.
    virtual FontAtlas* createFontAtlas() = 0;
    // One entry per UTF-16 unit of the text; empty for an empty text.
    virtual std::vector<int> getHorizontalKerningForTextUTF16(const std::u16string& text) const = 0;
    // The custom text when one is held, else the fixed set of the collection, else null.
    virtual const char* getCurrentGlyphCollection() const;
    virtual int getFontMaxHeight() const { return 0; }

    // The fixed sets drop any custom text; the other collections keep a copy of the one given.
    void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    GlyphCollection getGlyphCollection() const { return _usedGlyphs; }

protected:
    Font() = default;

private:
    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    std::unique_ptr<char[]> _customGlyphs; // ends in two zero bytes
};

} // namespace kovra
