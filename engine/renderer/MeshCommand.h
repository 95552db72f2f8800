// The render command of a 3D mesh drawn from its own buffers, batched with neighbours of its material.
#pragma once

#include "engine/math/Mat4.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/RenderCommand.h"

#include <cstdint>
#include <sys/types.h>

namespace kovra {

// The renderer sets up a mesh's buffers and render state once for a run of meshes of one material
// (preBatchDraw), draws each (batchDraw) and restores the state after the run (postBatchDraw); the
// transparent pass draws each on its own (execute). Face culling, depth test and depth writes are
// process-wide state that the meshes share.
class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand() override;
    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    // The buffers and program state stay the caller's.
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, uint32_t vertexBuffer, uint32_t indexBuffer, uint32_t primitive,
              uint32_t indexFormat, ssize_t indexCount, const Mat4& mv);

    void setCullFaceEnabled(bool enabled) { _cullFaceEnabled = enabled; }
    void setCullFace(uint32_t cullFace) { _cullFace = cullFace; }
    void setDepthTestEnabled(bool enabled) { _depthTestEnabled = enabled; }
    void setDepthWriteEnabled(bool enabled) { _depthWriteEnabled = enabled; }
    // Sent as "u_color".
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    // Lights whose flag shares a bit with the mask light the mesh.
    void setLightMask(uint32_t lightMask) { _lightMask = lightMask; }
    // The skinning joints, three rows each, sent as "u_matrixPalette" when both are set; the rows
    // stay the caller's.
    void setMatrixPalette(const Vec4* palette) { _matrixPalette = palette; }
    void setMatrixPaletteSize(int rows) { _matrixPaletteSize = rows; }

    void preBatchDraw();
    void batchDraw() const;
    void postBatchDraw() const;
    void execute() const;

    // Meshes of equal non-zero id share their set-up: program, texture, blend and buffers.
    uint32_t getMaterialID() const { return _materialID; }
    uint32_t getLightMask() const { return _lightMask; }

    // Empties the process-wide light uniform arrays, each as long as the configuration's maximum of
    // its kind of light.
    static void resetLightUniformValues();

private:
    void genMaterialID();
    void buildVAO();
    void releaseVAO();
    void applyRenderState() const;
    static void restoreRenderState();
    void bindBuffers() const;
    void drawAndCount() const;
    // "u_color" and the matrix palette into the program state.
    void setUniforms() const;
    // The running scene's lights into the program: with normals, the light uniform arrays and the
    // ambient sum; without, "u_color" tinted by the ambient lights alone.
    void setLightUniforms() const;
    void applyLights() const;

    uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr; // not owned
    BlendFunc _blendType = BlendFunc::DISABLE;
    Vec4 _displayColor{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t _materialID = 0;
    uint32_t _vao = 0; // 0 until built
    uint32_t _vertexBuffer = 0;
    uint32_t _indexBuffer = 0;
    uint32_t _primitive = 0;   // GL primitive mode
    uint32_t _indexFormat = 0; // GL index type
    ssize_t _indexCount = 0;
    bool _cullFaceEnabled = false;
    uint32_t _cullFace = 0;
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = false;
    Mat4 _mv;
    uint32_t _lightMask = 0;
    const Vec4* _matrixPalette = nullptr; // not owned
    int _matrixPaletteSize = 0;           // rows of vec4
};

} // namespace kovra
