// Sprite batch nodes: the atlas of descendant quads, its order, and the one batch command.
#include "engine/scene/SpriteBatchNode.h"

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

#include <algorithm>
#include <new>
#include <utility>

namespace kovra {
namespace {

// The sprites in the subtree of the node, itself included; -1 when a node of it is not a sprite.
ssize_t spritesIn(Node* node) {
    // Any non-sprite below makes the whole count -1; a sprite with two sprite children, one of
    // them holding one sprite, counts 4.
    if (dynamic_cast<Sprite*>(node) == nullptr) {
        return -1;
    }
    ssize_t count = 1;
    for (Node* child : node->getChildren()) {
        const ssize_t below = spritesIn(child);
        if (below < 0) {
            return -1;
        }
        count += below;
    }
    return count;
}

bool premultiplied(const Texture2D* texture) {
    return texture != nullptr && texture->hasPremultipliedAlpha();
}

} // namespace

// ---- Creation ----

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
    auto* batchNode = new (std::nothrow) SpriteBatchNode();
    if (batchNode == nullptr) {
        return nullptr;
    }
    // Never autoreleased yet, so a failed init deletes it directly.
    if (!batchNode->initWithTexture(texture, capacity)) {
        delete batchNode;
        return nullptr;
    }
    // The caller does not own the result and must retain it to keep it past the autorelease pool.
    batchNode->autorelease();
    return batchNode;
}

SpriteBatchNode::~SpriteBatchNode() {
    for (Sprite* sprite : _descendants) {
        sprite->setBatchNode(nullptr);
    }
    // Released only after every descendant has been detached.
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
}

bool SpriteBatchNode::init() {
    auto* texture = new Texture2D();
    texture->autorelease();
    return initWithTexture(texture, 0);
}

// The atlas logs a capacity it cannot take.
bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
    // Capacity 0 asks the atlas for 29 quads; any other value, negative included, goes to it as
    // given.
    const ssize_t quads = capacity == 0 ? DEFAULT_CAPACITY : capacity;
    auto* atlas = new TextureAtlas();
    // Built before the old atlas is released, so a failed re-init keeps the current one.
    if (!atlas->initWithTexture(texture, quads)) {
        atlas->release();
        return false;
    }
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
    _textureAtlas = atlas;
    // Follows the assignment: the blend function is derived from the atlas's texture.
    updateBlendFunc();
    getChildren().reserve(quads);
    _descendants.reserve(static_cast<size_t>(quads));
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

std::string SpriteBatchNode::getDescription() const {
    return StringUtils::format("<SpriteBatchNode | tag = %d>", getTag());
}

// ---- Texture and blending ----

Texture2D* SpriteBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) {
        return;
    }
    _textureAtlas->setTexture(texture);
    // Replaces any blend function set through setBlendFunc.
    updateBlendFunc();
}

void SpriteBatchNode::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
}

const BlendFunc& SpriteBatchNode::getBlendFunc() const {
    return _blendFunc;
}

void SpriteBatchNode::updateBlendFunc() {
    const bool alphaPremultiplied = premultiplied(getTexture());
    _blendFunc = alphaPremultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setOpacityModifyRGB(alphaPremultiplied);
}

// ---- Sprites ----

Sprite* SpriteBatchNode::batchableSprite(Node* node) const {
    // A null node is refused and logged like a tree that is not all sprites.
    const ssize_t count = node != nullptr ? spritesIn(node) : -1;
    if (count < 0) {
        log("SpriteBatchNode: refused %s, which is not a tree of sprites",
            node != nullptr ? node->getDescription().c_str() : "a null node");
        return nullptr;
    }
    // Checked against the largest capacity, not the current one, because appending grows the
    // atlas.
    if (_textureAtlas == nullptr || _textureAtlas->getTotalQuads() + count > TextureAtlas::kMaxCapacity) {
        log("SpriteBatchNode: refused %zd more sprites, the atlas holds at most %zd", count,
            TextureAtlas::kMaxCapacity);
        return nullptr;
    }
    // A count of zero or more means the node is a sprite, so this cast is not null.
    return dynamic_cast<Sprite*>(node);
}

bool SpriteBatchNode::increaseAtlasCapacity() {
    const ssize_t capacity = _textureAtlas->getCapacity();
    // Growth by a third plus one: 29 becomes 40, 2 becomes 4, 0 becomes 1.
    const ssize_t grown = std::min((capacity + 1) * 4 / 3, TextureAtlas::kMaxCapacity);
    // At the largest capacity grown is no larger than capacity.
    if (grown <= capacity || !_textureAtlas->resizeCapacity(grown)) {
        log("SpriteBatchNode: the atlas cannot grow beyond %zd quads", capacity);
        return false;
    }
    return true;
}

void SpriteBatchNode::appendChild(Sprite* sprite) {
    if (sprite == nullptr || _textureAtlas == nullptr) {
        return;
    }
    // Set before the capacity check, so a refused append still asks for a sort.
    _reorderChildDirty = true;
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity() && !increaseAtlasCapacity()) {
        return;
    }
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    _descendants.push_back(sprite);
    // Position in the descendants equals atlas index, so descendant i stays the sprite of quad i.
    const auto index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    // Depth first after the parent; a non-sprite child casts to null and is ignored by the check
    // above.
    for (Node* child : sprite->getChildren()) {
        appendChild(dynamic_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (sprite == nullptr || _textureAtlas == nullptr) {
        return;
    }
    // An index equal to the quads in use appends at the end; a larger one would leave a gap.
    if (index < 0 || index > _textureAtlas->getTotalQuads() || index >= TextureAtlas::kMaxCapacity) {
        log("SpriteBatchNode::insertQuadFromSprite: refused index %zd of %zd quads", index,
            _textureAtlas->getTotalQuads());
        return;
    }
    // Grows until a slot is free and the index lies within capacity; a failed growth drops the
    // quad.
    while (index >= _textureAtlas->getCapacity() ||
           _textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) {
        if (!increaseAtlasCapacity()) {
            return;
        }
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    // The null check also ends the recursion at non-sprite children.
    if (sprite == nullptr || sprite->getBatchNode() != this) {
        return;
    }
    const ssize_t index = sprite->getAtlasIndex();
    if (index >= 0 && index < _textureAtlas->getTotalQuads()) {
        _textureAtlas->removeQuadAtIndex(index);
    }
    sprite->setBatchNode(nullptr);
    const auto found = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (found != _descendants.end()) {
        // Later descendants move down one as the atlas closes its gap: removing index 2 of 5 turns
        // 3 and 4 into 2 and 3.
        for (auto later = found + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(found);
    }
    // Their indices were already shifted by the parent's removal, so each names its current quad.
    for (Node* child : sprite->getChildren()) {
        removeSpriteFromAtlas(dynamic_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::reorderBatch(bool reorder) {
    _reorderChildDirty = reorder;
}

// ---- Children ----

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag) {
    if (child != nullptr && batchableSprite(child) == nullptr) {
        return;
    }
    Node::addChild(child, localZOrder, tag);
    // Runs after the node's add, so a child the base class refused never enters the atlas.
    didAddChild(child);
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child != nullptr && batchableSprite(child) == nullptr) {
        return;
    }
    Node::addChild(child, localZOrder, name);
    didAddChild(child);
}

// Follows the node's add, which may have refused the child.
void SpriteBatchNode::didAddChild(Node* child) {
    if (child != nullptr && child->getParent() == this) {
        appendChild(dynamic_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (child == nullptr) {
        return;
    }
    if (child->getParent() == this) {
        // Direct children only; their subtrees follow through removeSpriteFromAtlas.
        removeSpriteFromAtlas(dynamic_cast<Sprite*>(child));
    }
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    for (Sprite* sprite : _descendants) {
        // Links are cleared before the node's removal, which may free the sprites.
        sprite->setBatchNode(nullptr);
    }
    _descendants.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
    if (_textureAtlas != nullptr) {
        _textureAtlas->removeAllQuads();
    }
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder) {
    if (child != nullptr && child->getLocalZOrder() == localZOrder) {
        return;
    }
    Node::reorderChild(child, localZOrder);
    if (child != nullptr && child->getParent() == this) {
        _reorderChildDirty = true;
    }
}

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    Vector<Node*>& children = getChildren();
    // Stable, so children of equal Z keep their arrival order.
    std::stable_sort(children.begin(), children.end(), nodeComparisonLess);
    for (ssize_t i = 0; i < children.size(); ++i) {
        // Each child sorts its own children first, so the walk below sees the whole tree sorted.
        children.at(i)->sortAllChildren();
    }
    // One running index across all children gives the tree consecutive positions from 0.
    ssize_t index = 0;
    for (ssize_t i = 0; i < children.size(); ++i) {
        if (auto* sprite = dynamic_cast<Sprite*>(children.at(i))) {
            updateAtlasIndex(sprite, &index);
        }
    }
    _reorderChildDirty = false;
}

// A sprite comes after its children of negative Z and before the others.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* index) {
    bool placed = false;
    for (Node* child : sprite->getChildren()) {
        // Children of Z -1, 0 and 2 place the first child's subtree, then the sprite, then the
        // rest; with only negative children, or none, the sprite goes last.
        if (!placed && child->getLocalZOrder() >= 0) {
            placeAt(sprite, index);
            placed = true;
        }
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            updateAtlasIndex(childSprite, index);
        }
    }
    if (!placed) {
        placeAt(sprite, index);
    }
}

// Arrival is reset so that a later stable sort keeps the order reached here.
void SpriteBatchNode::placeAt(Sprite* sprite, ssize_t* index) {
    const ssize_t oldIndex = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*index);
    sprite->setOrderOfArrival(0);
    if (oldIndex != *index) {
        // The quad at the target position moves to the sprite's old slot, so none is lost.
        swap(oldIndex, *index);
    }
    ++*index;
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex) {
    const ssize_t count = std::min(static_cast<ssize_t>(_descendants.size()), _textureAtlas->getTotalQuads());
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count) {
        log("SpriteBatchNode: refused to swap atlas quads %zd and %zd of %zd", oldIndex, newIndex, count);
        return;
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // The sprite leaving newIndex takes oldIndex; the one arriving had its index set by placeAt.
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

// ---- Drawing ----

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Children are never visited one by one, so this check hides the whole batch.
    if (!isVisible() || !isVisitableByVisitingCamera()) {
        return;
    }
    // Sorting first puts the quads in drawing order for this frame's command.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    MatrixStack& stack = MatrixStack::shared();
    // Pushed for the draw and popped after, leaving the stack as found.
    stack.push(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    stack.load(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, getModelViewTransform());
    draw(renderer, getModelViewTransform(), flags);
    stack.pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    // Nothing is submitted without a renderer, an atlas or any quad.
    if (renderer == nullptr || _textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0) {
        return;
    }
    // Comes before the command is built, so the quads submitted are this frame's.
    Node::updateTransform();
    // Re-initialised every frame so its Z, program, blend function and transform are current.
    _batchCommand.init(getGlobalZOrder(), getGLProgram(), _blendFunc, _textureAtlas, transform);
    renderer->addCommand(&_batchCommand);
}

} // namespace kovra
