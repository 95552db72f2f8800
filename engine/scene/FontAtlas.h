// FontAtlas: the glyph pages of a font and one letter definition per character, which labels read
// instead of the font itself.
#pragma once

#include "engine/core/Ref.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kovra {

class Font;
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
// FontAtlasCache, whose holders its reference count counts. Main thread only.
class FontAtlas : public Ref {
public:
    // The name of the event (user data: the atlas) after which labels drop and rebuild their letters.
    static const char* const EVENT_PURGE_TEXTURES;

    using TextureMap = std::unordered_map<int64_t, Texture2D*>;

    // Retains the font.
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    // Replaces an earlier definition of the same letter.
    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    // Copies the definition out and returns true; for an unknown letter clears only the out
    // definition's valid flag and returns false.
    bool getLetterDefinitionForChar(char16_t letterCharUTF16, FontLetterDefinition& letterDefinition) const;
    // Renders the glyphs of the text that are missing. Only outline fonts grow their pages; every
    // other font answers false and changes nothing.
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
    TextureMap _atlasTextures; // each retained
    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
    float _commonLineHeight = 0.0f; // pixels
    Font* _font;                    // retained
};

} // namespace kovra
