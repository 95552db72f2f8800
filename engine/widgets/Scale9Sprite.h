// Scale9Sprite: an image cut into nine slices so that it stretches without distorting its borders.
#pragma once

#include "engine/core/Vector.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

#include <array>
#include <cstdint>
#include <string>

namespace kovra {

class Sprite;
class SpriteBatchNode;
class SpriteFrame;

namespace ui {

// The image (a whole file, a rectangle of one, or a sprite frame, also a trimmed or rotated one) is
// cut by the cap insets (thirds when they are zero) into corners that keep their size, edges that
// stretch along themselves and a centre that stretches both ways. The slices are sprites of the
// image's texture, kept in a list of this node's own (they have no parent), placed lazily before
// the next draw after any size change and drawn with this node's transform, colour and opacity.
// With nine-slicing off the whole image is drawn unstretched.
//
// A missing file or sprite frame leaves the node without an image: the initialiser says so (false)
// with the engine's log line, and nothing is drawn. Main thread only.
class Scale9Sprite : public Node {
public:
    // The slices, in the order in which they are cut.
    enum class Slice : int {
        CENTRE,
        TOP,
        BOTTOM,
        LEFT,
        RIGHT,
        TOP_LEFT,
        TOP_RIGHT,
        BOTTOM_LEFT,
        BOTTOM_RIGHT,
    };

    // ---- creation: autoreleased, or null when the image cannot be had ----
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& rect = Rect::ZERO,
                                const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name,
                                                   const Rect& capInsets = Rect::ZERO);

    ~Scale9Sprite() override;

    // ---- initialisers: false when the image cannot be had ----
    // No image; always true.
    bool init() override;
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& name);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    // Anchors the node at its centre. True without a sprite (an empty node); otherwise whether the
    // update succeeded.
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                      const Size& originalSize, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                   const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);

    // ---- the image ----
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    // Takes the sprite as the image and cuts it again; the content size becomes the untrimmed size.
    // A zero rect is the whole texture, a zero original size the rect's size.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);
    // Cuts the image again; the content size stays.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return _preferredSize; }
    const Size& getOriginalSize() const { return _originalSize; }
    float getInsetLeft() const { return _insetLeft; }
    float getInsetTop() const { return _insetTop; }
    float getInsetRight() const { return _insetRight; }
    float getInsetBottom() const { return _insetBottom; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    Sprite* getSprite() const { return _scale9Image; }
    // Null when the slice is not cut (nine-slicing off, no image, or an empty region).
    Sprite* getSlice(Slice slice) const { return _slices[static_cast<std::size_t>(slice)]; }
    // The slices, drawn by this node's visit.
    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    // ---- flips: the node's own scale with nine-slicing on, the image's flip with it off ----
    virtual void setFlippedX(bool flipped);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flipped);
    virtual bool isFlippedY() const { return _flippedY; }

    // ---- node operations ----
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    // Places the slices when the size changed, then sorts the slice list when it changed.
    virtual void sortAllProtectedChildren();

protected:
    Scale9Sprite() = default;

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

private:
    void cleanupSlicedSprites();
    void createSlicedSprites();
    void updatePositions();
    void adjustScale9ImagePosition();
    void setInsetsFrom(const Rect& capInsets);
    template <class Call> void forEachSlice(Call&& call) const;

    bool _spritesGenerated = false;
    Rect _spriteRect; // points
    bool _spriteFrameRotated = false;
    Rect _capInsetsInternal;
    bool _positionsAreDirty = true;
    Sprite* _scale9Image = nullptr;   // retained
    std::array<Sprite*, 9> _slices{}; // retained, also in the protected list
    bool _scale9Enabled = true;
    Size _topLeftSize;
    Size _centerSize;
    Size _bottomRightSize;
    Vec2 _centerOffset;
    Size _originalSize;
    Vec2 _offset;
    Size _preferredSize;
    Rect _capInsets;
    float _insetLeft = 0.0f;
    float _insetTop = 0.0f;
    float _insetRight = 0.0f;
    float _insetBottom = 0.0f;
    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
    bool _flippedX = false;
    bool _flippedY = false;
};

} // namespace ui
} // namespace kovra
