// AtlasNode: set-up from a texture, the cell counts, colour and opacity, and the quad command.
#include "engine/scene/AtlasNode.h"

#include "engine/core/Log.h"
#include "engine/math/Saturate.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

#include <algorithm>
#include <new>

namespace kovra {
namespace {

// A channel times the opacity, in integers.
uint8_t scaledByOpacity(uint8_t channel, uint8_t opacity) {
    // Integer product, then a division that rounds down. Channel 200 at opacity 128 gives 25600 /
    // 255 = 100. The product is at most 255 × 255, which fits in an int.
    return static_cast<uint8_t>(channel * opacity / 255);
}

} // namespace

AtlasNode* AtlasNode::create(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    // With nothrow, a failed allocation returns null instead of throwing.
    auto* node = new (std::nothrow) AtlasNode();
    if (node == nullptr) {
        return nullptr;
    }
    if (!node->initWithTexture(texture, tileWidth, tileHeight, itemsToRender)) {
        // On failure the node is released rather than autoreleased, since nothing else holds it.
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

AtlasNode::~AtlasNode() {
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    if (texture == nullptr) {
        log("AtlasNode: no texture to cut into cells");
        return false;
    }
    // The cell counts divide by the cell sides.
    if (tileWidth < 1 || tileHeight < 1) {
        log("AtlasNode: cells of %d x %d refused", tileWidth, tileHeight);
        return false;
    }
    GLProgramState* programState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (programState == nullptr) {
        log("AtlasNode: no program %s", GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        return false;
    }
    // These defaults are set before the atlas exists. updateBlendFunc below replaces the blend
    // function and the opacity flag with values read from the texture.
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    // If the atlas can't be made, the fields set above stay changed, and any previous atlas is
    // kept.
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, itemsToRender);
    if (atlas == nullptr) {
        return false;
    }
    // The node holds exactly one reference to its atlas. That reference is dropped here on re-init
    // or in the destructor.
    atlas->retain();
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
    _textureAtlas = atlas;

    // This must follow the assignment above, because updateBlendFunc and calculateMaxItems read
    // the texture through _textureAtlas.
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    calculateMaxItems();
    // All itemsToRender quads are drawn until setQuadsToDraw changes the count.
    _quadsToDraw = itemsToRender;
    setGLProgramState(programState);
    return true;
}

void AtlasNode::calculateMaxItems() {
    const Texture2D* texture = _textureAtlas->getTexture();
    const Size size =
        _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Only whole cells count. A texture 100 units high with 32-unit cells gives 3.125, truncated
    // to 3 cells per column. initWithTexture has already ensured both cell sides are at least 1.
    _itemsPerColumn = truncateSaturating<int>(size.height / static_cast<float>(_itemHeight));
    _itemsPerRow = truncateSaturating<int>(size.width / static_cast<float>(_itemWidth));
}

void AtlasNode::updateBlendFunc() {
    const bool premultiplied = _textureAtlas->getTexture()->hasPremultipliedAlpha();
    _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Setting the flag through setOpacityModifyRGB re-applies the stored colour under the new
    // rule.
    setOpacityModifyRGB(premultiplied);
}

void AtlasNode::updateAtlasValues() {}

Texture2D* AtlasNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
    // Before initWithTexture there is no atlas to take the texture, so both cases are refused with
    // a log line.
    if (_textureAtlas == nullptr || texture == nullptr) {
        log("AtlasNode::setTexture: refused %s",
            texture == nullptr ? "a null texture" : "before initWithTexture");
        return;
    }
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_textureAtlas == nullptr) {
        return;
    }
    const Texture2D* texture = _textureAtlas->getTexture();
    // Clamps the count into [0, capacity]. A quads-to-draw of 10 on an atlas with capacity 8 draws
    // 8, and a negative count draws none.
    const ssize_t quads = std::clamp<ssize_t>(_quadsToDraw, 0, _textureAtlas->getCapacity());
    // Texture name 0 is passed when the atlas has no texture.
    _quadCommand.init(getGlobalZOrder(), texture != nullptr ? texture->getName() : 0, getGLProgramState(),
                      _blendFunc, _textureAtlas->getQuads(), quads, transform);
    // The command is a member, so it stays valid after draw returns, until the renderer processes
    // it.
    renderer->addCommand(&_quadCommand);
}

// ---- colour and opacity ----

const Color3B& AtlasNode::getColor() const {
    // While opacity modifies RGB, Node holds the scaled colour, so the unscaled copy is returned
    // instead.
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

void AtlasNode::setColor(const Color3B& color) {
    // The unscaled colour is kept so that later opacity changes rescale from it, not from an
    // already scaled value.
    _colorUnmodified = color;
    Color3B shown = color;
    if (_isOpacityModifyRGB) {
        const uint8_t opacity = getDisplayedOpacity();
        shown = Color3B(scaledByOpacity(color.r, opacity), scaledByOpacity(color.g, opacity),
                        scaledByOpacity(color.b, opacity));
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB) {
        // Rescales the stored colour with the new opacity. White at opacity 128 shows as (128,
        // 128, 128).
        setColor(_colorUnmodified);
    }
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // The colour is read before the flag flips, because getColor answers by the flag. With the
    // flag on, the unscaled colour is read, then stored and shown under the new rule.
    const Color3B color = getColor();
    _isOpacityModifyRGB = value;
    setColor(color);
}

} // namespace kovra
