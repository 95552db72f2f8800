// Triangles command.
#include "engine/renderer/TrianglesCommand.h"

namespace kovra {

TrianglesCommand::TrianglesCommand() : RenderCommand(Type::TRIANGLES_COMMAND) {}

// Only the Triangles descriptor is copied, meaning its pointers and counts; the vertex and index
// arrays stay the caller's, and the command reads them through those pointers later.
void TrianglesCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, const Triangles& triangles, const Mat4& mv) {
    _globalOrder = globalOrder;
    _triangles = triangles;
    _mv = mv;
    _material.set(textureID, glProgramState, blendType);
}

} // namespace kovra
