// Drawing a texture through a quad command and reading the frame back.
#include "tests/support/TextureReadback.h"

#include "engine/core/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Texture2D.h"
#include "tests/support/HeadlessGL.h"

#include <cstring>

namespace kovra::test {

TextureReadback::TextureReadback() {
    _renderer.initGLView();
    _programState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // Projects one unit to one pixel of the headless surface, so a quad of width by height units
    // covers exactly that many pixels from the bottom-left corner.
    usePixelProjection(kHeadlessGLWidth, kHeadlessGLHeight);
    // Clears to opaque black first, so pixels the quad leaves uncovered read back as 0, 0, 0, 255.
    KV_GL(ClearColor(0.0f, 0.0f, 0.0f, 1.0f));
    KV_GL(Clear(GL_COLOR_BUFFER_BIT));
}

TextureReadback::~TextureReadback() {
    // Resets the shared matrix stack so the projection set here does not carry into later tests.
    MatrixStack::shared().reset();
}

void TextureReadback::draw(Texture2D& texture, float width, float height) {
    const Color4B white(255, 255, 255, 255);
    // Nearest sampling keeps each texel's value unblended with its neighbours.
    texture.setAliasTexParameters();
    // Texture coordinate v = 0 sits at the top edge, so texture row 0 is drawn on the top row of
    // pixels.
    _quad.tl = {Vec3(0, height, 0), white, Tex2F(0, 0)};
    _quad.bl = {Vec3(0, 0, 0), white, Tex2F(0, 1)};
    _quad.tr = {Vec3(width, height, 0), white, Tex2F(1, 0)};
    _quad.br = {Vec3(width, 0, 0), white, Tex2F(1, 1)};
    // With blending off, the texture's alpha is written to the frame as it stands.
    _command.init(0.0f, texture.getName(), _programState, BlendFunc::DISABLE, &_quad, 1, Mat4::IDENTITY);
    _renderer.addCommand(&_command);
    _renderer.render();
}

std::vector<unsigned char> TextureReadback::read(int width, int height) const {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> bottomFirst(rowBytes * height);
    KV_GL(PixelStorei(GL_PACK_ALIGNMENT, 1));
    KV_GL(ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data()));
    std::vector<unsigned char> topFirst(bottomFirst.size());
    // GL returns the bottom row first; with height 4, output row 0 copies stored row 3, giving
    // rows top first like the texture.
    for (int row = 0; row < height; ++row) {
        std::memcpy(&topFirst[row * rowBytes], &bottomFirst[(height - 1 - row) * rowBytes], rowBytes);
    }
    return topFirst;
}

void TextureReadbackTest::SetUp() {
    // Takes the real GPU's report before building the readback, so extensions forced by an earlier
    // test don't apply here.
    Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
    readback.emplace();
}

void TextureReadbackTest::TearDown() {
    readback.reset();
    Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
}

} // namespace kovra::test
