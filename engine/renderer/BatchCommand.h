// The render command that draws a texture atlas with one draw call.
#pragma once

#include "engine/math/Mat4.h"
#include "engine/renderer/RenderCommand.h"

#include <cstdint>

namespace kovra {

class GLProgram;
class TextureAtlas;

// Sprite batch nodes and labels submit their atlas through it: the renderer draws what it has
// batched, then the atlas, with the program's built-in uniforms set for the model-view.
class BatchCommand : public RenderCommand {
public:
    BatchCommand();

    // The program and atlas stay the caller's and must live until the frame is rendered. The texture
    // is the atlas's texture as it is now.
    void init(float globalZOrder, GLProgram* shader, const BlendFunc& blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform);
    // Nothing without a program or an atlas.
    void execute() const;

    uint32_t getTextureID() const { return _textureID; }
    GLProgram* getGLProgram() const { return _shader; }
    const BlendFunc& getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _mv; }

private:
    uint32_t _textureID = 0;
    GLProgram* _shader = nullptr; // not owned
    BlendFunc _blendType = BlendFunc::DISABLE;
    TextureAtlas* _textureAtlas = nullptr; // not owned
    Mat4 _mv;
};

} // namespace kovra
