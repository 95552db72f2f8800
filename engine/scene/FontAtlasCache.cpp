// The process-wide table of font atlases.
#include "engine/scene/FontAtlasCache.h"

#include "engine/core/StringUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontCharMap.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/FontFreeType.h"
#include "engine/scene/Label.h"

namespace kovra {
namespace {

// Longest name made from a character-map image file, as the names of that form always were.
constexpr std::size_t kMaxCharMapNameLength = 249;

// The getters in this file pass only CUSTOM or DYNAMIC. An outline font's configured collection
// therefore never changes its atlas name.
const char* glyphTag(GlyphCollection glyphs) {
    switch (glyphs) {
    case GlyphCollection::DYNAMIC:
        return "_DYNAMIC_";
    case GlyphCollection::NEHE:
        return "_NEHE_";
    case GlyphCollection::ASCII:
        return "_ASCII_";
    case GlyphCollection::CUSTOM:
        return "_CUSTOM_";
    }
    // Only a value outside the four enumerators reaches this, and it gets an empty tag.
    return "";
}

} // namespace

FontAtlasCache::AtlasMap* FontAtlasCache::_atlasMap = nullptr;

FontAtlasCache::AtlasMap& FontAtlasCache::atlasMap() {
    // The table is created on first use, whichever getter or release comes first.
    if (_atlasMap == nullptr) {
        _atlasMap = new AtlasMap();
        _atlasMap->max_load_factor(1.0f);
    }
    return *_atlasMap;
}

std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size,
                                             GlyphCollection theGlyphs, bool useDistanceField) {
    // For example, ("a.ttf", 24, DYNAMIC, true) gives "a.ttf_DYNAMIC_df24".
    std::string name = fontFileName + glyphTag(theGlyphs);
    if (useDistanceField) {
        name += "df";
    }
    return name + std::to_string(size);
}

FontAtlas* FontAtlasCache::findOrCreate(const std::string& atlasName,
                                        const std::function<Font*()>& makeFont) {
    AtlasMap& atlases = atlasMap();
    if (const auto it = atlases.find(atlasName); it != atlases.end()) {
        // The caller becomes one more holder, and must give it back through releaseFontAtlas.
        it->second->retain();
        return it->second;
    }
    // makeFont runs only on a miss, so a cached atlas never builds a font.
    Font* font = makeFont();
    if (font == nullptr) {
        return nullptr;
    }
    FontAtlas* atlas = font->createFontAtlas();
    // A failed atlas is not stored, so the next request with the same name tries again.
    if (atlas != nullptr) {
        atlases.emplace(atlasName, atlas); // its creation reference is the first holder
    }
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    return findOrCreate(generateFontName(fontFileName, 0, GlyphCollection::CUSTOM, false),
                        [&] { return FontFNT::create(fontFileName, imageOffset); });
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const _ttfConfig& config) {
    // An outline turns the distance field off, even if the configuration asks for one.
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize < 1;
    // With a distance field, the size is Label::DistanceFieldFontSize divided by the content scale
    // and truncated. At scale 2 it is half that constant.
    const int fontSize = useDistanceField
                             ? static_cast<int>(static_cast<float>(Label::DistanceFieldFontSize) /
                                                Director::getInstance()->getContentScaleFactor())
                             : config.fontSize;
    // For example, "f.ttf" at size 24 with no distance field and outline 1 gives
    // "f.ttf_DYNAMIC_24_outline_1".
    const std::string atlasName =
        generateFontName(config.fontFilePath, fontSize, GlyphCollection::DYNAMIC, useDistanceField) +
        "_outline_" + std::to_string(config.outlineSize);
    return findOrCreate(atlasName, [&] {
        return FontFreeType::create(config.fontFilePath, fontSize, config.glyphs, config.customGlyphs,
                                    useDistanceField, config.outlineSize);
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    return findOrCreate(generateFontName(plistFile, 0, GlyphCollection::CUSTOM, false),
                        [&] { return FontCharMap::create(plistFile); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                               int startCharMap) {
    if (texture == nullptr) {
        return nullptr;
    }
    // The key is built from the texture's name and the cell parameters, so the same texture cut
    // into different cells gets separate atlases.
    const std::string key =
        StringUtils::format("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    return findOrCreate(generateFontName(key, 0, GlyphCollection::CUSTOM, false),
                        [&] { return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap) {
    std::string key =
        StringUtils::format("name:%s_%d_%d_%d", charMapFile.c_str(), itemWidth, itemHeight, startCharMap);
    // Longer keys are cut to 249 characters before generateFontName appends its tag and size.
    if (key.size() > kMaxCharMapNameLength) {
        key.resize(kMaxCharMapNameLength);
    }
    return findOrCreate(generateFontName(key, 0, GlyphCollection::CUSTOM, false), [&] {
        return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) {
        return false;
    }
    AtlasMap& atlases = atlasMap();
    // The table is keyed by name, so the atlas is found by a linear search for its pointer.
    for (auto it = atlases.begin(); it != atlases.end(); ++it) {
        if (it->second != atlas) {
            continue;
        }
        // The entry is erased before the last release, so the table never points at a destroyed
        // atlas.
        if (atlas->getReferenceCount() == 1) {
            atlases.erase(it);
        }
        // Every other holder only drops one reference, and the atlas stays in the table.
        atlas->release();
        return true;
    }
    return false;
}

std::size_t FontAtlasCache::getAtlasCount() {
    return atlasMap().size();
}

} // namespace kovra
