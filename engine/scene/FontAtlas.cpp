// The font atlas: letter definitions and page textures.
#include "engine/scene/FontAtlas.h"

#include "engine/renderer/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Font.h"
#include "engine/scene/FontFreeType.h"

#include <algorithm>

namespace kovra {
namespace {

// Bytes per page pixel: two for AI88, which the constructor picks for outlined fonts, and one
// otherwise. Buffer sizes and row strides in this file are all derived from it.
int pixelBytes(PixelFormat format) {
    return format == PixelFormat::AI88 ? 2 : 1;
}

} // namespace

const char* const FontAtlas::EVENT_PURGE_TEXTURES = "__kv_FontAtlasPurgeTextures";

FontAtlas::FontAtlas(Font& font) : _font(&font) {
    _font->retain();
    // Both tables rehash once they average more than one entry per bucket.
    _atlasTextures.max_load_factor(1.0f);
    _letterDefinitions.max_load_factor(1.0f);
    // Only an outline font sets up pages and pen state here. Any other font returns with a line
    // height of 0 and no page, and its createFontAtlas sets the line height and adds the texture
    // itself.
    _fontFreeType = dynamic_cast<FontFreeType*>(&font);
    if (_fontFreeType == nullptr) {
        return;
    }
    _commonLineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    if (_fontFreeType->isDistanceFieldEnabled()) {
        // The padding is split evenly: half of it lies on each side of a glyph, which is why
        // addOutlineFontLetter works with half of it.
        _letterPadding = 2.0f * FontFreeType::DistanceMapSpread;
    }
    const float outline = _fontFreeType->getOutlineSize();
    if (outline > 0.0f) {
        // The outline size is in pixels already.
        _commonLineHeight += 2.0f * outline;
        // The format must be chosen before addNewPage below, because addNewPage sizes the page
        // buffer from _pageFormat.
        _pageFormat = PixelFormat::AI88;
    }
    addNewPage();
}

FontAtlas::~FontAtlas() {
    // The font was retained in the constructor, so this gives back exactly that one reference.
    _font->release();
    relaseTextures();
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition) {
    _letterDefinitions[letterDefinition.letterCharUTF16] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letterCharUTF16,
                                           FontLetterDefinition& letterDefinition) const {
    const auto it = _letterDefinitions.find(letterCharUTF16);
    if (it == _letterDefinitions.end()) {
        letterDefinition.validDefinition = false;
        return false;
    }
    letterDefinition = it->second;
    return true;
}

// ---- outline fonts: glyphs rendered into pages on demand ----

bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16String) {
    if (_fontFreeType == nullptr) {
        return false;
    }
    // Rows above the pen's row were uploaded by earlier calls, so only rows from here down can
    // change during this call.
    int startRow = static_cast<int>(_currentPageOrigY);
    bool added = false;
    for (const char16_t unit : utf16String) {
        // A unit that repeats within the text is defined by its first occurrence, so later ones
        // find it and are not rendered again.
        if (_letterDefinitions.find(unit) == _letterDefinitions.end()) {
            addOutlineFontLetter(unit, startRow);
            added = true;
        }
    }
    if (added) {
        // Uploads from startRow to the bottom of the current row. For example, with startRow 0,
        // pen y 64, line height 32 and row height 40, rows [0, 104) are uploaded.
        uploadRows(startRow,
                   static_cast<int>(_currentPageOrigY + std::max(_commonLineHeight, _currentRowHeight)));
    }
    return true;
}

void FontAtlas::addOutlineFontLetter(char16_t unit, int& startRow) {
    FontLetterDefinition letter;
    letter.letterCharUTF16 = unit;
    GlyphBitmap glyph;
    const bool found = _fontFreeType->getGlyphBitmap(unit, glyph);
    letter.xAdvance = glyph.xAdvance;
    // The unit still gets a definition even without pixels, so later texts do not ask the font for
    // it again.
    if (!found || glyph.pixels.empty()) {
        letter.validDefinition = found && glyph.xAdvance != 0;
        // Even an empty glyph moves the pen by one pixel.
        _currentPageOrigX += 1.0f;
        _letterDefinitions[unit] = letter;
        return;
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    const float half = _letterPadding / 2.0f;
    const float width = glyph.rect.size.width + _letterPadding;
    const float height = glyph.rect.size.height + _letterPadding;
    letter.offsetX = glyph.rect.origin.x + half;
    letter.offsetY = static_cast<float>(_fontAscender) + glyph.rect.origin.y - half;
    // The distance from the ascender line down to the bottom of the line.
    const int bottom = static_cast<int>(_commonLineHeight - static_cast<float>(_fontAscender));
    // For example, with line height 40 and ascender 30, bottom is 10. With no padding, height 12
    // and origin y -8, clipBottom is 10 - (12 - 8) = 6.
    letter.clipBottom = static_cast<int>(static_cast<float>(bottom) - (half + height + glyph.rect.origin.y));

    // Placement must come before rendering: it may move the pen to a new row or page and reset
    // startRow.
    placeGlyph(width, height, startRow);
    _fontFreeType->renderCharAt(_currentPageData, static_cast<int>(_currentPageOrigX),
                                static_cast<int>(_currentPageOrigY), glyph);
    // The pen is in pixels, but U and V are stored in points. For example, pen x 100 at scale 2
    // gives U = 50.
    letter.U = _currentPageOrigX / scale;
    letter.V = _currentPageOrigY / scale;
    letter.width = width / scale;
    letter.height = height / scale;
    letter.textureID = _currentPage;
    letter.validDefinition = true;
    // One pixel is left between neighbouring glyphs.
    _currentPageOrigX += width + 1.0f;
    _currentRowHeight = std::max(_currentRowHeight, height);
    _letterDefinitions[unit] = letter;
}

void FontAtlas::placeGlyph(float width, float height, int& startRow) {
    const auto side = static_cast<float>(PAGE_SIDE);
    bool pageFull = false;
    if (_currentPageOrigX + width > side) {
        // The next row starts below the tallest glyph of this one, so that no glyph overlaps another.
        _currentPageOrigY += std::max(_commonLineHeight, _currentRowHeight);
        _currentPageOrigX = 0.0f;
        _currentRowHeight = 0.0f;
        // The page counts as full when not even one common line fits below the new row.
        pageFull = _currentPageOrigY + _commonLineHeight >= side;
    }
    if (pageFull || _currentPageOrigY + height > side) {
        // The old page gets its last upload before addNewPage clears the buffer. startRow becomes
        // 0 because nothing of the new page has been uploaded yet.
        uploadRows(startRow, PAGE_SIDE);
        ++_currentPage;
        addNewPage();
        startRow = 0;
    }
}

void FontAtlas::uploadRows(int startRow, int endRow) {
    endRow = std::min(endRow, PAGE_SIDE);
    Texture2D* page = getTexture(_currentPage);
    // Nothing is uploaded when the page has no texture (its creation failed) or the range is
    // empty.
    if (page == nullptr || endRow <= startRow) {
        return;
    }
    // Rows span the full page width, so a range of rows is contiguous in the buffer. For example,
    // with AI88 each row is 1024 bytes, and row 10 starts at byte 10240.
    const std::size_t rowBytes = static_cast<std::size_t>(PAGE_SIDE) * pixelBytes(_pageFormat);
    page->updateWithData(_currentPageData.data() + static_cast<std::size_t>(startRow) * rowBytes, 0, startRow,
                         PAGE_SIDE, endRow - startRow);
}

void FontAtlas::addNewPage() {
    _currentPageData.assign(static_cast<std::size_t>(PAGE_SIDE) * PAGE_SIDE * pixelBytes(_pageFormat), 0);
    _currentPageOrigX = 0.0f;
    _currentPageOrigY = 0.0f;
    _currentRowHeight = 0.0f;
    auto* texture = new Texture2D();
    // If initialisation fails, the slot stays empty: getTexture returns null for it and uploadRows
    // skips it.
    if (texture->initWithData(_currentPageData.data(), static_cast<ssize_t>(_currentPageData.size()),
                              _pageFormat, PAGE_SIDE, PAGE_SIDE, Size(PAGE_SIDE, PAGE_SIDE))) {
        addTexture(texture, _currentPage);
    }
    // addTexture took its own reference, so giving up the creation reference leaves the table as
    // the holder.
    texture->release();
}

void FontAtlas::addTexture(Texture2D* texture, int64_t slot) {
    texture->retain();
    // When the slot is already used, the old page's reference is given back and the new texture
    // takes its place.
    const auto [it, inserted] = _atlasTextures.try_emplace(slot, texture);
    if (!inserted) {
        it->second->release();
        it->second = texture;
    }
}

Texture2D* FontAtlas::getTexture(int64_t slot) const {
    const auto it = _atlasTextures.find(slot);
    return it == _atlasTextures.end() ? nullptr : it->second;
}

void FontAtlas::relaseTextures() {
    TextureMap releasing;
    // The member table is emptied first, so the releases run over a local table that no other call
    // can reach.
    releasing.swap(_atlasTextures);
    for (const auto& page : releasing) {
        page.second->release();
    }
}

} // namespace kovra
