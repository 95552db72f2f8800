// The particle batch node: its atlas, and hiding the quad of a particle that died.
#include "engine/scene/ParticleBatchNode.h"

#include "engine/core/Log.h"
#include "engine/renderer/TextureAtlas.h"

#include <new>

namespace kovra {

// Creation happens in two phases. A node whose init fails is deleted directly, because it never
// entered the autorelease pool. Only a fully initialised node is autoreleased before it is handed
// back.
ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity) {
    auto* node = new (std::nothrow) ParticleBatchNode();
    if (node == nullptr) {
        return nullptr;
    }
    if (!node->initWithTexture(texture, capacity)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

ParticleBatchNode::~ParticleBatchNode() {
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
}

// This can run again on a live node. The new atlas is retained before the old one is released. A
// failed creation returns before touching `_textureAtlas`, so the previous atlas stays in use.
bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity) {
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, capacity);
    if (atlas == nullptr) {
        log("ParticleBatchNode: no atlas of %d quads", capacity);
        return false;
    }
    atlas->retain();
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
    _textureAtlas = atlas;
    return true;
}

Texture2D* ParticleBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::disableParticle(int particleIndex) {
    // The bounds come from the atlas capacity, not from how many quads are in use. A missing atlas
    // is refused the same way as a bad index.
    if (_textureAtlas == nullptr || particleIndex < 0 || particleIndex >= _textureAtlas->getCapacity()) {
        log("ParticleBatchNode: no quad %d to disable", particleIndex);
        return;
    }
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[particleIndex];
    // Only the x and y of each corner's position are zeroed. Colours, texture coordinates and z
    // are left as they were, so all four corners collapse onto one point.
    for (V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        corner->vertices.x = 0.0f;
        corner->vertices.y = 0.0f;
    }
}

} // namespace kovra
