// Batch command.
#include "engine/renderer/BatchCommand.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

namespace kovra {

BatchCommand::BatchCommand() : RenderCommand(Type::BATCH_COMMAND) {}

void BatchCommand::init(float globalZOrder, GLProgram* shader, const BlendFunc& blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform) {
    _globalOrder = globalZOrder;
    _shader = shader;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    // The texture ID is read once, here, so execute binds the texture the atlas had at init time;
    // a null atlas or a texture-less atlas leaves ID 0.
    const Texture2D* texture = textureAtlas != nullptr ? textureAtlas->getTexture() : nullptr;
    _textureID = texture != nullptr ? texture->getName() : 0;
    _mv = modelViewTransform;
}

void BatchCommand::execute() const {
    if (_shader == nullptr || _textureAtlas == nullptr) {
        return;
    }
    // The program is made current before its built-ins are set, because the uniform setters send
    // to whichever program is current.
    _shader->use();
    _shader->setUniformsForBuiltins(_mv);
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    _textureAtlas->drawQuads();
}

} // namespace kovra
