// Outline fonts: the shared byte cache, faces, kerning, glyph bitmaps with or without a stroked
// outline, and writing glyphs into atlas pages.
#include "engine/scene/FontFreeType.h"

#include "engine/core/Data.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/math/Saturate.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/FreeTypeLibrary.h"
#include "engine/platform/GlyphCoverage.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"

#include <algorithm>
#include <unordered_map>

namespace kovra {
namespace {

// A font file's bytes and the number of fonts that use them.
struct FontData {
    // The face opened in createFontObject reads its font straight from these bytes, so the entry
    // stays in the cache as long as any font that opened it is alive.
    Data bytes;
    // Raised once by each createFontObject that found or read the file, lowered by each such
    // font's destructor; the entry is erased when it returns to 0.
    unsigned int referenceCount = 0;
};

// Fonts alive: their faces and strokers belong to the library, which must outlive them.
int s_liveFonts = 0;

// Never destroyed, so that a font released during exit still finds it.
std::unordered_map<std::string, FontData>& fontDataCache() {
    // Built once by the lambda on first use and never deleted, so the map outlives every static
    // destructor that might release a font.
    static auto* cache = [] {
        auto* map = new std::unordered_map<std::string, FontData>();
        map->max_load_factor(1.0f);
        return map;
    }();
    return *cache;
}

// Copies `height` rows of `rowBytes` bytes into a page of PAGE_SIDE pixels of `pixelBytes` bytes,
// with the first at pixel (x, y); what falls outside the page is left out.
void copyIntoPage(std::vector<unsigned char>& page, int pixelBytes, int x, int y, const unsigned char* rows,
                  int width, int height) {
    // Clips the glyph against the page on all four sides. For example, x = -3 and width 10 give
    // firstColumn 3 and lastColumn 10, so 7 columns land at page columns 0 to 6.
    const int side = FontAtlas::PAGE_SIDE;
    // A buffer smaller than a full page gets nothing, so the offsets below stay inside the buffer.
    if (page.size() < static_cast<std::size_t>(side) * side * pixelBytes) {
        return;
    }
    const int firstColumn = std::max(0, -x);
    const int lastColumn = std::min(width, side - x);
    // The glyph lies wholly left or right of the page.
    if (firstColumn >= lastColumn) {
        return;
    }
    const auto rowBytes = static_cast<std::size_t>(width) * pixelBytes;
    // Rows are clipped the same way: y = -2 starts copying at glyph row 2 into page row 0, and
    // rows at or past the bottom edge are dropped.
    for (int row = std::max(0, -y); row < std::min(height, side - y); ++row) {
        // x + firstColumn is never negative here, so the target offset is the first visible pixel
        // of this row.
        const std::size_t target = (static_cast<std::size_t>(y + row) * side + x + firstColumn) * pixelBytes;
        const unsigned char* source =
            rows + row * rowBytes + static_cast<std::size_t>(firstColumn) * pixelBytes;
        std::copy_n(source, static_cast<std::size_t>(lastColumn - firstColumn) * pixelBytes,
                    page.begin() + target);
    }
}

// Writes the coverage into one channel of a two-byte-per-pixel buffer at (x, y).
void placeChannel(const GlyphCoverage& coverage, int channel, int x, int y, int bufferWidth,
                  std::vector<unsigned char>& buffer) {
    // Nothing is clipped here; blendWithOutline sizes the buffer to the larger coverage and
    // centres both in it.
    for (int row = 0; row < coverage.height; ++row) {
        for (int column = 0; column < coverage.width; ++column) {
            // Pixels are interleaved pairs, and channel selects the byte: blendWithOutline puts
            // the outline in 0 and the fill in 1.
            const std::size_t pixel = static_cast<std::size_t>(y + row) * bufferWidth + x + column;
            buffer[pixel * 2 + channel] =
                coverage.pixels[static_cast<std::size_t>(row) * coverage.width + column];
        }
    }
}

} // namespace

// One FreeType library shared by every outline font, created lazily by initFreeType and torn down
// only by shutdownFreeType.
FT_LibraryRec_* FontFreeType::_FTlibrary = nullptr;
bool FontFreeType::_FTInitialized = false;

// ---- creation ----

FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline) {
    // The constructor counts the font as live at once, so the release below on failure lets the
    // destructor undo the count, the face and the cache reference taken so far.
    auto* font = new FontFreeType(distanceFieldEnabled, outline);
    // The collection is stored before the face opens; createFontAtlas reads it later to pre-render
    // glyphs.
    font->setCurrentGlyphCollection(glyphs, customGlyphs);
    if (!font->createFontObject(fontName, fontSize)) {
        font->release();
        return nullptr;
    }
    font->autorelease();
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    : _distanceFieldEnabled(distanceFieldEnabled), _outlineSize(static_cast<float>(outline)) {
    ++s_liveFonts;
    // A zero or negative outline means no stroker and no second channel.
    if (_outlineSize <= 0.0f) {
        _outlineSize = 0.0f;
        return;
    }
    // The outline is in points and is scaled to pixels. For example, 2 at scale factor 2 gives 4
    // pixels, which is a stroker radius of 4 × 64 = 256 in 26.6 units.
    _outlineSize *= Director::getInstance()->getContentScaleFactor();
    // When FreeType or the stroker cannot be made, nothing is set here. renderOutline then refuses
    // every glyph while _stroker is null.
    if (initFreeType() && FreeTypeLibrary::get().FT_Stroker_New(_FTlibrary, &_stroker) == 0) {
        FreeTypeLibrary::get().FT_Stroker_Set(_stroker, truncateSaturating<FT_Fixed>(_outlineSize * 64.0f),
                                              FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }
}

bool FontFreeType::initFreeType() {
    // After a failed start, _FTInitialized stays false, so each later call tries to load and
    // initialise again.
    if (!_FTInitialized) {
        const FreeTypeFunctions* freeType = FreeTypeLibrary::load();
        _FTInitialized = freeType != nullptr && freeType->FT_Init_FreeType(&_FTlibrary) == 0;
    }
    return _FTInitialized;
}

void FontFreeType::shutdownFreeType() {
    if (!_FTInitialized) {
        return;
    }
    // Faces and strokers still alive belong to the library, so it is kept rather than freed under
    // them.
    if (s_liveFonts > 0) {
        log("FontFreeType: %d outline fonts are still in use; FreeType stays initialised", s_liveFonts);
        return;
    }
    FreeTypeLibrary::get().FT_Done_FreeType(_FTlibrary);
    _FTlibrary = nullptr;
    _FTInitialized = false;
}

unsigned int FontFreeType::getFontDataReferenceCount(const std::string& fontName) {
    const auto it = fontDataCache().find(fontName);
    // A name that is not cached, or was erased when its last font went, reports 0.
    return it == fontDataCache().end() ? 0 : it->second.referenceCount;
}

bool FontFreeType::createFontObject(const std::string& fontName, int fontSize) {
    _fontName = fontName;
    auto& cache = fontDataCache();
    auto cached = cache.find(fontName);
    if (cached == cache.end()) {
        Data bytes = FileUtils::getInstance()->getDataFromFile(fontName);
        if (bytes.isNull()) {
            log("FontFreeType: cannot read the font file %s", fontName.c_str());
            return false;
        }
        // Failed reads are not cached, so the next request reads the file again.
        cached = cache.emplace(fontName, FontData{std::move(bytes), 0}).first;
    }
    ++cached->second.referenceCount;
    // The reference is taken before the face is opened, and this flag lets the destructor give it
    // back even when a later step fails.
    _holdsFontData = true;

    // The size is in 26.6 fixed point. For example, fontSize 20 at scale 2 gives 20 × 64 × 2 =
    // 2560, which is 40 pixels.
    const auto charSize = truncateSaturating<FT_F26Dot6>(static_cast<float>(fontSize) * 64.0f *
                                                         Director::getInstance()->getContentScaleFactor());
    const Data& bytes = cached->second.bytes;
    FT_Face face = nullptr;
    // charSize is checked as well as fontSize because the scaled and converted value can still be
    // zero or below.
    if (fontSize <= 0 || charSize <= 0 || !initFreeType() ||
        FreeTypeLibrary::get().FT_New_Memory_Face(_FTlibrary, bytes.getBytes(),
                                                  static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0) {
        log("FontFreeType: cannot open %s at size %d", fontName.c_str(), fontSize);
        return false;
    }
    // The face is stored before the checks below, so a failure still frees it in the destructor.
    _fontRef = face;
    if (FreeTypeLibrary::get().FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
        FreeTypeLibrary::get().FT_Set_Char_Size(face, charSize, charSize, 72, 72) != 0) {
        log("FontFreeType: %s has no Unicode map or no size %d", fontName.c_str(), fontSize);
        return false;
    }
    return true;
}

FontFreeType::~FontFreeType() {
    --s_liveFonts;
    // The stroker and the face are freed before the cached bytes they read from can be erased.
    if (_stroker != nullptr) {
        FreeTypeLibrary::get().FT_Stroker_Done(_stroker);
    }
    if (_fontRef != nullptr) {
        FreeTypeLibrary::get().FT_Done_Face(_fontRef);
    }
    if (!_holdsFontData) {
        return;
    }
    auto& cache = fontDataCache();
    const auto cached = cache.find(_fontName);
    if (cached != cache.end() && --cached->second.referenceCount == 0) {
        cache.erase(cached);
    }
}

FontAtlas* FontFreeType::createFontAtlas() {
    auto* atlas = new FontAtlas(*this);
    // A font whose first page has no texture yields no atlas at all.
    if (atlas->getTexture(0) == nullptr) {
        log("FontFreeType: no page texture for %s", _fontName.c_str());
        atlas->release();
        return nullptr;
    }
    std::u16string glyphs;
    // Only fixed collections are pre-rendered. DYNAMIC ones, and text that fails to convert from
    // UTF-8, leave the atlas without prepared letters.
    if (getGlyphCollection() != GlyphCollection::DYNAMIC && getCurrentGlyphCollection() != nullptr &&
        StringUtils::UTF8ToUTF16(getCurrentGlyphCollection(), glyphs)) {
        atlas->prepareLetterDefinitions(glyphs);
    }
    return atlas;
}

// ---- metrics and kerning ----

int FontFreeType::getFontMaxHeight() const {
    // The metrics are in 26.6, and the shift floors them to whole pixels: 1600 becomes 25.
    return static_cast<int>(_fontRef->size->metrics.height >> 6);
}

int FontFreeType::getFontAscender() const {
    return static_cast<int>(_fontRef->size->metrics.ascender >> 6);
}

int FontFreeType::getHorizontalKerningForChars(char16_t first, char16_t second) const {
    const FreeTypeFunctions& ft = FreeTypeLibrary::get();
    const FT_UInt firstIndex = ft.FT_Get_Char_Index(_fontRef, first);
    const FT_UInt secondIndex = ft.FT_Get_Char_Index(_fontRef, second);
    FT_Vector kerning{};
    // Glyph index 0 is the face's missing glyph, so a pair with an unmapped unit has no kerning.
    if (firstIndex == 0 || secondIndex == 0 ||
        ft.FT_Get_Kerning(_fontRef, firstIndex, secondIndex, FT_KERNING_DEFAULT, &kerning) != 0) {
        return 0;
    }
    // The shift floors, so negative kerning rounds away from zero: -96, which is -1.5 pixels,
    // becomes -2.
    return static_cast<int>(kerning.x >> 6);
}

std::vector<int> FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text) const {
    // Entry i holds the kerning between units i - 1 and i, so entry 0 is always 0.
    std::vector<int> kernings(text.size(), 0);
    // Faces without kerning data give all zeros without looking up any pair.
    if (text.size() < 2 || !FT_HAS_KERNING(_fontRef)) {
        return kernings;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        kernings[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    }
    return kernings;
}

// ---- glyphs ----

bool FontFreeType::fitsAtlasPage(int width, int height) const {
    // A distance map adds DistanceMapSpread pixels on every side, so the glyph must fit with that
    // border.
    const int padding = _distanceFieldEnabled ? 2 * DistanceMapSpread : 0;
    if (width + padding <= FontAtlas::PAGE_SIDE && height + padding <= FontAtlas::PAGE_SIDE) {
        return true;
    }
    // The log line is written once per font, however many glyphs are too large.
    if (!_reportedLargeGlyph) {
        _reportedLargeGlyph = true;
        log("FontFreeType: glyphs of %s larger than an atlas page are left blank", _fontName.c_str());
    }
    return false;
}

bool FontFreeType::getGlyphBitmap(char16_t unit, GlyphBitmap& glyph) const {
    const FreeTypeFunctions& ft = FreeTypeLibrary::get();
    // Resetting first means every failing return leaves an empty glyph with no advance.
    glyph = GlyphBitmap();
    const FT_UInt glyphIndex = ft.FT_Get_Char_Index(_fontRef, unit);
    // Unhinted outlines are loaded for distance fields.
    const FT_Int32 flags = FT_LOAD_NO_AUTOHINT | (_distanceFieldEnabled ? FT_LOAD_NO_HINTING : 0);
    if (glyphIndex == 0 || ft.FT_Load_Glyph(_fontRef, glyphIndex, flags) != 0) {
        return false;
    }
    const FT_GlyphSlot slot = _fontRef->glyph;
    glyph.xAdvance = static_cast<int>(slot->metrics.horiAdvance >> 6);
    // The size is known before rendering: a glyph far too large is never rasterised.
    const int outlineGrowth = 2 * static_cast<int>(_outlineSize) + 2;
    const bool fits = fitsAtlasPage(static_cast<int>(slot->metrics.width >> 6) + outlineGrowth,
                                    static_cast<int>(slot->metrics.height >> 6) + outlineGrowth);
    GlyphCoverage fill;
    // A glyph that does not fit is never rendered. fill stays empty, and the glyph returns true as
    // a blank that still advances.
    if (fits &&
        (ft.FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || !copyGlyphCoverage(slot->bitmap, fill))) {
        glyph.xAdvance = 0;
        return false;
    }
    // These bearings are taken even when rendering was skipped.
    fill.left = slot->bitmap_left;
    fill.top = slot->bitmap_top;
    if (_outlineSize > 0.0f) {
        // The advance widens by the stroke on both sides: advance 10 with outline 2 becomes 14.
        glyph.xAdvance = static_cast<int>(static_cast<float>(glyph.xAdvance) + 2.0f * _outlineSize);
        GlyphCoverage outline;
        // A stroke failure on a visible glyph drops the whole glyph, advance included, rather than
        // drawing it without an outline.
        if (!fill.empty() && !renderOutline(glyphIndex, outline)) {
            glyph = GlyphBitmap();
            return false;
        }
        if (!fill.empty() &&
            fitsAtlasPage(std::max(fill.width, outline.width), std::max(fill.height, outline.height))) {
            blendWithOutline(fill, outline, glyph);
        }
        return true;
    }
    if (!fill.empty() && fitsAtlasPage(fill.width, fill.height)) {
        // The rect is relative to the pen on the baseline, and top counts upward, so it is
        // negated.
        glyph.rect = Rect(static_cast<float>(fill.left), static_cast<float>(-fill.top),
                          static_cast<float>(fill.width), static_cast<float>(fill.height));
        glyph.width = fill.width;
        glyph.height = fill.height;
        glyph.pixels = std::move(fill.pixels);
    }
    return true;
}

bool FontFreeType::renderOutline(unsigned int glyphIndex, GlyphCoverage& outline) const {
    const FreeTypeFunctions& ft = FreeTypeLibrary::get();
    // FT_LOAD_NO_BITMAP forces a vector outline for the stroker instead of an embedded bitmap.
    // Reloading replaces the slot, but the fill was already copied out.
    if (_stroker == nullptr || ft.FT_Load_Glyph(_fontRef, glyphIndex, FT_LOAD_NO_BITMAP) != 0 ||
        _fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_Glyph stroked = nullptr;
    if (ft.FT_Get_Glyph(_fontRef->glyph, &stroked) != 0) {
        return false;
    }
    bool rendered =
        ft.FT_Glyph_StrokeBorder(&stroked, _stroker, 0, 1) == 0 && stroked->format == FT_GLYPH_FORMAT_OUTLINE;
    if (rendered) {
        FT_Outline* path = &reinterpret_cast<FT_OutlineGlyph>(stroked)->outline;
        FT_BBox box{};
        // A grid-fitted box has coordinates that are multiples of 64, so the shifts below are
        // exact pixel counts.
        ft.FT_Glyph_Get_CBox(stroked, FT_GLYPH_BBOX_GRIDFIT, &box);
        outline.width = static_cast<int>((box.xMax - box.xMin) >> 6);
        outline.height = static_cast<int>((box.yMax - box.yMin) >> 6);
        outline.left = static_cast<int>(box.xMin >> 6);
        outline.top = static_cast<int>(box.yMax >> 6);
        rendered = fitsAtlasPage(outline.width, outline.height);
        if (rendered && !outline.empty()) {
            outline.pixels.assign(static_cast<std::size_t>(outline.width) * outline.height, 0);
            FT_Bitmap target{};
            target.rows = static_cast<unsigned int>(outline.height);
            target.width = static_cast<unsigned int>(outline.width);
            target.pitch = outline.width;
            target.buffer = outline.pixels.data();
            target.num_grays = 256;
            target.pixel_mode = FT_PIXEL_MODE_GRAY;
            // Moving the box corner to the origin puts the stroke inside the bitmap, which starts
            // at (0, 0).
            ft.FT_Outline_Translate(path, -box.xMin, -box.yMin);
            FT_Raster_Params params{};
            params.target = &target;
            params.flags = FT_RASTER_FLAG_AA;
            rendered = ft.FT_Outline_Render(_FTlibrary, path, &params) == 0;
        }
    }
    // Reached on every path after FT_Get_Glyph succeeded, so the stroked glyph is always freed.
    ft.FT_Done_Glyph(stroked);
    return rendered;
}

void FontFreeType::blendWithOutline(const GlyphCoverage& fill, const GlyphCoverage& outline,
                                    GlyphBitmap& glyph) const {
    const int width = std::max(fill.width, outline.width);
    const int height = std::max(fill.height, outline.height);
    glyph.pixels.assign(static_cast<std::size_t>(width) * height * 2, 0);
    // Both coverages are centred in the larger size: a 10×12 fill inside a 14×16 outline starts at
    // (2, 2).
    placeChannel(outline, 0, (width - outline.width) / 2, (height - outline.height) / 2, width, glyph.pixels);
    placeChannel(fill, 1, (width - fill.width) / 2, (height - fill.height) / 2, width, glyph.pixels);
    // The outline's bearing places the combined bitmap, since the outline is the larger shape.
    glyph.rect = Rect(static_cast<float>(outline.left), static_cast<float>(-outline.top),
                      static_cast<float>(width), static_cast<float>(height));
    glyph.width = width;
    glyph.height = height;
}

void FontFreeType::renderCharAt(std::vector<unsigned char>& page, int x, int y,
                                const GlyphBitmap& glyph) const {
    // Blank glyphs, whether too large or without ink, write nothing to the page.
    if (glyph.pixels.empty()) {
        return;
    }
    // The distance map is one byte per pixel and is larger than the glyph by the spread on each
    // side.
    if (_distanceFieldEnabled) {
        const std::vector<unsigned char> map =
            makeDistanceMap(glyph.pixels.data(), glyph.width, glyph.height);
        copyIntoPage(page, 1, x, y, map.data(), glyph.width + 2 * DistanceMapSpread,
                     glyph.height + 2 * DistanceMapSpread);
        return;
    }
    // Outlined glyphs carry two bytes per pixel (outline, fill); the others carry one.
    copyIntoPage(page, _outlineSize > 0.0f ? 2 : 1, x, y, glyph.pixels.data(), glyph.width, glyph.height);
}

} // namespace kovra
