// Sprites: creation, texture rectangles and coordinates, frames, colour, culling and drawing, and
// the batched quad kept in a sprite batch node's atlas.
#include "engine/scene/Sprite.h"

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

#include <algorithm>
#include <new>
#include <utility>

namespace kovra {
namespace {

// The texture-cache key of the texture that stands in for a missing one.
constexpr const char* kPlaceholderKey = "/kv_2x2_white_image";
constexpr int kPlaceholderSide = 2;

// Initialises a freshly allocated sprite and autoreleases it; null when allocation or init failed.
template <class Init> Sprite* finishCreate(Sprite* sprite, Init&& init) {
    // Allocation with nothrow new gives null on failure, so a null here means no sprite exists and
    // there is nothing to initialise or free.
    if (sprite == nullptr) {
        return nullptr;
    }
    // A failed init deletes the sprite directly, because it has not yet been handed to an
    // autorelease pool; the caller only ever gets null.
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    // Autorelease happens only after a successful init, so every non-null result of a create
    // method is initialised and pooled.
    sprite->autorelease();
    return sprite;
}

float contentScaleFactor() {
    return Director::getInstance()->getContentScaleFactor();
}

TextureCache* textureCache() {
    return Director::getInstance()->getTextureCache();
}

// The 2 × 2 opaque white texture (not premultiplied), made once and kept by the texture cache.
Texture2D* placeholderTexture() {
    TextureCache* cache = textureCache();
    // With no texture cache the placeholder is null, and setTexture(nullptr) then ends up storing
    // nothing new.
    if (cache == nullptr) {
        return nullptr;
    }
    // The cache lookup comes first, so the placeholder is built once and later calls reuse the
    // cached texture.
    if (Texture2D* texture = cache->getTextureForKey(kPlaceholderKey)) {
        return texture;
    }
    // Four bytes for each of the 2 × 2 pixels, 16 in all, matching the table below.
    constexpr int kBytes = kPlaceholderSide * kPlaceholderSide * 4;
    const unsigned char white[kBytes] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithRawData(white, kBytes, kPlaceholderSide, kPlaceholderSide, 8, false)) {
        texture = cache->addImage(image, kPlaceholderKey);
    }
    // The image's own reference is dropped on both paths, whether or not the image init or the
    // cache add succeeded.
    image->release();
    return texture;
}

// A colour channel times opacity / 255, truncated.
uint8_t timesOpacity(uint8_t channel, uint8_t opacity) {
    // The product is computed in int, so 255 × 255 = 65025 cannot overflow; channel 200 at opacity
    // 128 gives 25600 / 255 = 100.39, truncated to 100.
    return static_cast<uint8_t>(channel * opacity / 255);
}

void setQuadColor(V3F_C4B_T2F_Quad& quad, const Color4B& color) {
    // All four corners share one colour, so a sprite is never shaded with a gradient here.
    quad.bl.colors = color;
    quad.br.colors = color;
    quad.tl.colors = color;
    quad.tr.colors = color;
}

} // namespace

// ---- Creation ----

Sprite* Sprite::create() {
    // Each create variant differs only in the init it passes to finishCreate, and shares the null
    // checks and autorelease done there.
    return finishCreate(new (std::nothrow) Sprite(), [](Sprite* sprite) { return sprite->init(); });
}

Sprite* Sprite::create(const std::string& filename) {
    return finishCreate(new (std::nothrow) Sprite(),
                        [&filename](Sprite* sprite) { return sprite->initWithFile(filename); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return finishCreate(new (std::nothrow) Sprite(),
                        [texture](Sprite* sprite) { return sprite->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return finishCreate(new (std::nothrow) Sprite(),
                        [&](Sprite* sprite) { return sprite->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    // The null frame is rejected before allocating, so no sprite is built just to fail in
    // initWithSpriteFrame.
    if (spriteFrame == nullptr) {
        return nullptr;
    }
    return finishCreate(new (std::nothrow) Sprite(),
                        [spriteFrame](Sprite* sprite) { return sprite->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    // A name the cache does not know yields null, which the null check in createWithSpriteFrame
    // turns into a null result.
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

Sprite::~Sprite() {
    // Drops the texture reference that setTexture stored; a sprite without a texture has nothing
    // to release.
    if (_texture != nullptr) {
        _texture->release();
    }
}

bool Sprite::init() {
    // A null texture makes setTexture pick the placeholder, and Rect::ZERO leaves the quad empty.
    return initWithTexture(nullptr, Rect::ZERO);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    // The whole texture in points comes from its content size; without a texture the rect is
    // empty.
    const Rect rect = texture != nullptr ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect::ZERO;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    // Node::init runs first, and the sprite state below is reset only when it succeeds.
    const bool initialised = Node::init();
    if (initialised) {
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        // Premultiplied blending is only the starting value; setTexture below calls
        // updateBlendFunc, which replaces it from the texture whenever the texture changes.
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = false;
        _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;
        // The quad is zeroed and then coloured white before the texture and rect fill in its
        // positions and texture coordinates.
        _quad = V3F_C4B_T2F_Quad();
        setQuadColor(_quad, Color4B::WHITE);
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        // The texture must be set before setTextureRect, because setTextureCoords reads the
        // texture's pixel size and leaves the coordinates untouched when there is none.
        setTexture(texture);
        // Passing rect.size as the untrimmed size makes the content size equal to the rect.
        setTextureRect(rect, rotated, rect.size);
        // Clears any batch state: the atlas index, the atlas, the dirty flags, and rebuilds the
        // quad positions in the sprite's own space.
        setBatchNode(nullptr);
    }
    // These lines run whether or not Node::init succeeded, after setBatchNode cleared the flags,
    // so the sprite starts marked dirty.
    _recursiveDirty = true;
    setDirty(true);
    return initialised;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) {
        log("Sprite::initWithSpriteFrame: refused a null frame");
        return false;
    }
    // initWithTexture only knows the frame's rect; setSpriteFrame then applies the frame's offset,
    // rotation and original size.
    const bool initialised = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return initialised;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    // Short-circuits, so an unknown name returns false without initialising anything.
    return frame != nullptr && initWithSpriteFrame(frame);
}

bool Sprite::initWithFile(const std::string& filename) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(filename) : nullptr;
    // When there is no cache or no texture, the result is false before any init runs.
    return texture != nullptr && initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(filename) : nullptr;
    return texture != nullptr && initWithTexture(texture, rect);
}

std::string Sprite::getDescription() const {
    // While batched, the atlas texture is the one reported, since that is the texture that is
    // drawn.
    const Texture2D* texture =
        _batchNode != nullptr && _textureAtlas != nullptr ? _textureAtlas->getTexture() : _texture;
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %d>", getTag(),
                               texture != nullptr ? static_cast<int>(texture->getName()) : 0);
}

// ---- Texture and rectangle ----

void Sprite::setTexture(const std::string& filename) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(filename) : nullptr;
    setTexture(texture);
    // The texture's content size gives the rect in points; a failed load gives an empty rect, with
    // setTexture(nullptr) having chosen the placeholder.
    setTextureRect(texture != nullptr ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect::ZERO);
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture == nullptr) {
        // The null is replaced before the comparison below, so setTexture(nullptr) on a sprite
        // already showing the placeholder does nothing.
        texture = placeholderTexture();
    }
    // A batched sprite keeps its texture unchanged, and setting the same texture again skips both
    // the store and the blend reset.
    if (_batchNode != nullptr || texture == _texture) {
        return;
    }
    // Puts the new texture in _texture, which the destructor releases.
    exchangeRetained(_texture, texture);
    // The blend function follows the new texture's alpha mode, which overwrites any function set
    // earlier through setBlendFunc.
    updateBlendFunc();
}

Texture2D* Sprite::getTexture() const {
    return _texture;
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // Stored first because setTextureCoords, two lines down, reads the rotation.
    _rectRotated = rotated;
    // The content size is set before the offset below, which reads it back.
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);
    // A flip mirrors the frame's offset from the centre along the flipped axis.
    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) {
        relativeOffset.x = -relativeOffset.x;
    }
    if (_flippedY) {
        relativeOffset.y = -relativeOffset.y;
    }
    const Size& content = getContentSize();
    // This centres the trimmed rect in the content size. For example, content 100 × 80, rect 60 ×
    // 40 and offset (4, -2) give (24, 18); with flippedX the offset x becomes -4, giving (16, 18).
    _offsetPosition = relativeOffset + Vec2((content.width - rect.size.width) / 2.0f,
                                            (content.height - rect.size.height) / 2.0f);
    // A batched quad is rebuilt in batch space by updateBatchedQuad at the next updateTransform; a
    // free quad is rebuilt in its own space right away.
    if (_batchNode != nullptr) {
        setDirty(true);
    } else {
        setQuadPositions();
    }
}

void Sprite::setVertexRect(const Rect& rect) {
    _rect = rect;
}

void Sprite::setQuadPositions() {
    // With offset (24, 18) and a 60 × 40 rect, the quad spans x 24..84 and y 18..58.
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0.0f);
    _quad.br.vertices = Vec3(x2, y1, 0.0f);
    _quad.tl.vertices = Vec3(x1, y2, 0.0f);
    _quad.tr.vertices = Vec3(x2, y2, 0.0f);
}

// v grows downwards in the image; no half-texel inset.
void Sprite::setTextureCoords(const Rect& rect) {
    // While batched, the atlas texture is used, because setTexture leaves _texture alone in that
    // state.
    const Texture2D* texture =
        _batchNode != nullptr ? (_textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr) : _texture;
    // A missing or zero-sized texture returns early, leaving the previous coordinates and avoiding
    // a division by zero.
    if (texture == nullptr || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) {
        return;
    }
    // The rect is in points and the texture is in pixels. At scale 2, a rect at (10, 20) of size
    // 30 × 40 on a 256 × 128 texture gives left 0.078125, top 0.3125, right 0.3125 and bottom
    // 0.9375.
    const float scale = contentScaleFactor();
    const float x = rect.origin.x * scale;
    const float y = rect.origin.y * scale;
    const float width = rect.size.width * scale;
    const float height = rect.size.height * scale;
    const auto wide = static_cast<float>(texture->getPixelsWide());
    const auto high = static_cast<float>(texture->getPixelsHigh());
    float left = x / wide;
    float top = y / high;
    // A rotated rect is stored turned inside the texture, so its width spans v and its height
    // spans u. Because the image is turned, a horizontal flip swaps top with bottom and a vertical
    // flip swaps left with right.
    if (_rectRotated) {
        float right = (x + height) / wide;
        float bottom = (y + width) / high;
        if (_flippedX) {
            std::swap(top, bottom);
        }
        if (_flippedY) {
            std::swap(left, right);
        }
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
        return;
    }
    float right = (x + width) / wide;
    float bottom = (y + height) / high;
    if (_flippedX) {
        std::swap(left, right);
    }
    if (_flippedY) {
        std::swap(top, bottom);
    }
    // Because v grows downwards, the quad's lower corners take the larger v (bottom) and the upper
    // corners take top.
    _quad.bl.texCoords = Tex2F(left, bottom);
    _quad.br.texCoords = Tex2F(right, bottom);
    _quad.tl.texCoords = Tex2F(left, top);
    _quad.tr.texCoords = Tex2F(right, top);
}

void Sprite::updateBlendFunc() {
    // A sprite with no texture counts as not premultiplied.
    const bool premultiplied = _texture != nullptr && _texture->hasPremultipliedAlpha();
    _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Goes through setOpacityModifyRGB, which recolours the quad only when the flag actually
    // changes.
    setOpacityModifyRGB(premultiplied);
}

// ---- Frames ----

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    // An unknown name leaves the sprite unchanged.
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName)) {
        setSpriteFrame(frame);
    }
}

void Sprite::setSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) {
        log("Sprite::setSpriteFrame: refused a null frame");
        return;
    }
    // The offset is stored before setTextureRect, which reads it to place the trimmed rect.
    _unflippedOffsetPositionFromCenter = spriteFrame->getOffset();
    Texture2D* texture = spriteFrame->getTexture();
    // While batched, setTexture ignores this, so a batched sprite keeps the atlas texture even for
    // a frame of another texture.
    if (texture != _texture) {
        setTexture(texture);
    }
    _rectRotated = spriteFrame->isRotated();
    // The frame's original size becomes the content size, and the trimmed rect is placed inside it
    // through the offset.
    setTextureRect(spriteFrame->getRect(), _rectRotated, spriteFrame->getOriginalSize());
}

void Sprite::setDisplayFrame(SpriteFrame* spriteFrame) {
    setSpriteFrame(spriteFrame);
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    // A sprite without a texture counts as displaying no frame.
    if (frame == nullptr || _texture == nullptr) {
        return false;
    }
    const Texture2D* texture = frame->getTexture();
    // Textures are compared by their GL name rather than by pointer; flips and rotation are not
    // compared.
    return frame->getRect().equals(_rect) && texture != nullptr &&
           texture->getName() == _texture->getName() &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // Frames are in pixels while the sprite's rect is in points; at scale 2 a rect of (10, 20, 30,
    // 40) becomes (20, 40, 60, 80).
    const float scale = contentScaleFactor();
    return SpriteFrame::createWithTexture(_texture, Rect(_rect.origin * scale, _rect.size * scale),
                                          _rectRotated, _unflippedOffsetPositionFromCenter * scale,
                                          getContentSize() * scale);
}

SpriteFrame* Sprite::getDisplayFrame() const {
    return getSpriteFrame();
}

SpriteFrame* Sprite::displayFrame() const {
    return getSpriteFrame();
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
    const Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    // Both bounds are checked before at(), so a negative index or one past the last frame is only
    // logged.
    if (animation == nullptr || frameIndex < 0 || frameIndex >= animation->getFrames().size()) {
        log("Sprite::setDisplayFrameWithAnimationName: no animation named %s with a frame %zd",
            animationName.c_str(), frameIndex);
        return;
    }
    // A null sprite frame here reaches setSpriteFrame, which logs it and keeps the current frame.
    setSpriteFrame(animation->getFrames().at(frameIndex)->getSpriteFrame());
}

// ---- Flips, colour and blending ----

void Sprite::setFlippedX(bool flippedX) {
    // An unchanged flag returns early, so the quad is not rebuilt needlessly.
    if (flippedX == _flippedX) {
        return;
    }
    _flippedX = flippedX;
    // Rebuilds the texture coordinates and the mirrored offset from the current rect, rotation and
    // content size.
    setTextureRect(_rect, _rectRotated, getContentSize());
}

void Sprite::setFlippedY(bool flippedY) {
    if (flippedY == _flippedY) {
        return;
    }
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, getContentSize());
}

void Sprite::updateColor() {
    const uint8_t opacity = getDisplayedOpacity();
    Color4B color(getDisplayedColor(), opacity);
    // When RGB follows opacity, colour (255, 128, 0) at opacity 128 becomes (128, 64, 0) with
    // alpha 128.
    if (_opacityModifyRGB) {
        color.r = timesOpacity(color.r, opacity);
        color.g = timesOpacity(color.g, opacity);
        color.b = timesOpacity(color.b, opacity);
    }
    setQuadColor(_quad, color);
    // A free sprite's colour reaches the renderer through _quad at the next draw.
    if (_batchNode == nullptr) {
        return;
    }
    // A batched sprite that already has an atlas slot is written at once; one without a slot is
    // marked dirty so that updateTransform writes it later.
    if (_atlasIndex != INDEX_NOT_INITIALIZED) {
        updateAtlasQuad();
    } else {
        setDirty(true);
    }
}

void Sprite::setOpacityModifyRGB(bool modify) {
    // No change means no recolour.
    if (modify == _opacityModifyRGB) {
        return;
    }
    _opacityModifyRGB = modify;
    updateColor();
}

bool Sprite::isOpacityModifyRGB() const {
    return _opacityModifyRGB;
}

void Sprite::setBlendFunc(const BlendFunc& blendFunc) {
    // Stored as given, but a later setTexture with a different texture replaces it through
    // updateBlendFunc.
    _blendFunc = blendFunc;
}

const BlendFunc& Sprite::getBlendFunc() const {
    return _blendFunc;
}

// ---- Drawing ----

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // A culled sprite, or a call without a renderer, adds no command.
    if (renderer == nullptr || !isInsideWindow(renderer, transform, flags)) {
        return;
    }
    // Texture name 0 stands for no texture; one quad in the sprite's own space is sent together
    // with the transform.
    _quadCommand.init(getGlobalZOrder(), _texture != nullptr ? _texture->getName() : 0, getGLProgramState(),
                      _blendFunc, &_quad, 1, transform);
    renderer->addCommand(&_quadCommand);
}

// The window size is compared too: a window that grew or shrank moves the culling edges while no
// transform changes.
bool Sprite::isInsideWindow(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    const Size& window = Director::getInstance()->getWinSize();
    // The cached culling result is retested only when the visit flags report a transform change or
    // the window size differs from the last test.
    if ((flags & kVisitFlagTransformDirty) != 0 || window != _culledInWindow) {
        // The content size, placed by the transform, is what is checked against the window.
        _insideBounds = renderer->checkVisibility(transform, getContentSize());
        _culledInWindow = window;
    }
    return _insideBounds;
}

// ---- Batch mode ----

SpriteBatchNode* Sprite::getBatchNode() const {
    return _batchNode;
}

void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
    _batchNode = batchNode;
    if (batchNode != nullptr) {
        // Starts from identity; updateBatchedQuad computes the real batch-space transform.
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = batchNode->getTextureAtlas();
        return;
    }
    // Leaving the batch forgets the atlas slot and the atlas, clears the dirty flags, and rebuilds
    // the quad in the sprite's own space, since the batched quad was in batch space.
    _atlasIndex = INDEX_NOT_INITIALIZED;
    _textureAtlas = nullptr;
    _recursiveDirty = false;
    setDirty(false);
    setQuadPositions();
}

bool Sprite::isDirty() const {
    return _dirty;
}

void Sprite::setDirty(bool dirty) {
    _dirty = dirty;
}

void Sprite::setDirtyRecursively(bool dirty) {
    _recursiveDirty = dirty;
    setDirty(dirty);
    // Child sprites are always marked true, whatever the argument; children that are not sprites
    // are skipped.
    for (Node* child : getChildren()) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            sprite->setDirtyRecursively(true);
        }
    }
}

void Sprite::setReorderChildDirtyRecursively() {
    // An already marked sprite stops here, so repeated calls do not climb the tree again.
    if (_reorderChildDirty) {
        return;
    }
    _reorderChildDirty = true;
    // The climb stops at the batch node or at the first ancestor that is not a sprite; each
    // ancestor's own call continues upwards, and its early return stops repeats.
    for (Node* node = getParent(); node != nullptr && node != _batchNode; node = node->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (sprite == nullptr) {
            return;
        }
        sprite->setReorderChildDirtyRecursively();
    }
}

void Sprite::markDirtyForBatch() {
    // An already marked sprite returns early, so each transform setter on a dirty sprite costs no
    // subtree walk.
    if (_recursiveDirty) {
        return;
    }
    _recursiveDirty = true;
    setDirty(true);
    if (!getChildren().empty()) {
        setDirtyRecursively(true);
    }
}

void Sprite::updateTransform() {
    // Only a batched, dirty sprite recomputes its quad, and it does so before
    // Node::updateTransform reaches the children, so parents are done before children read
    // _shouldBeHidden and _transformToBatch.
    if (_batchNode != nullptr && isDirty()) {
        updateBatchedQuad();
    }
    Node::updateTransform();
}

void Sprite::updateBatchedQuad() {
    Node* parent = getParent();
    // Only the batch node or a batched sprite can be the parent of a batched sprite in the tree.
    auto* parentSprite = parent != nullptr && parent != _batchNode ? dynamic_cast<Sprite*>(parent) : nullptr;
    // A hidden sprite, or one under a hidden parent sprite, gets all four vertices zeroed so its
    // atlas quad draws nothing, and the flag passes down to its children.
    if (!isVisible() || (parentSprite != nullptr && parentSprite->_shouldBeHidden)) {
        _quad.bl.vertices = _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = Vec3();
        _shouldBeHidden = true;
    } else {
        _shouldBeHidden = false;
        if (parentSprite == nullptr) {
            // A direct child of the batch node already has its node-to-parent transform in batch
            // space.
            _transformToBatch = getNodeToParentTransform();
        } else {
            // A nested sprite combines its parent's batch-space transform with its own.
            Mat4::multiply(parentSprite->_transformToBatch, getNodeToParentTransform(), &_transformToBatch);
        }
        const float* m = _transformToBatch.m;
        const float z = getPositionZ();
        // Only the 2D affine part is applied (m[0], m[1], m[4], m[5] and the translation m[12],
        // m[13]), and z is taken from positionZ. With a plain translation of (100, 50), the corner
        // (24, 18) maps to (124, 68).
        const auto map = [m, z](float x, float y) {
            return Vec3(x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13], z);
        };
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        _quad.bl.vertices = map(x1, y1);
        _quad.br.vertices = map(x2, y1);
        _quad.tr.vertices = map(x2, y2);
        _quad.tl.vertices = map(x1, y2);
    }
    // Written in both branches, so a zeroed hidden quad replaces the one drawn before.
    updateAtlasQuad();
    _recursiveDirty = false;
    setDirty(false);
}

void Sprite::updateAtlasQuad() {
    // An unset index (-1) or an index past the atlas capacity is skipped.
    if (_textureAtlas != nullptr && _atlasIndex >= 0 && _atlasIndex < _textureAtlas->getCapacity()) {
        _textureAtlas->updateQuad(&_quad, _atlasIndex);
    }
}

// ---- Children ----

void Sprite::addChild(Node* child, int localZOrder, int tag) {
    if (refusesChild(child)) {
        return;
    }
    Node::addChild(child, localZOrder, tag);
    didAddChild(child);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name) {
    if (refusesChild(child)) {
        return;
    }
    Node::addChild(child, localZOrder, name);
    didAddChild(child);
}

bool Sprite::refusesChild(Node* child) const {
    // A free sprite accepts any child; a batched one needs the batch node to accept the child.
    return _batchNode != nullptr && child != nullptr && _batchNode->batchableSprite(child) == nullptr;
}

// Follows the node's add, which may have refused the child.
void Sprite::didAddChild(Node* child) {
    // When Node::addChild did not make this sprite the parent, nothing else happens.
    if (child == nullptr || child->getParent() != this) {
        return;
    }
    if (_batchNode != nullptr) {
        // The batch node gets the new child through appendChild, and the ancestors up to it are
        // marked for sorting.
        _batchNode->appendChild(dynamic_cast<Sprite*>(child));
        setReorderChildDirtyRecursively();
    }
    // Set for both free and batched sprites, so sortAllChildren runs on the next visit.
    _reorderChildDirty = true;
}

void Sprite::removeChild(Node* child, bool cleanup) {
    // Only a sprite child of this sprite is taken out of the atlas, and before Node removes it.
    if (_batchNode != nullptr && child != nullptr && child->getParent() == this) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (_batchNode != nullptr) {
        // Every sprite child leaves the atlas before Node clears the list.
        for (Node* child : getChildren()) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                _batchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int localZOrder) {
    // A node that is not this sprite's child goes straight to Node, with no batch work.
    if (child == nullptr || child->getParent() != this) {
        Node::reorderChild(child, localZOrder);
        return;
    }
    // Only the first reorder after a sort marks the ancestors and asks the batch node to reorder;
    // later reorders find the flag already set.
    if (_batchNode != nullptr && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
    _reorderChildDirty = true;
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    Vector<Node*>& children = getChildren();
    // The stable sort keeps children of equal Z in their current order.
    std::stable_sort(children.begin(), children.end(), nodeComparisonLess);
    if (_batchNode != nullptr) {
        // While batched, the whole subtree is sorted now, through each child's own
        // sortAllChildren.
        for (ssize_t i = 0; i < children.size(); ++i) {
            children.at(i)->sortAllChildren();
        }
    }
    _reorderChildDirty = false;
}

// ---- Transform setters ----

void Sprite::setPosition(float x, float y) {
    // Each setter lets Node update first, then marks the batched quad for recomputing.
    Node::setPosition(x, y);
    markDirtyForBatch();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markDirtyForBatch();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markDirtyForBatch();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markDirtyForBatch();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markDirtyForBatch();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markDirtyForBatch();
}

void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    markDirtyForBatch();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markDirtyForBatch();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markDirtyForBatch();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markDirtyForBatch();
}

void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    markDirtyForBatch();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    markDirtyForBatch();
}

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    // A visibility change also marks the quad, so updateBatchedQuad zeroes it or restores it.
    markDirtyForBatch();
}

} // namespace kovra
