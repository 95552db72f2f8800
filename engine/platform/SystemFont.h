// The system's fonts for system-font text: a face found by name through fontconfig (or a font file
// the file layer finds), opened with FreeType at one pixel size, with the metrics, advances and
// glyph coverage that the text is laid out and drawn with.
#pragma once

#include "engine/platform/GlyphCoverage.h"

#include <memory>
#include <string>

struct FT_FaceRec_;

namespace kovra {

// One face at one size. Main thread only.
class SystemFont {
public:
    // The family that stands in for any name the system does not have (fonts-dejavu-core).
    static const char* const FALLBACK_FAMILY;

    // The file of the face a name gives: a font file that the file layer finds under the name, else
    // the face fontconfig matches to the name's last path component without its extension (a family,
    // optionally with fontconfig's ":style" suffixes). A family the system does not have gives the
    // fallback family's file, with one log line per name; empty when no face file is found at all.
    static std::string findFontFile(const std::string& fontName);

    // The face of findFontFile at the size in pixels; null, with a log line, when the size is not
    // positive or no face opens.
    static std::unique_ptr<SystemFont> create(const std::string& fontName, int pixelSize);
    ~SystemFont();
    SystemFont(const SystemFont&) = delete;
    SystemFont& operator=(const SystemFont&) = delete;

    const std::string& getFontFile() const { return _fontFile; }
    // Pixels from one baseline to the next.
    int getLineHeight() const { return _lineHeight; }
    // Pixels from a line's top to its baseline.
    int getAscender() const { return _ascender; }

    // The pen advance of the code point in 26.6 fixed point; 0 for one the face cannot load.
    long getAdvance(char32_t code) const;
    // The kerning between two neighbouring code points in 26.6 fixed point.
    long getKerning(char32_t left, char32_t right) const;
    // The code point's coverage, placed relative to the pen on the baseline: the glyph itself, or with
    // a stroke width above 0 only the stroke of that width along the glyph's outline. False when the
    // face cannot render it; an empty coverage for a glyph without pixels (a space).
    bool renderGlyph(char32_t code, float strokeWidth, GlyphCoverage& coverage) const;

private:
    SystemFont(FT_FaceRec_* face, std::string fontFile);

    FT_FaceRec_* _face; // owned
    std::string _fontFile;
    int _lineHeight = 0;
    int _ascender = 0;
};

} // namespace kovra
