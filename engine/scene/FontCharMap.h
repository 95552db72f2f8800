// FontCharMap: a font of fixed-size cells cut from one image, holding consecutive character codes.
#pragma once

#include "engine/scene/Font.h"

#include <string>
#include <vector>

namespace kovra {

class Texture2D;

// Row by row, left to right, each cell holds the next code from the first one. Its atlas is built
// once; no kerning. Main thread only.
class FontCharMap : public Font {
public:
    // Each autoreleased, or null when the image cannot be loaded.
    // A property list with "textureFilename" (beside the list), "itemWidth" and "itemHeight" (pixels)
    // and "firstChar".
    static FontCharMap* create(const std::string& plistFile);
    // Cell sizes in points.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    ~FontCharMap() override;

    // A cell size below 1 gives an atlas without letters; codes past 0xFFFF are left out.
    FontAtlas* createFontAtlas() override;
    // Zeros.
    std::vector<int> getHorizontalKerningForTextUTF16(const std::u16string& text) const override;

private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    Texture2D* _texture; // retained
    int _mapStartChar;
    int _itemWidth;  // points
    int _itemHeight; // points
};

} // namespace kovra
