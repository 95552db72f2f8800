// Scale9Sprite: cutting the image into slices, placing them and drawing them.
#include "engine/widgets/Scale9Sprite.h"

#include "engine/core/Log.h"
#include "engine/math/AffineTransform.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/ChildWalk.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kovra::ui {
namespace {

// A quarter turn, as the rotated slices are computed.
constexpr float kQuarterTurn = 1.5707964f;

// Runs the initialiser on a newly allocated sprite. A failed allocation gives null. A failed
// initialiser deletes the sprite, which has not yet been autoreleased, and gives null. Only a
// sprite that initialised successfully is handed to the autorelease pool.
template <class Init> Scale9Sprite* created(Scale9Sprite* sprite, Init&& init) {
    if (sprite == nullptr) {
        return nullptr;
    }
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

// The origin is the larger of the two origins, and the width and height are clamped at zero. For
// example, (0,0,10,10) and (5,5,10,10) give (5,5,5,5). Rectangles that do not overlap, such as
// (0,0,4,4) and (6,0,4,4), give x 6 with width max(0, 4 - 6) = 0.
Rect intersectRect(const Rect& first, const Rect& second) {
    const float x = std::max(first.origin.x, second.origin.x);
    const float y = std::max(first.origin.y, second.origin.y);
    const float width = std::max(0.0f, std::min(first.getMaxX(), second.getMaxX()) - x);
    const float height = std::max(0.0f, std::min(first.getMaxY(), second.getMaxY()) - y);
    return Rect(x, y, width, height);
}

// stretched / natural, and 0 for a region of no natural size (rather than an infinite scale).
float stretchScale(float stretched, float natural) {
    return natural != 0.0f ? stretched / natural : 0.0f;
}

} // namespace

// ---- creation ----

Scale9Sprite* Scale9Sprite::create() {
    // The image-less init always succeeds, so this returns null only when allocation fails.
    return created(new (std::nothrow) Scale9Sprite(), [](Scale9Sprite* sprite) { return sprite->init(); });
}

// The lambdas capture the arguments by reference, which is sound because `created` calls them
// before returning.
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return created(new (std::nothrow) Scale9Sprite(),
                   [&](Scale9Sprite* sprite) { return sprite->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    return created(new (std::nothrow) Scale9Sprite(),
                   [&](Scale9Sprite* sprite) { return sprite->initWithSpriteFrame(spriteFrame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return created(new (std::nothrow) Scale9Sprite(),
                   [&](Scale9Sprite* sprite) { return sprite->initWithSpriteFrameName(name, capInsets); });
}

// The slices are released first, with any running slice sent onExit, and the image after them.
Scale9Sprite::~Scale9Sprite() {
    cleanupSlicedSprites();
    exchangeRetained(_scale9Image, static_cast<Sprite*>(nullptr));
}

// ---- initialisers ----

bool Scale9Sprite::init() {
    return init(nullptr, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    Sprite* sprite = Sprite::create(file);
    if (sprite == nullptr) {
        log("Scale9Sprite: no image \"%s\"", file.c_str());
        return false;
    }
    return init(sprite, rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) {
    return initWithFile(file, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    if (sprite == nullptr) {
        log("Scale9Sprite: no sprite frame");
        return false;
    }
    // The frame's rect, rotation, trim offset and untrimmed size are all passed on, so a trimmed
    // or rotated frame is cut in its untrimmed coordinates.
    return init(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                spriteFrame->getOriginalSize(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    return initWithSpriteFrame(spriteFrame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    // A name that is not in the cache gives false without a log line, because the && stops before
    // initWithSpriteFrame is called.
    return frame != nullptr && initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name) {
    return initWithSpriteFrameName(name, Rect::ZERO);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    // Without a sprite frame there is no trim, so the offset is zero and the untrimmed size is the
    // rect's own size.
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
    return init(sprite, rect, false, capInsets);
}

// Anchored at its centre, where a layout places its background image.
bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                        const Size& originalSize, const Rect& capInsets) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // A null sprite leaves an empty node with no slices and still counts as success.
    return sprite == nullptr || updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    // A null batch node and a failed sprite creation end in the same log line and the same false.
    Sprite* sprite = batchNode != nullptr ? Sprite::createWithTexture(batchNode->getTexture()) : nullptr;
    if (sprite == nullptr) {
        log("Scale9Sprite: no batch node texture");
        return false;
    }
    return init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

// ---- the image ----

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets) {
    // The node's opacity and colour are read before the old slices go, so they can be applied
    // again to the new slices below.
    const uint8_t opacity = getOpacity();
    const Color3B color = getColor();
    cleanupSlicedSprites();
    // The protected list is emptied as well as the slice array, so the discarded slices are no
    // longer visited or drawn.
    _protectedChildren.clear();
    // When the current image is passed again, as setCapInsets and setScale9Enabled do, the
    // retained image is left untouched.
    if (sprite != _scale9Image) {
        exchangeRetained(_scale9Image, sprite);
    }
    // This failure comes after the old slices are gone, so the node is left with no slices.
    if (_scale9Image == nullptr || _scale9Image->getSpriteFrame() == nullptr) {
        return false;
    }
    Rect textureRect = rect;
    // A zero rect means the whole texture. For example, a 64x32 texture gives (0,0,64,32).
    if (textureRect.equals(Rect::ZERO)) {
        textureRect = Rect(Vec2::ZERO, _scale9Image->getTexture()->getContentSize());
    }
    Size untrimmed = originalSize;
    if (untrimmed.equals(Size::ZERO)) {
        untrimmed = textureRect.size;
    }
    _spriteRect = textureRect;
    _offset = offset;
    _spriteFrameRotated = rotated;
    _originalSize = untrimmed;
    // Every update resets the preferred size to the untrimmed size.
    _preferredSize = untrimmed;
    _capInsets = capInsets;
    _capInsetsInternal = capInsets;
    // With nine-slicing off, no slices are cut, and visit draws the whole image instead.
    if (_scale9Enabled) {
        createSlicedSprites();
    }
    setContentSize(untrimmed);
    // Colour and opacity are applied again only from the second update on. The first update leaves
    // the new slices as they were created.
    if (_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (spriteFrame == nullptr) {
        log("Scale9Sprite::setSpriteFrame: no sprite frame");
        return;
    }
    // The sprite is built from the frame's texture, and the frame's rect and trim data are passed
    // separately.
    Sprite* sprite = Sprite::createWithTexture(spriteFrame->getTexture());
    updateWithSprite(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                     spriteFrame->getOriginalSize(), capInsets);
    // The insets are derived after the update, so they use the new frame's original size.
    setInsetsFrom(capInsets);
}

void Scale9Sprite::setInsetsFrom(const Rect& capInsets) {
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    // The right and bottom insets are what is left of the original size. For example, a width of
    // 90 with inset x 30 and width 30 leaves 90 - 30 - 30 = 30.
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    // updateWithSprite resets the content size to the untrimmed size, so the current size is saved
    // here and restored at the end.
    const Size size = getContentSize();
    updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    setInsetsFrom(capInsets);
    setContentSize(size);
}

void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    // Set after setContentSize, so the preferred size holds the requested value.
    _preferredSize = size;
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    // Setting the current value returns at once, without cutting the slices again.
    if (enabled == _scale9Enabled) {
        return;
    }
    _scale9Enabled = enabled;
    cleanupSlicedSprites();
    _protectedChildren.clear();
    // Turning slicing off only discards the slices. Turning it on cuts them again from the stored
    // rect, rotation, offset, size and insets.
    if (enabled && _scale9Image != nullptr) {
        updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, _capInsets);
    }
    // Marks the positions dirty, so the next sortAllProtectedChildren places the slices again.
    _positionsAreDirty = true;
}

// ---- slices ----

template <class Call> void Scale9Sprite::forEachSlice(Call&& call) const {
    // A null entry is a slice that was not cut.
    for (Sprite* slice : _slices) {
        if (slice != nullptr) {
            call(slice);
        }
    }
}

void Scale9Sprite::cleanupSlicedSprites() {
    // Slices that are still running get onExit before they are released, because once they leave
    // the protected list the node's onExit no longer reaches them.
    forEachSlice([](Sprite* slice) {
        if (slice->isRunning()) {
            slice->onExit();
        }
    });
    for (Sprite*& slice : _slices) {
        exchangeRetained(slice, static_cast<Sprite*>(nullptr));
    }
}

void Scale9Sprite::createSlicedSprites() {
    const float w = _originalSize.width;
    const float h = _originalSize.height;
    // This is the trimmed rect's position inside the untrimmed image, rounded up. For example, an
    // untrimmed width of 100 and a trimmed width of 80 give ceil(0 + 10) = 10, and an offset x of
    // -3 gives ceil(7) = 7.
    const float shiftX = std::ceil(_offset.x + (w - _spriteRect.size.width) / 2.0f);
    const float shiftY = std::ceil(_offset.y + (h - _spriteRect.size.height) / 2.0f);
    // Zero insets fall back to thirds. For example, a 90x60 image gets the centre (30,20,30,20).
    if (_capInsetsInternal.equals(Rect::ZERO)) {
        _capInsetsInternal = Rect(w / 3.0f, h / 3.0f, w / 3.0f, h / 3.0f);
    }
    const Rect& cap = _capInsetsInternal;
    // In a rotated frame the atlas rect lies on its side, so the two shifts are subtracted from
    // the swapped axes.
    const Rect untrimmed = _spriteFrameRotated
                               ? Rect(_spriteRect.origin.x - shiftY, _spriteRect.origin.y - shiftX, w, h)
                               : Rect(_spriteRect.origin.x - shiftX, _spriteRect.origin.y - shiftY, w, h);

    const float leftWidth = cap.origin.x;
    const float centreWidth = cap.size.width;
    // The right width and the bottom height are whatever the left (or top) part and the centre
    // leave of the untrimmed size.
    const float rightWidth = untrimmed.size.width - (leftWidth + centreWidth);
    const float topHeight = cap.origin.y;
    const float centreHeight = cap.size.height;
    const float bottomHeight = untrimmed.size.height - (topHeight + centreHeight);
    const float columns[3] = {0.0f, leftWidth, leftWidth + centreWidth};
    const float widths[3] = {leftWidth, centreWidth, rightWidth};
    const float rows[3] = {0.0f, topHeight, topHeight + centreHeight};
    const float heights[3] = {topHeight, centreHeight, bottomHeight};
    // Column and row indices 0 to 2 choose the origin and extent on each axis. Row 0 is the top
    // band.
    const auto region = [&](int column, int row) {
        return Rect(columns[column], rows[row], widths[column], heights[row]);
    };
    // In the order of Slice, each by its column and row.
    std::array<Rect, 9> regions = {region(1, 1), region(1, 0), region(1, 2), region(0, 1), region(2, 1),
                                   region(0, 0), region(2, 0), region(0, 2), region(2, 2)};
    // These three whole regions are copied before clipping. Their sizes become the corner and
    // centre sizes used for placement, so the layout follows the untrimmed image.
    Rect topLeftWhole = regions[static_cast<int>(Slice::TOP_LEFT)];
    Rect centreWhole = regions[static_cast<int>(Slice::CENTRE)];
    Rect bottomRightWhole = regions[static_cast<int>(Slice::BOTTOM_RIGHT)];

    const Rect trimmed(shiftX, shiftY, _spriteRect.size.width, _spriteRect.size.height);
    // Each region is clipped to the trimmed pixels. For example, with trimmed (10,0,80,60), the
    // left region (0,20,30,20) becomes (10,20,20,20). A region lying wholly in the trimmed-off
    // margin ends up with zero width or height and is skipped below.
    if (cap.origin.x + cap.size.width <= w || cap.origin.y + cap.size.height <= h) {
        for (Rect& each : regions) {
            each = intersectRect(each, trimmed);
        }
    }

    // Translating by the untrimmed height plus origin x, then turning a quarter, moves each
    // region's origin into the rotated atlas layout. Only the origins change; the sizes stay
    // unrotated.
    if (_spriteFrameRotated) {
        AffineTransform t = AffineTransformTranslate(
            AffineTransformMakeIdentity(), untrimmed.size.height + untrimmed.origin.x, untrimmed.origin.y);
        t = AffineTransformRotate(t, kQuarterTurn);
        const auto turn = [&t](Rect& each) {
            each.origin = RectApplyAffineTransform(each, t).origin;
        };
        std::for_each(regions.begin(), regions.end(), turn);
        for (Rect* whole : {&topLeftWhole, &centreWhole, &bottomRightWhole}) {
            turn(*whole);
        }
    } else {
        // For an unrotated frame, each region simply moves by the untrimmed origin into texture
        // coordinates.
        const auto move = [&untrimmed](Rect& each) {
            each.origin = each.origin + untrimmed.origin;
        };
        std::for_each(regions.begin(), regions.end(), move);
        for (Rect* whole : {&topLeftWhole, &centreWhole, &bottomRightWhole}) {
            move(*whole);
        }
    }

    _topLeftSize = topLeftWhole.size;
    _centerSize = centreWhole.size;
    _bottomRightSize = bottomRightWhole.size;
    const Rect& centre = regions[static_cast<int>(Slice::CENTRE)];
    // The centre offset is how far the middle of the clipped centre sits from the middle of the
    // whole centre, with y up. For example, a whole centre (30,20,30,20) clipped to (30,20,25,20)
    // gives x = 42.5 - 45 = -2.5 and y = 0. In the rotated case the axes swap, giving (-oy, ox).
    if (_spriteFrameRotated) {
        const float ox =
            (centre.origin.x + centre.size.height / 2) - (centreWhole.origin.x + centreWhole.size.height / 2);
        const float oy =
            (centreWhole.origin.y + centreWhole.size.width / 2) - (centre.origin.y + centre.size.width / 2);
        _centerOffset = Vec2(-oy, ox);
    } else {
        _centerOffset = Vec2((centre.origin.x + centre.size.width / 2) -
                                 (centreWhole.origin.x + centreWhole.size.width / 2),
                             (centreWhole.origin.y + centreWhole.size.height / 2) -
                                 (centre.origin.y + centre.size.height / 2));
    }

    Texture2D* texture = _scale9Image->getTexture();
    for (std::size_t i = 0; i < regions.size(); ++i) {
        // A region with no area leaves its slice null. Slice i matches region i because the
        // regions are listed in Slice's order.
        if (regions[i].size.width <= 0.0f || regions[i].size.height <= 0.0f) {
            continue;
        }
        exchangeRetained(_slices[i], Sprite::createWithTexture(texture, regions[i], _spriteFrameRotated));
        // Each new slice marks the protected list for sorting before the next visit.
        _reorderProtectedChildDirty = true;
        _protectedChildren.pushBack(_slices[i]);
    }
}

void Scale9Sprite::updatePositions() {
    const Size& size = getContentSize();
    // The stretch is the content size minus the two whole corners. For example, content 200 wide
    // with corners 30 and 30 gives 140, and a centre 30 wide gives hs = 140 / 30 ≈ 4.67.
    const float stretchWidth = size.width - _topLeftSize.width - _bottomRightSize.width;
    const float stretchHeight = size.height - _topLeftSize.height - _bottomRightSize.height;
    const float hs = stretchScale(stretchWidth, _centerSize.width);
    const float vs = stretchScale(stretchHeight, _centerSize.height);
    // The stretched centre size equals the stretch, or 0 when the centre has no natural size.
    const float rw = _centerSize.width * hs;
    const float rh = _centerSize.height * vs;
    const float l = _topLeftSize.width;
    const float b = _bottomRightSize.height;
    // The centre offset is scaled like the centre itself, so clipped edges and the clipped centre
    // stay lined up in the stretched box.
    const float cox = _centerOffset.x * hs;
    const float coy = _centerOffset.y * vs;

    struct Placement {
        Slice slice;
        Vec2 anchor;
        Vec2 position;
        bool scaleX;
        bool scaleY;
    };
    // Each slice is anchored on the side that touches the centre box [l, l+rw] × [b, b+rh].
    // Corners keep their natural size outside that box, edges scale only along their length, and
    // the centre scales both ways. For example, with l 30 and rw 140, the right-hand slices start
    // at x 170.
    const Placement placements[] = {
        {Slice::BOTTOM_LEFT, Vec2(1, 1), Vec2(l, b), false, false},
        {Slice::BOTTOM_RIGHT, Vec2(0, 1), Vec2(l + rw, b), false, false},
        {Slice::TOP_LEFT, Vec2(1, 0), Vec2(l, b + rh), false, false},
        {Slice::TOP_RIGHT, Vec2(0, 0), Vec2(l + rw, b + rh), false, false},
        {Slice::LEFT, Vec2(1, 0.5f), Vec2(l, b + rh / 2 + coy), false, true},
        {Slice::RIGHT, Vec2(0, 0.5f), Vec2(l + rw, b + rh / 2 + coy), false, true},
        {Slice::TOP, Vec2(0.5f, 0), Vec2(l + rw / 2 + cox, b + rh), true, false},
        {Slice::BOTTOM, Vec2(0.5f, 1), Vec2(l + rw / 2 + cox, b), true, false},
        {Slice::CENTRE, Vec2(0.5f, 0.5f), Vec2(l + rw / 2 + cox, b + rh / 2 + coy), true, true},
    };
    for (const Placement& placement : placements) {
        Sprite* slice = getSlice(placement.slice);
        if (slice == nullptr) {
            continue;
        }
        slice->setAnchorPoint(placement.anchor);
        slice->setPosition(placement.position.x, placement.position.y);
        if (placement.scaleX) {
            slice->setScaleX(hs);
        }
        if (placement.scaleY) {
            slice->setScaleY(vs);
        }
    }
}

void Scale9Sprite::adjustScale9ImagePosition() {
    // With slicing off, the image's anchor point is placed at the same fraction of the content
    // size. For example, anchor (0.5,0.5) on 200x100 gives (100,50).
    if (_scale9Image != nullptr) {
        const Size& size = getContentSize();
        const Vec2& anchor = _scale9Image->getAnchorPoint();
        _scale9Image->setPosition(size.width * anchor.x, size.height * anchor.y);
    }
}

void Scale9Sprite::sortAllProtectedChildren() {
    // Slices are placed lazily here, at most once per size or anchor change, before the list is
    // sorted.
    if (_positionsAreDirty) {
        updatePositions();
        adjustScale9ImagePosition();
        _positionsAreDirty = false;
    }
    if (_reorderProtectedChildDirty) {
        // The list is sorted only after slices have been added since the last sort.
        std::sort(_protectedChildren.begin(), _protectedChildren.end(), nodeComparisonLess);
        _reorderProtectedChildDirty = false;
    }
}

// ---- flips ----

// The magnitude of the scale is kept both ways, so that unflipping undoes flipping.
void Scale9Sprite::setFlippedX(bool flipped) {
    // With slicing on, the node's own scale is negated, which also mirrors the ordinary children
    // drawn under it.
    _flippedX = flipped;
    if (_scale9Enabled) {
        const float magnitude = std::fabs(getScaleX());
        setScaleX(flipped ? -magnitude : magnitude);
    } else if (_scale9Image != nullptr) {
        _scale9Image->setFlippedX(flipped);
    }
}

void Scale9Sprite::setFlippedY(bool flipped) {
    _flippedY = flipped;
    if (_scale9Enabled) {
        const float magnitude = std::fabs(getScaleY());
        setScaleY(flipped ? -magnitude : magnitude);
    } else if (_scale9Image != nullptr) {
        _scale9Image->setFlippedY(flipped);
    }
}

// ---- node operations ----

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    // With slicing on, the anchor does not affect the slices, which are placed from the content
    // origin. With slicing off, the image copies the anchor and is placed again.
    Node::setAnchorPoint(anchorPoint);
    if (!_scale9Enabled && _scale9Image != nullptr) {
        _scale9Image->setAnchorPoint(anchorPoint);
        _positionsAreDirty = true;
    }
}

void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    _positionsAreDirty = true;
}

void Scale9Sprite::onEnter() {
    // When a script handler takes onEnter, neither the node nor its slices are entered.
    if (offerEnterToScriptExtended()) {
        return;
    }
    Node::onEnter();
    // The slices are not ordinary children, so each lifecycle call is forwarded to them by hand.
    forEachChild(_protectedChildren, [](Node* child) { child->onEnter(); });
}

void Scale9Sprite::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    forEachChild(_protectedChildren, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Scale9Sprite::onExit() {
    Node::onExit();
    forEachChild(_protectedChildren, [](Node* child) { child->onExit(); });
}

void Scale9Sprite::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    forEachChild(_protectedChildren, [](Node* child) { child->onExitTransitionDidStart(); });
}

void Scale9Sprite::cleanup() {
    Node::cleanup();
    forEachChild(_protectedChildren, [](Node* child) { child->cleanup(); });
}

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible()) {
        return;
    }
    // The draw order is: ordinary children from the start of their list, then slices from the
    // start of theirs (or the image if its z is negative), then the node's own draw, then the
    // remaining slices or the image, then the remaining ordinary children. Each second pass starts
    // at the index the first pass returned.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    MatrixStack& stack = MatrixStack::shared();
    stack.push(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    stack.load(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, getModelViewTransform());
    sortAllChildren();
    sortAllProtectedChildren();

    const Mat4& transform = getModelViewTransform();
    const Vector<Node*>& children = getChildren();
    const ssize_t ordinary = visitChildrenFrom(children, 0, renderer, transform, flags, true);
    ssize_t slices = 0;
    // With slicing off, an image with negative local z is drawn before the node's own draw, and
    // otherwise after it.
    const bool imageBelow = _scale9Image != nullptr && _scale9Image->getLocalZOrder() < 0;
    if (_scale9Enabled) {
        slices = visitChildrenFrom(_protectedChildren, 0, renderer, transform, flags, true);
    } else if (imageBelow) {
        _scale9Image->visit(renderer, transform, flags);
    }
    if (isVisitableByVisitingCamera()) {
        draw(renderer, transform, flags);
    }
    if (_scale9Enabled) {
        visitChildrenFrom(_protectedChildren, slices, renderer, transform, flags, false);
    } else if (_scale9Image != nullptr && !imageBelow) {
        _scale9Image->visit(renderer, transform, flags);
    }
    visitChildrenFrom(children, ordinary, renderer, transform, flags, false);
    // Pops the model-view matrix pushed above, so the parent's matrix is back in place for its
    // later siblings.
    stack.pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// ---- colour and opacity ----

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    // The image and the slices are not ordinary children, so the displayed opacity is passed to
    // them here.
    const uint8_t opacity = getDisplayedOpacity();
    if (_scale9Image != nullptr) {
        _scale9Image->updateDisplayedOpacity(opacity);
    }
    forEachChild(_protectedChildren, [opacity](Node* child) { child->updateDisplayedOpacity(opacity); });
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    const Color3B color = getDisplayedColor();
    if (_scale9Image != nullptr) {
        _scale9Image->updateDisplayedColor(color);
    }
    forEachChild(_protectedChildren, [&color](Node* child) { child->updateDisplayedColor(color); });
}

void Scale9Sprite::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    // With cascading off, the slices go back to full opacity, 255.
    forEachChild(_protectedChildren, [](Node* child) { child->updateDisplayedOpacity(255); });
}

void Scale9Sprite::disableCascadeColor() {
    Node::disableCascadeColor();
    // With colour cascading off, the slices and the image go back to white.
    forEachChild(_protectedChildren, [](Node* child) { child->updateDisplayedColor(Color3B::WHITE); });
    if (_scale9Image != nullptr) {
        _scale9Image->updateDisplayedColor(Color3B::WHITE);
    }
}

} // namespace kovra::ui
