// LabelAtlas: a label whose characters pick consecutive cells of a character image.
#pragma once

#include "engine/scene/AtlasNode.h"
#include "engine/scene/Label.h" // LabelProtocol

#include <string>

namespace kovra {

class Texture2D;

// Each byte of the text selects cell (byte - first character) mod 256 of the image, cells running
// left to right and then top down; the label draws one quad per byte, item width apart. Character
// maps come as a texture, an image file, or a property list naming the image ("textureFilename")
// with "itemWidth" and "itemHeight" in pixels and "firstChar". Main thread only.
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // An uninitialised label, autoreleased: initWithString makes it usable.
    static LabelAtlas* create();
    // Autoreleased, or null when initWithString fails.
    static LabelAtlas* create(const std::string& text, const std::string& imageFile, int itemWidth,
                              int itemHeight, int startCharMap);
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile);

    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);
    // A missing image is logged by the texture cache, naming it.
    bool initWithString(const std::string& text, const std::string& imageFile, int itemWidth, int itemHeight,
                        int startCharMap);
    // A missing or empty property list is logged, naming it.
    bool initWithString(const std::string& text, const std::string& charMapFile);

    // Grows the atlas when the text is longer than it; a text longer than an atlas can hold is
    // refused with a log line and the old one stays.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _string; }
    std::string getDescription() const override;
    void updateAtlasValues() override;

protected:
    LabelAtlas() = default;

    // The displayed colour and opacity into the vertices of the text's quads.
    void updateColor() override;

private:
    std::string _string;
    int _mapStartChar = 0;
};

} // namespace kovra
