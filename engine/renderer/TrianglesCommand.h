// The render command of indexed triangles under one material.
#pragma once

#include "engine/math/Mat4.h"
#include "engine/math/VertexTypes.h"
#include "engine/renderer/RenderCommand.h"

#include <cstdint>
#include <sys/types.h>

namespace kovra {

// Batched like quads, into the renderer's triangle buffers: the vertices are moved by the model-view
// on the CPU and the indices rebased onto the batch. Indices are 16-bit, so a command addresses at
// most 65536 vertices; more indices than one batch holds are drawn in several calls.
class TrianglesCommand : public RenderCommand {
public:
    // The caller's vertices and indices, which must live until the frame is rendered.
    struct Triangles {
        const V3F_C4B_T2F* verts = nullptr;
        const uint16_t* indices = nullptr;
        ssize_t vertCount = 0;
        ssize_t indexCount = 0;
    };

    TrianglesCommand();

    // The material id is kept while texture, program state and blend function are unchanged, as for
    // quad commands.
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, const Triangles& triangles, const Mat4& mv);

    void useMaterial() const { _material.apply(_mv); }

    uint32_t getMaterialID() const { return _material.getID(); }
    uint32_t getTextureID() const { return _material.getTexture(); }
    GLProgramState* getGLProgramState() const { return _material.getProgramState(); }
    const BlendFunc& getBlendType() const { return _material.getBlend(); }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const uint16_t* getIndices() const { return _triangles.indices; }
    ssize_t getVertexCount() const { return _triangles.vertCount; }
    ssize_t getIndexCount() const { return _triangles.indexCount; }
    const Mat4& getModelView() const { return _mv; }

private:
    RenderMaterial _material;
    Triangles _triangles;
    Mat4 _mv;
};

} // namespace kovra
