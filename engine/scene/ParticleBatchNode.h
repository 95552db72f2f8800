// ParticleBatchNode: the texture atlas that particle systems in a batch write their quads into.
#pragma once

#include "engine/scene/Node.h"

namespace kovra {

class Texture2D;
class TextureAtlas;

// Holds the atlas and its texture for the particle systems that join it; each system writes its quads
// from its own atlas index on. Adding systems as children, drawing the atlas and managing its room are
// not part of this engine. Main thread only.
class ParticleBatchNode : public Node {
public:
    // Autoreleased; null when the atlas can't be made (a capacity outside 0..TextureAtlas::kMaxCapacity).
    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity);

    ~ParticleBatchNode() override;
    bool initWithTexture(Texture2D* texture, int capacity);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    Texture2D* getTexture() const;
    // Moves every corner of the quad at the index to x = y = 0, so that it covers nothing. An index
    // outside the atlas is refused with a log line.
    void disableParticle(int particleIndex);

protected:
    ParticleBatchNode() = default;

private:
    TextureAtlas* _textureAtlas = nullptr; // retained
};

} // namespace kovra
