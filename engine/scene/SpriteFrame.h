// SpriteFrame: a named rectangle of a texture with what it takes to draw a trimmed, possibly
// rotated image at its untrimmed size.
#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Action.h"

#include <string>

namespace kovra {

class Texture2D;

// Values come in pixels, as a sprite sheet stores them, and are also kept in points (divided by the
// director's content scale factor when the frame is initialised). A rotated frame is stored turned
// 90° clockwise in the texture; its rect still has the width and height of the upright image. A
// frame holds its texture, or only the texture's file name, loaded through the texture cache each
// time it is asked for. Main thread only.
class SpriteFrame : public Ref, public Clonable {
public:
    // Autoreleased; every value in pixels.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& originalSizeInPixels);

    SpriteFrame() = default;
    ~SpriteFrame() override;

    // Retains the texture (which may be null). Always true.
    bool initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                         const Vec2& offsetInPixels, const Size& originalSizeInPixels);
    // No texture is held; getTexture loads the file. Always true.
    bool initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& originalSizeInPixels);

    // A new autoreleased frame of the same file name, values and texture.
    SpriteFrame* clone() const override;

    // The texture held; otherwise the texture cache's texture of the file name (not kept), or null.
    Texture2D* getTexture() const;
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return _textureFilename; }

    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rectInPixels; }
    bool isRotated() const { return _rotated; }
    // Offset of the trimmed image's centre from the untrimmed image's centre.
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    // The size of the image before it was trimmed.
    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }

private:
    void setGeometry(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                     const Size& originalSizeInPixels);

    Vec2 _offset;       // points
    Size _originalSize; // points
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect; // points
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture = nullptr; // retained; may be null
    std::string _textureFilename;  // loaded on demand while no texture is held
};

} // namespace kovra
