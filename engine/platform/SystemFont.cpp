// The system's fonts: name lookup through fontconfig and the file layer, faces through FreeType.
#include "engine/platform/SystemFont.h"

#include "engine/core/Log.h"
#include "engine/math/Saturate.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/FontconfigLibrary.h"
#include "engine/platform/FreeTypeLibrary.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <string_view>
#include <unordered_map>

namespace kovra {
namespace {

// Where fonts-dejavu-core puts the fallback face, for a system whose fontconfig does not answer.
constexpr const char* kFallbackFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Names fontconfig resolves to a family of its choice; they are no request for a particular face.
constexpr std::array<std::string_view, 6> kGenericFamilies = {"sans-serif", "serif", "monospace",
                                                              "sans",       "mono",  "system-ui"};

// The process-wide FreeType handle, created on the first call by a function-local static so
// FT_Init_FreeType runs once and FT_Done_FreeType runs at exit. It is null when the FreeType
// functions do not load or init fails, so create and renderGlyph's stroker must check it.
FT_Library freeTypeLibrary() {
    struct Library {
        FT_Library handle = nullptr;
        Library() {
            const FreeTypeFunctions* freeType = FreeTypeLibrary::load();
            // Reset on any failure so that null is the single failure signal the destructor and
            // callers test.
            if (freeType == nullptr || freeType->FT_Init_FreeType(&handle) != 0) {
                handle = nullptr;
            }
        }
        ~Library() {
            if (handle != nullptr) {
                // Only reached with a live handle, which needs load to have succeeded in the
                // constructor.
                FreeTypeLibrary::get().FT_Done_FreeType(handle);
            }
        }
    };
    static Library library;
    return library.handle;
}

// Loaded and started once for the process; null when it can't be.
const FontconfigFunctions* fontconfig() {
    // The immediately invoked lambda runs the load and FcInit once under static-initialisation
    // rules. A failed FcInit caches null for every later call rather than retrying.
    static const FontconfigFunctions* const ready = [] {
        const FontconfigFunctions* fc = FontconfigLibrary::load();
        return fc != nullptr && fc->FcInit() == FcTrue ? fc : nullptr;
    }();
    return ready;
}

// Ceil-divides a 26.6 value by 64, because adding 63 before the shift rounds any fraction up: 641
// gives (641 + 63) >> 6 = 11, while 640 gives exactly 10.
int ceilPixels(FT_Pos value26_6) {
    return static_cast<int>((value26_6 + 63) >> 6);
}

// A case-insensitive test of the text after the last dot against ttf, otf and ttc.
// "Fonts/Arial.TTF" passes; a name with no dot or with an empty extension does not.
bool isFontFileName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string extension = name.substr(dot + 1);
    // Takes unsigned char because std::tolower is undefined for negative char values other than
    // EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "ttf" || extension == "otf" || extension == "ttc";
}

// The last path component without its extension.
std::string familyOf(const std::string& fontName) {
    // "fonts/DejaVu Serif.ttf" gives "DejaVu Serif" and "Arial" stays "Arial". A dot at position 0
    // is kept, so a name like ".hidden" is never emptied.
    const std::size_t slash = fontName.rfind('/');
    std::string family = slash == std::string::npos ? fontName : fontName.substr(slash + 1);
    const std::size_t dot = family.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        family.resize(dot);
    }
    return family;
}

bool isGenericFamily(const FontconfigFunctions& fc, const std::string& family) {
    for (std::string_view generic : kGenericFamilies) {
        // std::string(generic) makes a NUL-terminated copy for the C-string comparison, which a
        // string_view does not promise.
        if (fc.FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(family.c_str()),
                                  reinterpret_cast<const FcChar8*>(std::string(generic).c_str())) == 0) {
            return true;
        }
    }
    return false;
}

// True when one of the match's names in the object (family, full name, PostScript name) is the one
// asked for.
bool matchHasName(const FontconfigFunctions& fc, FcPattern* match, const char* object,
                  const FcChar8* requested) {
    FcChar8* name = nullptr;
    // Walks indices 0, 1, … until FcPatternGetString stops matching, because a font can carry
    // several values for one name object.
    for (int index = 0; fc.FcPatternGetString(match, object, index, &name) == FcResultMatch; ++index) {
        if (fc.FcStrCmpIgnoreCase(name, requested) == 0) {
            return true;
        }
    }
    return false;
}

// The file fontconfig matches to a pattern such as "DejaVu Serif:bold"; `known` tells whether the
// match is the family asked for or a substitute.
std::string matchFontFile(const std::string& patternText, bool& known) {
    // Cleared first so that every early return reports the match as unknown.
    known = false;
    const FontconfigFunctions* ready = fontconfig();
    if (ready == nullptr) {
        return "";
    }
    const FontconfigFunctions& fc = *ready;
    FcPattern* pattern = fc.FcNameParse(reinterpret_cast<const FcChar8*>(patternText.c_str()));
    if (pattern == nullptr) {
        return "";
    }
    FcChar8* requestedName = nullptr;
    // The family is read before the substitutions below, which can add more families to the
    // pattern.
    const bool namesFamily = fc.FcPatternGetString(pattern, FC_FAMILY, 0, &requestedName) == FcResultMatch;
    // Copied now because requestedName points into pattern, which is destroyed before the names
    // are compared.
    const std::string requested = namesFamily ? reinterpret_cast<const char*>(requestedName) : "";
    // Config and then default substitution run before FcFontMatch, so rules and defaults are
    // filled in before matching.
    fc.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    fc.FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = fc.FcFontMatch(nullptr, pattern, &result);
    fc.FcPatternDestroy(pattern);
    if (match == nullptr) {
        return "";
    }
    std::string file;
    FcChar8* path = nullptr;
    // The path points into match, so it is copied before match is destroyed.
    if (fc.FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        file = reinterpret_cast<const char*>(path);
    }
    const auto* wanted = reinterpret_cast<const FcChar8*>(requested.c_str());
    // Asking for "Foo" on a system without it still returns some face; none of that face's names
    // equal "Foo", so known stays false and the caller falls back. An empty family (a pattern like
    // ":bold") or a generic alias always counts as known.
    known = requested.empty() || isGenericFamily(fc, requested) ||
            matchHasName(fc, match, FC_FAMILY, wanted) || matchHasName(fc, match, FC_FULLNAME, wanted) ||
            matchHasName(fc, match, FC_POSTSCRIPT_NAME, wanted);
    fc.FcPatternDestroy(match);
    return file;
}

// Uses the fallback family through fontconfig only when it really resolves to that family.
// Otherwise it uses the fixed path if that file exists, else returns empty.
std::string fallbackFontFile() {
    bool known = false;
    std::string file = matchFontFile(SystemFont::FALLBACK_FAMILY, known);
    if (known && !file.empty()) {
        return file;
    }
    return FileUtils::getInstance()->isFileExist(kFallbackFontFile) ? kFallbackFontFile : "";
}

// Tries three sources in order: a font-file name that the file layer resolves to an existing
// absolute path, then the name's family through fontconfig, then the fallback with a log line.
std::string lookUpFontFile(const std::string& fontName) {
    FileUtils* files = FileUtils::getInstance();
    if (isFontFileName(fontName)) {
        const std::string path = files->fullPathForFilename(fontName);
        // Both checks must hold; a relative result or a missing file falls through to fontconfig.
        if (files->isAbsolutePath(path) && files->isFileExist(path)) {
            return path;
        }
    }
    bool known = false;
    // A "x/Foo.ttf" that the file layer could not find is still tried as the family "Foo".
    std::string file = matchFontFile(familyOf(fontName), known);
    if (known && !file.empty()) {
        return file;
    }
    file = fallbackFontFile();
    log("SystemFont: no font named \"%s\"; using %s", fontName.c_str(),
        file.empty() ? "nothing (no fallback face either)" : SystemFont::FALLBACK_FAMILY);
    return file;
}

} // namespace

const char* const SystemFont::FALLBACK_FAMILY = "DejaVu Sans";

std::string SystemFont::findFontFile(const std::string& fontName) {
    // Each name is looked up, and an unknown one reported, once.
    static std::unordered_map<std::string, std::string> files;
    const auto found = files.find(fontName);
    if (found != files.end()) {
        return found->second;
    }
    return files.emplace(fontName, lookUpFontFile(fontName)).first->second;
}

std::unique_ptr<SystemFont> SystemFont::create(const std::string& fontName, int pixelSize) {
    // The upper bound keeps pixelSize * 64 within int. With a 32-bit int that bound is INT_MAX /
    // 64 = 33554431.
    if (pixelSize <= 0 || pixelSize > INT_MAX / 64) {
        log("SystemFont: cannot use the font size %d", pixelSize);
        return nullptr;
    }
    const std::string file = findFontFile(fontName);
    FT_Library library = freeTypeLibrary();
    FT_Face face = nullptr;
    // FT_New_Face runs only when both a file and a library exist. Face index 0 is the first face
    // of a .ttc collection.
    if (file.empty() || library == nullptr ||
        FreeTypeLibrary::get().FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        log("SystemFont: cannot open a face for \"%s\"", fontName.c_str());
        return nullptr;
    }
    const FreeTypeFunctions& ft = FreeTypeLibrary::get();
    // The Unicode charmap lets char32_t code points map straight to glyph indices. The result is
    // not checked, so a face without one keeps its current charmap.
    ft.FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    // At 72 dpi on both axes one point is one pixel, so the nominal size is exactly pixelSize
    // pixels. A width of 0 means the same as the height.
    if (ft.FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixelSize) * 64, 72, 72) != 0) {
        log("SystemFont: %s has no size %d", file.c_str(), pixelSize);
        // The face is freed here because no SystemFont owns it yet.
        ft.FT_Done_Face(face);
        return nullptr;
    }
    return std::unique_ptr<SystemFont>(new SystemFont(face, file));
}

SystemFont::SystemFont(FT_FaceRec_* face, std::string fontFile)
    : _face(face), _fontFile(std::move(fontFile)) {
    const FT_Size_Metrics& metrics = face->size->metrics;
    // The metrics are 26.6 values for the size just set. For example, ascender 742 gives 12,
    // height 960 gives 15, and descender -250 gives 4, so the line height is max(15, 12 + 4) = 16.
    _ascender = ceilPixels(metrics.ascender);
    // Never less than ascender plus descender, so that the last line's descenders fit.
    _lineHeight = std::max(ceilPixels(metrics.height), _ascender + ceilPixels(-metrics.descender));
}

SystemFont::~SystemFont() {
    // The face was created from the static library handle, which outlives every SystemFont
    // destroyed before exit.
    FreeTypeLibrary::get().FT_Done_Face(_face);
}

long SystemFont::getAdvance(char32_t code) const {
    const FreeTypeFunctions& ft = FreeTypeLibrary::get();
    // Loads with the light hinting target, as renderGlyph does, so advances match the drawn
    // glyphs. A code missing from the charmap gets glyph index 0, whose advance is returned.
    if (ft.FT_Load_Glyph(_face, ft.FT_Get_Char_Index(_face, code), FT_LOAD_TARGET_LIGHT) != 0) {
        return 0;
    }
    return _face->glyph->advance.x;
}

long SystemFont::getKerning(char32_t left, char32_t right) const {
    // Faces without the kerning flag return 0 without asking FreeType.
    if (!FT_HAS_KERNING(_face)) {
        return 0;
    }
    const FreeTypeFunctions& ft = FreeTypeLibrary::get();
    FT_Vector kerning{};
    // FT_KERNING_DEFAULT gives scaled, grid-fitted 26.6 values.
    if (ft.FT_Get_Kerning(_face, ft.FT_Get_Char_Index(_face, left), ft.FT_Get_Char_Index(_face, right),
                          FT_KERNING_DEFAULT, &kerning) != 0) {
        return 0;
    }
    return kerning.x;
}

bool SystemFont::renderGlyph(char32_t code, float strokeWidth, GlyphCoverage& coverage) const {
    const FreeTypeFunctions& ft = FreeTypeLibrary::get();
    // Reset first so that a false return leaves an empty coverage.
    coverage = GlyphCoverage();
    FT_Glyph glyph = nullptr;
    if (ft.FT_Load_Glyph(_face, ft.FT_Get_Char_Index(_face, code), FT_LOAD_TARGET_LIGHT) != 0 ||
        ft.FT_Get_Glyph(_face->glyph, &glyph) != 0) {
        return false;
    }
    bool rendered = true;
    if (strokeWidth > 0.0f) {
        FT_Stroker stroker = nullptr;
        // Only outlines can be stroked, so a non-outline glyph with a positive stroke width fails
        // rather than drawing unstroked.
        rendered =
            glyph->format == FT_GLYPH_FORMAT_OUTLINE && ft.FT_Stroker_New(freeTypeLibrary(), &stroker) == 0;
        // strokeWidth * 32 is half the width in 26.6 units: a 3-pixel stroke gives a radius of 96,
        // which is 1.5 px. The value saturates rather than overflowing FT_Fixed.
        if (rendered) {
            // Centred on the outline, like a stroked path: half the width on each side.
            ft.FT_Stroker_Set(stroker, truncateSaturating<FT_Fixed>(strokeWidth * 32.0f),
                              FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            // The destroy flag 1 frees the source glyph and puts the stroked one in its place, so
            // glyph stays the only owned pointer.
            rendered = ft.FT_Glyph_Stroke(&glyph, stroker, 1) == 0;
            ft.FT_Stroker_Done(stroker);
        }
    }
    // Normal render mode gives 8-bit antialiased coverage. The destroy flag again replaces glyph
    // with the bitmap glyph.
    if (rendered && ft.FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
        const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
        rendered = copyGlyphCoverage(bitmapGlyph->bitmap, coverage);
        // left and top are the bitmap's offsets from the pen on the baseline, with top counted
        // upward.
        coverage.left = bitmapGlyph->left;
        coverage.top = bitmapGlyph->top;
    } else {
        rendered = false;
    }
    ft.FT_Done_Glyph(glyph);
    return rendered;
}

} // namespace kovra
