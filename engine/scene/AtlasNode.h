// AtlasNode: a node that draws equal-sized cells of one texture from a texture atlas of its own.
#pragma once

#include "engine/math/Color.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h" // TextureProtocol

#include <sys/types.h>

#include <cstdint>

namespace kovra {

class Texture2D;
class TextureAtlas;

// The texture is cut into cells of item width × item height points (pixels while the content scale
// factor is ignored), counted left to right and then top down. Subclasses write the atlas's quads in
// updateAtlasValues; the node draws the first quads-to-draw of them in one quad command, without a
// visibility test. With a premultiplied texture the opacity scales the RGB of the colour. Main
// thread only.
class AtlasNode : public Node, public TextureProtocol {
public:
    // An autoreleased atlas node, or null when initWithTexture fails.
    static AtlasNode* create(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    ~AtlasNode() override;

    // An atlas of itemsToRender quads over the texture, all of them drawn. False, with a log line,
    // for a null texture, a cell side below 1 or an atlas that can't be made.
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    // Writes the atlas's quads; nothing here.
    virtual void updateAtlasValues();
    Texture2D* getTexture() const override;
    // Takes the blend function and the opacity handling from the texture's alpha.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setOpacity(uint8_t opacity) override;
    // The colour as last set, before the opacity scaled it.
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    // Cells measured in the texture's pixels rather than its points; set it before initWithTexture.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // At most the atlas's capacity is drawn.
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }

protected:
    AtlasNode() = default;

    // The cell counts across and down the texture.
    void calculateMaxItems();
    // Premultiplied textures blend with (ONE, ONE_MINUS_SRC_ALPHA), others with (SRC_ALPHA, ...).
    void updateBlendFunc();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _colorUnmodified = Color3B::WHITE;
    TextureAtlas* _textureAtlas = nullptr; // owned
    bool _isOpacityModifyRGB = true;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ssize_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;

private:
    QuadCommand _quadCommand;
};

} // namespace kovra
