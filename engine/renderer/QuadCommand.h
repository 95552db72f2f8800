// The render command of sprites and particles: an array of quads under one material.
#pragma once

#include "engine/math/Mat4.h"
#include "engine/math/VertexTypes.h"
#include "engine/renderer/RenderCommand.h"

#include <sys/types.h>

namespace kovra {

// The renderer copies the quads into its batch, moves them by the model-view on the CPU, and merges
// neighbours of the same non-zero material id into one draw call. A command bigger than the batch
// is drawn in several calls.
class QuadCommand : public RenderCommand {
public:
    QuadCommand();

    // The quads stay the caller's and must live until the frame is rendered. The material id is
    // kept while texture, program state and blend function are unchanged (see RenderMaterial::set).
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, const V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv);

    void useMaterial() const { _material.apply(_mv); }

    // 0 when the command never joins a neighbour's draw call.
    uint32_t getMaterialID() const { return _material.getID(); }
    uint32_t getTextureID() const { return _material.getTexture(); }
    GLProgramState* getGLProgramState() const { return _material.getProgramState(); }
    const BlendFunc& getBlendType() const { return _material.getBlend(); }
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    ssize_t getQuadCount() const { return _quadCount; }
    const Mat4& getModelView() const { return _mv; }

private:
    RenderMaterial _material;
    const V3F_C4B_T2F_Quad* _quads = nullptr; // in node space; not owned
    ssize_t _quadCount = 0;
    Mat4 _mv;
};

} // namespace kovra
