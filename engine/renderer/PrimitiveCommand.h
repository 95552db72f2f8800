// The render command that draws a primitive from its own buffers.
#pragma once

#include "engine/math/Mat4.h"
#include "engine/renderer/RenderCommand.h"

namespace kovra {

class Primitive;

// Drawn on its own after the renderer's pending batches, with one draw call that it counts in the
// current renderer's statistics.
class PrimitiveCommand : public RenderCommand {
public:
    PrimitiveCommand();

    // The primitive and program state stay the caller's and must live until the frame is rendered.
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, Primitive* primitive, const Mat4& mv);
    // Nothing without a primitive, or when the primitive refuses its range.
    void execute() const;

    uint32_t getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    Primitive* getPrimitive() const { return _primitive; }
    const Mat4& getModelView() const { return _mv; }

private:
    uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr; // not owned
    BlendFunc _blendType = BlendFunc::DISABLE;
    Primitive* _primitive = nullptr; // not owned
    Mat4 _mv;
};

} // namespace kovra
