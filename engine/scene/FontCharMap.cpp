// The character-map font and its atlas.
#include "engine/scene/FontCharMap.h"

#include "engine/core/Value.h"
#include "engine/math/Saturate.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"

#include <algorithm>

namespace kovra {
namespace {

int integerOf(const ValueMap& dictionary, const char* key) {
    const auto it = dictionary.find(key);
    // A missing key reads as 0. pointsOf keeps that at 0, and createFontAtlas then makes no
    // letters from it.
    return it == dictionary.end() ? 0 : it->second.asInt();
}

// A size in pixels from the property list, in whole points.
int pointsOf(int pixels) {
    // Pixels become points. For example, 64 pixels at scale 2 give 32 points, and negative sizes
    // count as 0.
    const float points = static_cast<float>(pixels) / Director::getInstance()->getContentScaleFactor();
    return truncateSaturating<int>(std::max(points, 0.0f));
}

} // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        return nullptr;
    }
    const std::string fullPath = files->fullPathForFilename(plistFile);
    const std::size_t slash = fullPath.rfind('/');
    // The folder is everything up to the last slash, plus a slash. For example,
    // "fonts/digits.plist" gives "fonts/".
    const std::string folder = (slash == std::string::npos ? fullPath : fullPath.substr(0, slash)) + "/";
    const ValueMap dictionary = files->getValueMapFromFile(fullPath);
    const auto name = dictionary.find("textureFilename");
    const std::string imageFile =
        folder + (name == dictionary.end() ? std::string() : name->second.asString());
    return create(imageFile, pointsOf(integerOf(dictionary, "itemWidth")),
                  pointsOf(integerOf(dictionary, "itemHeight")), integerOf(dictionary, "firstChar"));
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight,
                                 int startCharMap) {
    // The image is loaded through the director's texture cache.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    if (texture == nullptr) {
        return nullptr; // the image loader named the file
    }
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (texture == nullptr) {
        return nullptr;
    }
    // The constructor retains the texture, so this font keeps it for as long as it lives.
    auto* font = new FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {
    _texture->retain();
}

FontCharMap::~FontCharMap() {
    _texture->release();
}

FontAtlas* FontCharMap::createFontAtlas() {
    auto* atlas = new FontAtlas(*this);
    // The line height is one cell, in points.
    atlas->setCommonLineHeight(static_cast<float>(_itemHeight));

    // A cell size below 1 (a property list without the keys) leaves the atlas without letters.
    const Size textureSize = _texture->getContentSize();
    // For example, a 256×128 texture with 32×32 cells gives 4 rows and 8 columns.
    const int rows = _itemHeight > 0 ? truncateSaturating<int>(textureSize.height / _itemHeight) : 0;
    const int columns = _itemWidth > 0 ? truncateSaturating<int>(textureSize.width / _itemWidth) : 0;

    FontLetterDefinition letter;
    letter.textureID = 0;
    letter.validDefinition = true;
    letter.width = static_cast<float>(_itemWidth);
    letter.height = static_cast<float>(_itemHeight);
    // The advance is in pixels, so the point width is multiplied by the scale. For example, 32
    // points at scale 2 give 64.
    letter.xAdvance = truncateSaturating<int>(static_cast<float>(_itemWidth) *
                                              Director::getInstance()->getContentScaleFactor());

    // A long long keeps code + column from overflowing when startCharMap is near the int limits.
    long long code = _mapStartChar;
    // Rows stop once the row's first code passes 0xFFFF. Columns past it within a row are skipped
    // below.
    for (int row = 0; row < rows && code <= 0xFFFF; ++row) {
        for (int column = 0; column < columns; ++column) {
            const long long letterCode = code + column;
            // A skipped cell still uses up its code. With a start of -3, the first three cells are
            // skipped and the fourth holds code 0.
            if (letterCode < 0 || letterCode > 0xFFFF) {
                continue; // no UTF-16 unit names it
            }
            letter.letterCharUTF16 = static_cast<char16_t>(letterCode);
            // U and V are the cell's top left in points. For example, column 2 and row 1 with
            // 32-point cells give (64, 32).
            letter.U = static_cast<float>(_itemWidth * column);
            letter.V = static_cast<float>(_itemHeight * row);
            atlas->addLetterDefinition(letter);
        }
        // The next row continues from the code after this row's last column.
        code += columns;
    }

    // The atlas retains the texture as page 0, next to the font's own reference.
    atlas->addTexture(_texture, 0);
    return atlas;
}

std::vector<int> FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text) const {
    // The result holds one zero per UTF-16 unit.
    return std::vector<int>(text.size(), 0);
}

} // namespace kovra
