// BatchCommand: what init records, and execute drawing the atlas with the program, model-view and
// blend function it was given, on the shared headless context.
#include "engine/renderer/BatchCommand.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

// The headless framebuffer width, used as both sides of the pixel projection set up in SetUp.
constexpr int kSide = test::kHeadlessGLWidth;
using test::kBlue;
using test::kRed;
// The colour additive blending gives when the red quad lands on the blue frame: (255, 0, 0) plus
// (0, 0, 255) is (255, 0, 255), and alpha stays at 255.
constexpr Color4B kMagenta(255, 0, 255, 255);

// An atlas over a 1 × 1 white texture holding one red 10 × 10 quad at the origin, a 2D projection
// and a blue frame.
class BatchCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives Configuration the live driver's GPU info before the texture, atlas and program are
        // created below.
        Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
        const unsigned char white[4] = {255, 255, 255, 255};
        // A single white texel, so drawn pixels take the quad's red vertex colour, as the magenta
        // check in the execute test relies on.
        ASSERT_TRUE(texture->initWithData(white, 4, PixelFormat::RGBA8888, 1, 1, Size()));
        // Capacity 1, just enough for the one quad written at index 0 below.
        atlas = TextureAtlas::createWithTexture(texture, 1);
        ASSERT_NE(atlas, nullptr);
        V3F_C4B_T2F_Quad quad;
        quad.tl = {Vec3(0, 10, 0), kRed, Tex2F(0, 0)};
        quad.bl = {Vec3(0, 0, 0), kRed, Tex2F(0, 1)};
        quad.tr = {Vec3(10, 10, 0), kRed, Tex2F(1, 0)};
        quad.br = {Vec3(10, 0, 0), kRed, Tex2F(1, 1)};
        atlas->updateQuad(&quad, 0);
        program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        test::usePixelProjection(kSide, kSide);
        // A blue frame lets each test tell pixels the command drew from pixels it left alone.
        KV_GL(ClearColor(0.0f, 0.0f, 1.0f, 1.0f));
        KV_GL(Clear(GL_COLOR_BUFFER_BIT));
    }

    void TearDown() override {
        // The texture came from new, so the fixture releases the reference it holds.
        texture->release();
        // Resets the shared matrix stack, so one test's matrices do not carry into the next.
        MatrixStack::shared().reset();
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    AutoreleasePool pool{"BatchCommandTest"};
    // The tests read this renderer's drawn-batch and drawn-vertex counters after execute.
    Renderer renderer;
    Texture2D* texture = new Texture2D();
    TextureAtlas* atlas = nullptr;
    GLProgram* program = nullptr;
};

TEST_F(BatchCommandTest, InitRecordsTheAtlasTexture) {
    BatchCommand command;
    EXPECT_EQ(command.getType(), RenderCommand::Type::BATCH_COMMAND);
    // A fresh command reports DISABLE until init gives it a blend function.
    EXPECT_EQ(command.getBlendType(), BlendFunc::DISABLE);
    Mat4 moved;
    Mat4::createTranslation(5, 6, 0, &moved);
    command.init(3.5f, program, BlendFunc::ADDITIVE, atlas, moved);
    EXPECT_EQ(command.getGlobalOrder(), 3.5f);
    // init is never handed a texture ID; the command reads it from the atlas's texture.
    EXPECT_EQ(command.getTextureID(), texture->getName());
    EXPECT_EQ(command.getGLProgram(), program);
    EXPECT_EQ(command.getBlendType(), BlendFunc::ADDITIVE);
    EXPECT_EQ(command.getTextureAtlas(), atlas);
    EXPECT_EQ(command.getModelView(), moved);
}

TEST_F(BatchCommandTest, ExecuteDrawsTheAtlasUnderTheModelViewAndBlend) {
    Mat4 moved;
    // Moves the 10 × 10 quad from x 0..10 to x 100..110.
    Mat4::createTranslation(100, 0, 0, &moved);
    BatchCommand command;
    command.init(0, program, BlendFunc::ADDITIVE, atlas, moved);
    command.execute();
    EXPECT_EQ(renderer.getDrawnBatches(), 1);
    // One quad is drawn as two triangles, so 6 vertices.
    EXPECT_EQ(renderer.getDrawnVertices(), 6);
    // Pixel (105, 5) lies inside the moved quad.
    EXPECT_EQ(test::readPixel(105, 5), kMagenta); // red added to the blue frame
    // The origin lies outside the moved quad, so the blue frame shows there.
    EXPECT_EQ(test::readPixel(5, 5), kBlue);
}

TEST_F(BatchCommandTest, ExecuteWithoutAnAtlasOrProgramDrawsNothing) {
    BatchCommand withoutAtlas;
    withoutAtlas.init(0, program, BlendFunc::DISABLE, nullptr, Mat4::IDENTITY);
    withoutAtlas.execute();
    BatchCommand withoutProgram;
    withoutProgram.init(0, nullptr, BlendFunc::DISABLE, atlas, Mat4::IDENTITY);
    withoutProgram.execute();
    // Neither command counts a batch or touches a pixel.
    EXPECT_EQ(renderer.getDrawnBatches(), 0);
    EXPECT_EQ(test::readPixel(5, 5), kBlue);
}

} // namespace
} // namespace kovra
