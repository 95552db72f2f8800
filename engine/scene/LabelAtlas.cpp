// LabelAtlas: the character-map forms, the quads of a text, and their colours.
#include "engine/scene/LabelAtlas.h"

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/core/Value.h"
#include "engine/math/Saturate.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <new>

namespace kovra {
namespace {

// The label from create() is already autoreleased, so a failed init only returns null and deletes
// nothing; a null from create() passes straight through.
template <class Init> LabelAtlas* createInitialised(Init&& init) {
    LabelAtlas* label = LabelAtlas::create();
    if (label != nullptr && !init(label)) {
        return nullptr;
    }
    return label;
}

// A missing key reads as 0 or the empty text.
const Value& entry(const ValueMap& map, const std::string& key) {
    // The result refers into the map or to the shared Value::Null, so it stays valid only while
    // the map lives; callers read it at once.
    const auto found = map.find(key);
    return found != map.end() ? found->second : Value::Null;
}

// One quad per byte, within the most quads an atlas holds.
bool fitsAnAtlas(const std::string& text) {
    // The comparison runs in std::size_t, so even a huge text fails here rather than wrapping; the
    // same limit guards init and setString.
    if (text.size() <= static_cast<std::size_t>(TextureAtlas::kMaxCapacity)) {
        return true;
    }
    log("LabelAtlas: a text of %zu characters is longer than a label can hold", text.size());
    return false;
}

// A character-map size in pixels, in points.
int pointsFromPixels(const Value& pixels) {
    // Divides by the content scale factor and drops the fraction: 32 pixels at a factor of 2 give
    // 16 points, 25 pixels at 1.5 give 16.67 and so 16.
    return truncateSaturating<int>(static_cast<float>(pixels.asInt()) /
                                   Director::getInstance()->getContentScaleFactor());
}

} // namespace

// ---- creation ----

LabelAtlas* LabelAtlas::create() {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label != nullptr) {
        label->autorelease();
    }
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& imageFile, int itemWidth,
                               int itemHeight, int startCharMap) {
    return createInitialised([&](LabelAtlas* label) {
        return label->initWithString(text, imageFile, itemWidth, itemHeight, startCharMap);
    });
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile) {
    return createInitialised([&](LabelAtlas* label) { return label->initWithString(text, charMapFile); });
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    // The length check comes before initWithTexture, so an over-long text never sizes an atlas;
    // the atlas starts with one quad per byte.
    if (!fitsAnAtlas(text) ||
        !initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size()))) {
        return false;
    }
    // Set before setString, whose updateAtlasValues reads it; setString also needs the atlas that
    // initWithTexture has just built.
    _mapStartChar = startCharMap;
    setString(text);
    return true;
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& imageFile, int itemWidth,
                                int itemHeight, int startCharMap) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(imageFile);
    return texture != nullptr && initWithString(text, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile) {
    const FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(charMapFile);
    const ValueMap map = files->getValueMapFromFile(fullPath);
    // A file that yields no entries fails here; a map with entries but missing keys goes on with 0
    // sizes and an empty image name.
    if (map.empty()) {
        log("LabelAtlas: cannot read the character map %s", charMapFile.c_str());
        return false;
    }
    // The image lies beside the property list.
    const std::string folder = fullPath.substr(0, fullPath.rfind('/') + 1);
    // With no '/' in the path, rfind gives npos and npos + 1 wraps to 0, so the image name is used
    // as written; "fonts/digits.plist" gives the folder "fonts/". Item sizes go from pixels to
    // points, while firstChar is used as is.
    return initWithString(text, folder + entry(map, "textureFilename").asString(),
                          pointsFromPixels(entry(map, "itemWidth")),
                          pointsFromPixels(entry(map, "itemHeight")), entry(map, "firstChar").asInt());
}

// ---- text ----

void LabelAtlas::setString(const std::string& text) {
    if (_textureAtlas == nullptr) {
        log("LabelAtlas::setString before initWithString");
        return;
    }
    const auto length = static_cast<ssize_t>(text.size());
    // The atlas only grows: at capacity 5 an 8-byte text resizes it to 8, and a shorter text keeps
    // the larger capacity; a failed resize keeps the old text.
    if (!fitsAnAtlas(text) ||
        (length > _textureAtlas->getCapacity() && !_textureAtlas->resizeCapacity(length))) {
        return;
    }
    // _string is stored before updateAtlasValues reads it; the content size follows, e.g. 4 bytes
    // at an item width of 16 give a width of 64.
    _string = text;
    updateAtlasValues();
    setContentSize(
        Size(static_cast<float>(_itemWidth) * static_cast<float>(length), static_cast<float>(_itemHeight)));
    // Set to the new length even when the atlas still holds more quads from a longer earlier text.
    _quadsToDraw = length;
}

std::string LabelAtlas::getDescription() const {
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", getTag(), _string.c_str());
}

void LabelAtlas::updateAtlasValues() {
    // An _itemsPerRow of 0 would divide by zero in the cell arithmetic below.
    if (_itemsPerRow == 0 || _textureAtlas == nullptr) {
        return;
    }
    const Texture2D* texture = _textureAtlas->getTexture();
    const auto wide = static_cast<float>(texture->getPixelsWide());
    const auto high = static_cast<float>(texture->getPixelsHigh());
    // Item sizes are in points and the texture in pixels, so cells are scaled to pixels unless the
    // content scale is ignored.
    const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float cellWidth = static_cast<float>(_itemWidth) * scale;
    const float cellHeight = static_cast<float>(_itemHeight) * scale;
    const auto itemWidth = static_cast<float>(_itemWidth);
    const auto itemHeight = static_cast<float>(_itemHeight);
    const Color4B colour(getDisplayedColor(), getDisplayedOpacity());

    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    const auto length = static_cast<ssize_t>(_string.size());
    for (ssize_t i = 0; i < length; ++i) {
        // Characters below the first wrap round within 8 bits.
        const auto cell = static_cast<uint8_t>(
            static_cast<unsigned char>(_string[static_cast<std::size_t>(i)]) - _mapStartChar);
        // Cells run left to right, then down: with 10 per row, cell 23 is column 3 of row 2.
        const auto column = static_cast<float>(cell % _itemsPerRow);
        const auto row = static_cast<float>(cell / _itemsPerRow);
        // Texture coordinates are fractions: a 16-pixel cell in column 3 of a 256-pixel-wide
        // texture spans 48/256 = 0.1875 to 0.25; row 0 starts at v = 0.
        const float left = cellWidth * column / wide;
        const float right = left + cellWidth / wide;
        const float top = cellHeight * row / high;
        const float bottom = top + cellHeight / high;
        // Positions are in points: quad i spans x from i × itemWidth to (i + 1) × itemWidth and y
        // from 0 to itemHeight.
        const float x = static_cast<float>(i) * itemWidth;

        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl = {Vec3(x, itemHeight, 0.0f), colour, Tex2F(left, top)};
        quad.tr = {Vec3(x + itemWidth, itemHeight, 0.0f), colour, Tex2F(right, top)};
        quad.bl = {Vec3(x, 0.0f, 0.0f), colour, Tex2F(left, bottom)};
        quad.br = {Vec3(x + itemWidth, 0.0f, 0.0f), colour, Tex2F(right, bottom)};
    }
    // The total quad count is raised to the text's length but never lowered; an empty text marks
    // nothing dirty.
    if (length > 0) {
        _textureAtlas->setDirty(true);
        if (length > _textureAtlas->getTotalQuads()) {
            _textureAtlas->increaseTotalQuadsWith(length - _textureAtlas->getTotalQuads());
        }
    }
}

void LabelAtlas::updateColor() {
    if (_textureAtlas == nullptr) {
        return;
    }
    Color4B colour(getDisplayedColor(), getDisplayedOpacity());
    // With opacity folded in, a channel of 200 at an alpha of 128 becomes 200 × 128/255 = 100.4,
    // stored as 100.
    if (_isOpacityModifyRGB) {
        const float opacity = static_cast<float>(colour.a) / 255.0f;
        colour.r = truncateSaturating<uint8_t>(static_cast<float>(colour.r) * opacity);
        colour.g = truncateSaturating<uint8_t>(static_cast<float>(colour.g) * opacity);
        colour.b = truncateSaturating<uint8_t>(static_cast<float>(colour.b) * opacity);
    }
    // A text set before a re-init may be longer than the new atlas.
    const ssize_t count = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    const V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < count; ++i) {
        V3F_C4B_T2F_Quad quad = quads[i];
        quad.tl.colors = colour;
        quad.bl.colors = colour;
        quad.tr.colors = colour;
        quad.br.colors = colour;
        _textureAtlas->updateQuad(&quad, i);
    }
}

} // namespace kovra
