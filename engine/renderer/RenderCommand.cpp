// Render command base and the batching material.
#include "engine/renderer/RenderCommand.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"

#include <xxhash.h>

namespace kovra {
namespace {

bool holdsUniformValues(const GLProgramState* programState) {
    // A null program state counts as holding no uniform values.
    return programState != nullptr && programState->getUniformCount() > 0;
}

} // namespace

RenderCommand::~RenderCommand() = default;

void RenderMaterial::set(uint32_t texture, GLProgramState* programState, const BlendFunc& blend) {
    // When nothing changed, the current id is kept and no hash is computed again.
    if (texture == _texture && programState == _programState && blend == _blend &&
        holdsUniformValues(programState) == _holdsUniforms) {
        return;
    }
    _texture = texture;
    _programState = programState;
    _blend = blend;
    generateMaterialID();
}

void RenderMaterial::generateMaterialID() {
    _holdsUniforms = holdsUniformValues(_programState);
    // An id of 0 means "never merge": it is used when per-command uniforms must be applied, or
    // when there is no program to key on.
    if (_holdsUniforms || _programState == nullptr) {
        _id = 0;
        return;
    }
    // The key is built from the GL program name, the texture and both blend factors, hashed with
    // seed 0. Commands that agree on all four values get the same id and may share a draw call.
    const uint32_t key[4] = {_programState->getGLProgram()->getProgram(), _texture, _blend.src, _blend.dst};
    _id = XXH32(key, sizeof(key), 0);
}

void RenderMaterial::apply(uint32_t texture, const BlendFunc& blend, GLProgramState* programState,
                           const Mat4& modelView) {
    // Texture and blend are set even when the program state is null; only applying the program
    // state is skipped then.
    GL::bindTexture2D(texture);
    GL::blendFunc(blend.src, blend.dst);
    if (programState != nullptr) {
        programState->apply(modelView);
    }
}

} // namespace kovra
