// FontAtlas: the glyph pages of a font and one letter definition per character, which labels read
// instead of the font itself.
#pragma once

#include "engine/core/Ref.h"

#include "engine/platform/PixelFormat.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kovra {

class Font;
class FontFreeType;
class Texture2D;

// Where one glyph lies in which page and how it is placed and advanced.
struct FontLetterDefinition {
    char16_t letterCharUTF16 = 0;
    float U = 0.0f;       // left in the page, points
    float V = 0.0f;       // top in the page, points
    float width = 0.0f;   // points
    float height = 0.0f;  // points
    float offsetX = 0.0f; // from the pen to the glyph's left, pixels
    float offsetY = 0.0f; // from the line top to the glyph's top, pixels
    int textureID = 0;    // page index
    bool validDefinition = false;
    int xAdvance = 0;   // pixels
    int clipBottom = 0; // from the glyph's bottom to the line's bottom; outline fonts only
};

// Owns its font and its page textures (one reference each). Shared between labels by
// FontAtlasCache, whose holders its reference count counts. An outline font's atlas grows: glyphs
// are rendered into PAGE_SIDE² pages row by row as texts need them, and a full page is uploaded a
// last time before the next begins. Main thread only.
class FontAtlas : public Ref {
public:
    // The name of the event (user data: the atlas) after which labels drop and rebuild their letters.
    static const char* const EVENT_PURGE_TEXTURES;
    // Pixels on each side of an outline font's pages.
    static constexpr int PAGE_SIDE = 512;

    using TextureMap = std::unordered_map<int64_t, Texture2D*>;

    // Retains the font. For an outline font: the line height and ascender from the font (an
    // outline adds twice its size to the line height) and page 0, empty, in A8 (AI88 with an
    // outline).
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    // Replaces an earlier definition of the same letter.
    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    // Copies the definition out and returns true; for an unknown letter clears only the out
    // definition's valid flag and returns false.
    bool getLetterDefinitionForChar(char16_t letterCharUTF16, FontLetterDefinition& letterDefinition) const;
    // Renders the glyphs of the text that are missing and uploads the rows it wrote; true. Only
    // outline fonts grow their pages; every other font answers false and changes nothing. A unit
    // the font lacks gets an invalid definition, one without pixels (a space) a valid empty one
    // while it has an advance; either takes one pixel of the row.
    bool prepareLetterDefinitions(const std::u16string& utf16String);

    // Retains the texture and stores it as the page.
    void addTexture(Texture2D* texture, int64_t slot);
    // Null for a page that does not exist.
    Texture2D* getTexture(int64_t slot) const;
    const TextureMap& getTextures() const { return _atlasTextures; }
    // Releases every page and empties the table.
    void relaseTextures();

    float getCommonLineHeight() const { return _commonLineHeight; }
    void setCommonLineHeight(float newHeight) { _commonLineHeight = newHeight; }
    Font* getFont() const { return _font; }
    std::size_t getLetterDefinitionCount() const { return _letterDefinitions.size(); }

private:
    // Renders the unit into the current page and defines it; startRow is the first row not yet
    // uploaded.
    void addOutlineFontLetter(char16_t unit, int& startRow);
    // Moves the pen to where a glyph of the size fits: the next row when the row is full, a new
    // page (after the old one's last upload) when the page is.
    void placeGlyph(float width, float height, int& startRow);
    // Uploads the current page's rows [startRow, endRow), cut at the page's bottom.
    void uploadRows(int startRow, int endRow);
    // Empties the page buffer, puts the pen at its top left and adds it as the current page.
    void addNewPage();

    TextureMap _atlasTextures; // each retained
    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
    float _commonLineHeight = 0.0f; // pixels
    Font* _font;                    // retained

    // ---- outline fonts only ----
    FontFreeType* _fontFreeType = nullptr; // the font, when it is one
    int _currentPage = 0;
    std::vector<unsigned char> _currentPageData; // PAGE_SIDE² pixels of the page format
    PixelFormat _pageFormat = PixelFormat::A8;
    float _currentPageOrigX = 0.0f; // pen, pixels
    float _currentPageOrigY = 0.0f;
    float _currentRowHeight = 0.0f; // of the tallest glyph in the row, pixels
    float _letterPadding = 0.0f;    // around distance-field glyphs, pixels
    int _fontAscender = 0;
};

} // namespace kovra
