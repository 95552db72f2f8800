// Sprite frames: values in pixels and points, and the texture held or loaded on demand.
#include "engine/scene/SpriteFrame.h"

#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"

#include <new>

namespace kovra {
namespace {

} // namespace

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                            const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame == nullptr) {
        return nullptr;
    }
    // Initialisation always succeeds, so its result is not checked.
    frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() {
    // Lets go of the held texture through setTexture, like any other texture change.
    setTexture(nullptr);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    setTexture(texture);
    setGeometry(rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    // Any texture held is dropped so that getTexture falls back to the file name.
    setTexture(nullptr);
    _textureFilename = filename;
    setGeometry(rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    return true;
}

void SpriteFrame::setGeometry(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                              const Size& originalSizeInPixels) {
    // Read once at initialisation, so later scale changes leave the point values as they were;
    // with scale 2, a 100 by 50 pixel rect becomes 50 by 25 points.
    const float scale = Director::getInstance()->getContentScaleFactor();
    _rectInPixels = rectInPixels;
    _rect = Rect(rectInPixels.origin / scale, rectInPixels.size / scale);
    _rotated = rotated;
    _offsetInPixels = offsetInPixels;
    // The offset gets the same division: 4 pixels at scale 2 is 2 points.
    _offset = offsetInPixels / scale;
    _originalSizeInPixels = originalSizeInPixels;
    _originalSize = originalSizeInPixels / scale;
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new (std::nothrow) SpriteFrame();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                  _originalSizeInPixels);
    // The texture is set after the file-name init, which cleared it, so the copy holds the same
    // texture.
    copy->setTexture(_texture);
    copy->autorelease();
    return copy;
}

Texture2D* SpriteFrame::getTexture() const {
    // A held texture wins; with neither texture nor file name the result is null.
    if (_texture != nullptr || _textureFilename.empty()) {
        return _texture;
    }
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Without a texture cache the result is null.
    return cache != nullptr ? cache->addImage(_textureFilename) : nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    // Setting the same texture again returns early and changes nothing.
    if (texture == _texture) {
        return;
    }
    exchangeRetained(_texture, texture);
}

} // namespace kovra
