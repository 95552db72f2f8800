// SpriteBatchNode: the node that draws all of its descendant sprites from one texture atlas with one
// batch command.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

class Renderer;
class Texture2D;
class TextureAtlas;

// Keeps one quad per descendant sprite in its atlas, in drawing order: the depth-first order of the
// sprite tree sorted by local Z, each sprite after its children of negative Z. Descendant i has atlas
// index i. The children are not visited: each frame the sprites that moved rewrite their quads and
// the atlas is drawn in one call. The capacity grows by a third (plus one) when full, up to the
// atlas's largest capacity; children that would not fit, and nodes that are not sprites, are refused
// with a log line. Main thread only.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    // Autoreleased; null when the atlas cannot be made (a capacity above the atlas's largest).
    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);

    // Detached descendants return to drawing themselves.
    ~SpriteBatchNode() override;
    // An empty texture and the default capacity.
    bool init() override;
    // Capacity 0 means the default. False, logged, when the atlas cannot be made.
    virtual bool initWithTexture(Texture2D* texture, ssize_t capacity);
    std::string getDescription() const override;

    // ---- texture and blending ----
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Descendant i is the sprite of atlas quad i.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // ---- sprites ----
    // The node as a sprite when it and its whole subtree are sprites that fit the atlas; otherwise
    // null, with a log line.
    Sprite* batchableSprite(Node* node) const;
    // Adds the sprite and its subtree, depth first, at the end of the atlas and the descendants.
    void appendChild(Sprite* sprite);
    // Puts the sprite's quad at the index without entering it among the descendants (labels keep
    // their letters so). An index beyond the quads in use or the largest capacity is refused.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // Takes the sprite and its subtree out of the atlas and the descendants, closing the gap.
    void removeSpriteFromAtlas(Sprite* sprite);
    // Marks the children for sorting, and with it the atlas for reordering.
    void reorderBatch(bool reorder);

    // ---- children: sprites only ----
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    using Node::addChild;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Nothing when the child already has that local Z.
    void reorderChild(Node* child, int localZOrder) override;
    // Sorts the sprite tree and moves the quads into its drawing order.
    void sortAllChildren() override;

    // ---- drawing ----
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // Lets the sprites that moved update their quads, then submits the atlas.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    SpriteBatchNode() = default;

    void updateBlendFunc();

private:
    // Grows the atlas to hold at least one more quad; false, logged, at the largest capacity.
    bool increaseAtlasCapacity();
    // The node that is added after the node's add has taken it.
    void didAddChild(Node* child);
    // Gives the sprite and its subtree consecutive atlas positions from index on, in drawing order.
    void updateAtlasIndex(Sprite* sprite, ssize_t* index);
    // Puts the sprite at the index: its quad and descendant entry change places with the index's.
    void placeAt(Sprite* sprite, ssize_t* index);
    void swap(ssize_t oldIndex, ssize_t newIndex);

    TextureAtlas* _textureAtlas = nullptr; // retained
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants; // not retained: the tree holds them
    bool _reorderChildDirty = false;   // the children must be sorted (Node keeps its own flag private)
};

} // namespace kovra
