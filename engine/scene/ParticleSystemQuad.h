// ParticleSystemQuad: the drawable particle system, one textured quad per particle, all live quads
// drawn by one quad command.
#pragma once

#include "engine/math/Rect.h"
#include "engine/math/VertexTypes.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/ParticleSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

// Keeps a quad per particle slot, rewrites the quads of the live particles during each step and hands
// them to the renderer as one quad command with the program "ShaderPositionTextureColor_noMVP", which
// batches it with neighbours of the same material. A vertex and an index buffer (with a vertex-array
// object where shareable ones exist) mirror the quads. In a batch node the quads live in the batch's
// atlas instead. Needs a current GL context from init to destruction. Main thread only.
class ParticleSystemQuad : public ParticleSystem {
public:
    // Autoreleased; null when allocation or loading fails.
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ~ParticleSystemQuad() override;
    std::string getDescription() const override;

    bool initWithTotalParticles(int numberOfParticles) override;
    // The whole texture.
    void setTexture(Texture2D* texture) override;
    // A rectangle of the texture, in points; the same GL texture only redoes the texture coordinates.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    // Texture coordinates of the whole texture; nothing without one.
    void updateTexCoords();
    // Growing reallocates every array and loses the live particles; shrinking only lowers the limit.
    // Either way the emission rate is recomputed and the system reset. Clamped to 1..kMaxParticles.
    void setTotalParticles(int totalParticles) override;
    // Joining copies the quads into the batch's atlas from the atlas index on, and is refused with a
    // log line when the atlas has no room for them; leaving takes the batch's texture.
    void setBatchNode(ParticleBatchNode* batchNode) override;

    void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition) override;
    // Refills the vertex buffer from the quads.
    void postStep() override;
    // One quad command for the live particles; none without any.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The own quads (empty in a batch node), live particles first after a step.
    const std::vector<V3F_C4B_T2F_Quad>& getQuads() const { return _quads; }

protected:
    ParticleSystemQuad() = default;

    // Texture coordinates of the rectangle (points) on every slot.
    void initTexCoordsWithRect(const Rect& rect);

private:
    // Zeroed quads and indices for every allocated slot.
    void allocMemory();
    void initIndices();
    void setupBuffers();
    void deleteBuffers();
    // The quads of all allocated slots: the own ones or the batch atlas's from the atlas index; null
    // when the atlas has no room for them.
    V3F_C4B_T2F_Quad* slotQuads();
    bool batchHasRoom(const ParticleBatchNode* batchNode, int slots) const;

    std::vector<V3F_C4B_T2F_Quad> _quads;
    std::vector<uint16_t> _indices; // six per slot
    GLuint _vao = 0;
    GLuint _buffersVBO[2] = {}; // vertices, indices
    bool _useVAO = false;       // as the configuration said when the buffers were made
    QuadCommand _quadCommand;
};

} // namespace kovra
