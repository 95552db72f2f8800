// Primitive command.
#include "engine/renderer/PrimitiveCommand.h"

#include "engine/renderer/Primitive.h"
#include "engine/renderer/Renderer.h"

namespace kovra {

// Tags the command so that the renderer dispatches it as a primitive command.
PrimitiveCommand::PrimitiveCommand() : RenderCommand(Type::PRIMITIVE_COMMAND) {}

void PrimitiveCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, Primitive* primitive, const Mat4& mv) {
    // Only pointers are stored and nothing is retained, so the primitive and program state must
    // outlive the frame.
    _globalOrder = globalOrder;
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _primitive = primitive;
    _mv = mv;
}

void PrimitiveCommand::execute() const {
    if (_primitive == nullptr) {
        return;
    }
    // The material is applied before the draw, so it is also set when the draw is then refused.
    RenderMaterial::apply(_textureID, _blendType, _glProgramState, _mv);
    if (!_primitive->draw()) {
        return;
    }
    // Statistics are counted only for a draw that ran and only when a current renderer exists; the
    // vertex count is the primitive's count.
    if (Renderer* renderer = Renderer::getCurrent()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_primitive->getCount());
    }
}

} // namespace kovra
