// Sprite: the node that shows one textured rectangle, and TextureProtocol, the texture interface of
// drawing nodes.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/math/VertexTypes.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/BlendProtocol.h"
#include "engine/scene/Node.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kovra {

class Renderer;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// Reached by code that changes the texture of a drawing node without knowing the node's class.
class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

// A whole texture, a rectangle of one, or a sprite frame (possibly stored rotated and trimmed),
// drawn at its untrimmed size. The four vertices stay in the sprite's own space; a free sprite hands
// one quad command to the renderer each frame it is inside the window, and neighbours of the same
// texture, blend function and program share a draw call. A sprite under a SpriteBatchNode instead
// keeps its quad in the batch node's atlas and recomputes it there only when it moved.
//
// A null texture is replaced by a 2 × 2 opaque white one. The culling result is kept until the
// transform or the window size changes. Children of a batched sprite must be sprites; any other
// node is refused with a log line. Main thread only.
class Sprite : public Node, public TextureProtocol {
public:
    static constexpr ssize_t INDEX_NOT_INITIALIZED = -1;

    // ---- creation: autoreleased, or null when the init fails ----
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    // Null for a null frame.
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // Null (with the cache's log line) when no frame has the name.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;
    // An empty rect of the placeholder texture.
    bool init() override;
    // The whole texture.
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    // Where every init ends; the rect is in points.
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    // False for a null frame.
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    // False when the texture cache cannot load the file.
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);
    std::string getDescription() const override;

    // ---- texture and rectangle ----
    // Shows the whole texture of the file; an empty rect of the placeholder when it cannot be loaded.
    virtual void setTexture(const std::string& filename);
    // Ignored while batched: the batch node's texture is drawn.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override;
    virtual void setTextureRect(const Rect& rect);
    // The rect (points) is the part of the texture shown, the untrimmed size the content size.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    // The lower-left corner of the quad inside the content size.
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    // In the sprite's space while free, in the batch node's while batched.
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }

    // ---- frames ----
    // Keeps the current frame (the cache logs the name) when no frame has the name.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    // Keeps the current frame for a null frame.
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    virtual void setDisplayFrame(SpriteFrame* spriteFrame);
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new autoreleased frame of what is shown, in pixels.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const;
    virtual SpriteFrame* displayFrame() const;
    // Shows the sprite frame of the animation cache's animation at the frame index; an unknown name
    // or an index outside its frames is logged and the current frame kept.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    // ---- flips, colour and blending ----
    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    // ---- drawing ----
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // ---- batch mode ----
    virtual SpriteBatchNode* getBatchNode() const;
    // Null returns the sprite to drawing itself, its quad rebuilt in its own space.
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    virtual bool isDirty() const;
    virtual void setDirty(bool dirty);
    // Marks the sprite and every sprite below it.
    virtual void setDirtyRecursively(bool dirty);
    // Marks the sprite and its ancestors up to the batch node for sorting.
    virtual void setReorderChildDirtyRecursively();
    bool isReorderChildDirty() const { return _reorderChildDirty; }
    // While batched and dirty, writes the quad into the atlas; then the children.
    void updateTransform() override;

    // ---- children ----
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    // Stable: children of one Z keep their order even once the batch node reset their arrival.
    void sortAllChildren() override;
    using Node::addChild;

    // ---- transform setters: each also marks a batched quad for recomputing ----
    using Node::setPosition;
    void setPosition(float x, float y) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPositionZ(float positionZ) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;

protected:
    Sprite() = default;

    void updateColor() override;
    virtual void setTextureCoords(const Rect& rect);
    virtual void updateBlendFunc();

private:
    // The node's work is done; marks the batched quad (and the children's) for recomputing.
    void markDirtyForBatch();
    // The four positions from the offset position and the rect size, in the sprite's space.
    void setQuadPositions();
    // Whether the last culling test still holds, else a new one.
    bool isInsideWindow(Renderer* renderer, const Mat4& transform, uint32_t flags);
    // Whether a batched sprite refuses the child (logged): it and its subtree must be sprites that fit
    // the batch node's atlas.
    bool refusesChild(Node* child) const;
    // What follows the node's add when the child was taken.
    void didAddChild(Node* child);
    // Writes the quad to its atlas slot when it has one.
    void updateAtlasQuad();
    // The batched quad in the batch node's space; zero while hidden.
    void updateBatchedQuad();

    // What a frame of a free sprite reads and writes comes first.
    bool _insideBounds = true; // result of the last culling test
    bool _opacityModifyRGB = true;
    bool _rectRotated = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _dirty = false;             // the batched quad must be recomputed
    bool _recursiveDirty = false;    // the children's must be too
    bool _shouldBeHidden = false;    // batched and hidden (itself or an ancestor below the batch node)
    bool _reorderChildDirty = false; // the children must be sorted (Node keeps its own flag private)
    Size _culledInWindow;            // the window size of the last culling test
    Texture2D* _texture = nullptr;   // retained
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _quadCommand;

    Rect _rect; // points
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    TextureAtlas* _textureAtlas = nullptr; // the batch node's while batched
    ssize_t _atlasIndex = INDEX_NOT_INITIALIZED;
    SpriteBatchNode* _batchNode = nullptr; // not retained
    Mat4 _transformToBatch;
};

} // namespace kovra
