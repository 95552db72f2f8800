// The abstract font: its glyph collections.
#include "engine/scene/Font.h"

#include <cstring>

namespace kovra {

// A fixed collection shared by every font, returned by getCurrentGlyphCollection for
// GlyphCollection::NEHE.
const char* Font::_glyphNEHE = "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                               "abcdefghijklmnopqrstuvwxyz{|}~ ";

// Returned for GlyphCollection::ASCII; the escaped characters end up in the string as multi-byte
// UTF-8.
const char* Font::_glyphASCII = "\"!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                "abcdefghijklmnopqrstuvwxyz{|}~"
                                "\u00A1\u00A2\u00A3\u00A4\u00A5\u00A6\u00A7\u00A8\u00A9\u00AA\u00AB\u00AC"
                                "\u00AD\u00AE\u00AF\u00B0\u00B1\u00B2\u00B3\u00B4\u00B5\u00B6\u00B7\u00B8"
                                "\u00B9\u00BA\u00BB\u00BC\u00BD\u00BE\u00BF\u00C0\u00C1\u00C2\u00C3\u00C4"
                                "\u00C5\u00C6\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF\u00D0"
                                "\u00D1\u00D2\u00D3\u00D4\u00D5\u00D6\u00D7\u00D8\u00D9\u00DA\u00DB\u00DC"
                                "\u00DD\u00DE\u00DF\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u00E6\u00E7\u00E8"
                                "\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF\u00F0\u00F1\u00F2\u00F3\u00F4"
                                "\u00F5\u00F6\u00F7\u00F8\u00F9\u00FA\u00FB\u00FC\u00FD\u00FE ";

// Custom text, when present, wins over the collection value; a collection that is neither NEHE nor
// ASCII and has no custom text yields null.
const char* Font::getCurrentGlyphCollection() const {
    if (_customGlyphs) {
        return _customGlyphs.get();
    }
    switch (_usedGlyphs) {
    case GlyphCollection::NEHE:
        return _glyphNEHE;
    case GlyphCollection::ASCII:
        return _glyphASCII;
    default:
        return nullptr;
    }
}

void Font::setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs) {
    // Cleared first, so switching to a fixed collection leaves no stale custom text behind.
    _customGlyphs.reset();
    const bool fixedSet = glyphs == GlyphCollection::NEHE || glyphs == GlyphCollection::ASCII;
    // Custom text is copied only for a non-fixed collection; a null pointer leaves none.
    if (!fixedSet && customGlyphs != nullptr) {
        const std::size_t length = std::strlen(customGlyphs);
        // Two zero bytes, so that a reader of UTF-16 pairs also finds the end.
        _customGlyphs = std::make_unique<char[]>(length + 2);
        // The terminator is not copied; make_unique zero-fills the buffer, so "abc" fills 3 of 5
        // bytes and the last two stay zero.
        std::memcpy(_customGlyphs.get(), customGlyphs, length);
    }
    _usedGlyphs = glyphs;
}

} // namespace kovra
