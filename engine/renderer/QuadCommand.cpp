// Quad command.
#include "engine/renderer/QuadCommand.h"

namespace kovra {

QuadCommand::QuadCommand() : RenderCommand(Type::QUAD_COMMAND) {}

void QuadCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, const V3F_C4B_T2F_Quad* quads, ssize_t quadCount,
                       const Mat4& mv) {
    _globalOrder = globalOrder;
    _quads = quads;
    _quadCount = quadCount;
    _mv = mv;
    // The material recomputes its batching id only when texture, program state, blend or uniform
    // presence changed.
    _material.set(textureID, glProgramState, blendType);
}

} // namespace kovra
