// FontAtlasCache: the process-wide table of font atlases, shared by name between the labels that use
// the same font.
#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Font.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

namespace kovra {

class FontAtlas;
class Texture2D;

// Holds no reference of its own: each getter hands out one holder (a reference on the atlas), and an
// atlas leaves the table when its last holder gives it back through releaseFontAtlas. Main thread
// only.
class FontAtlasCache {
public:
    FontAtlasCache() = delete;

    // The file name, the collection's tag, "df" for a distance field, then the size.
    static std::string generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                        bool useDistanceField);

    // Each getter returns an atlas with one more holder, or null (nothing is cached then).
    // The image offset is not part of the name: a second offset for the same file shares the first
    // atlas.
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    // Named by file, size, distance field and outline size. A distance field (only without an
    // outline) is rendered at Label::DistanceFieldFontSize pixels whatever the configured size.
    static FontAtlas* getFontAtlasTTF(const _ttfConfig& config);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                          int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);

    // Gives one holder back; the last one destroys the atlas. False for null or an atlas not in the table.
    static bool releaseFontAtlas(FontAtlas* atlas);

    // The number of atlases held by the table.
    static std::size_t getAtlasCount();

private:
    using AtlasMap = std::unordered_map<std::string, FontAtlas*>;

    static AtlasMap& atlasMap();
    // The atlas under the name with one more holder, or a new one from the font that makeFont returns.
    static FontAtlas* findOrCreate(const std::string& atlasName, const std::function<Font*()>& makeFont);

    static AtlasMap* _atlasMap; // made on first use and never destroyed, so late releases stay safe
};

} // namespace kovra
