// The font atlas: letter definitions and page textures.
#include "engine/scene/FontAtlas.h"

#include "engine/renderer/Texture2D.h"
#include "engine/scene/Font.h"

namespace kovra {

const char* const FontAtlas::EVENT_PURGE_TEXTURES = "__kv_FontAtlasPurgeTextures";

FontAtlas::FontAtlas(Font& font) : _font(&font) {
    _font->retain();
    _atlasTextures.max_load_factor(1.0f);
    _letterDefinitions.max_load_factor(1.0f);
}

FontAtlas::~FontAtlas() {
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

bool FontAtlas::prepareLetterDefinitions(const std::u16string&) {
    return false;
}

void FontAtlas::addTexture(Texture2D* texture, int64_t slot) {
    texture->retain();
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
    releasing.swap(_atlasTextures);
    for (const auto& page : releasing) {
        page.second->release();
    }
}

} // namespace kovra
