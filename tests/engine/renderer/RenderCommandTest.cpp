// Render commands and vertex data: material ids, group queue ids, and primitives drawn from their
// own buffers.
#include "engine/renderer/RenderCommand.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Primitive.h"
#include "engine/renderer/PrimitiveCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TrianglesCommand.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace kovra {
namespace {

GLProgramState* stateNamed(const char* name) {
    // Callers dereference the result, so a null state fails the test here by name before any
    // crash.
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(name);
    EXPECT_NE(state, nullptr) << name;
    return state;
}

uint32_t quadMaterial(GLuint texture, GLProgramState* state, const BlendFunc& blend) {
    QuadCommand command;
    // The arguments are z 0, no quads and a count of 0. The material id is computed at init from
    // program, texture and blend, so no quad data is needed.
    command.init(0, texture, state, blend, nullptr, 0, Mat4::IDENTITY);
    return command.getMaterialID();
}

// ---- Material ids ----

TEST(QuadCommand, MaterialIDsTellMaterialsApart) {
    GLProgramState* sprite = stateNamed(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgramState* label = stateNamed(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    GLProgramState* withUniforms = stateNamed(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    // This program's shared state carries uniform values. That is the precondition for the id-0
    // check at the end.
    ASSERT_GT(withUniforms->getUniformCount(), 0u);
    const BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    const uint32_t base = quadMaterial(7, sprite, blend);
    ASSERT_NE(base, 0u);

    // The hash of program, texture and both blend factors, as 32-bit words in that order.
    const uint32_t key[4] = {sprite->getGLProgram()->getProgram(), 7, blend.src, blend.dst};
    // The key is 16 bytes hashed with seed 0. For example, program id, texture 7, then the
    // premultiplied blend's source and destination factors.
    EXPECT_EQ(base, XXH32(key, sizeof(key), 0));

    struct Case {
        const char* name;
        uint32_t id;
        bool sameAsBase;
    };
    // Each case changes exactly one input from `base`, except the first, which repeats all of them
    // and must match.
    const Case cases[] = {
        {"the same material", quadMaterial(7, sprite, blend), true},
        {"another texture", quadMaterial(8, sprite, blend), false},
        {"another blend destination", quadMaterial(7, sprite, {blend.src, blend::ONE}), false},
        {"another blend source", quadMaterial(7, sprite, {blend::SRC_ALPHA, blend.dst}), false},
        {"another program", quadMaterial(7, label, blend), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.id, 0u);
        EXPECT_EQ(c.id == base, c.sameAsBase);
    }
    // An id of 0 keeps quads apart. In RendererTest, two commands with this state draw as two
    // batches.
    EXPECT_EQ(quadMaterial(7, withUniforms, blend), 0u) << "uniform values are applied per command";
}

TEST(QuadCommand, ReinitialisingFollowsItsInputs) {
    GLProgramState* sprite = stateNamed(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    QuadCommand command;
    command.init(0, 7, sprite, BlendFunc::DISABLE, nullptr, 0, Mat4::IDENTITY);
    // Init recomputes the id from its arguments. Going 7, then 8, then back to 7 must return
    // exactly the first id, so no stale value survives.
    const uint32_t first = command.getMaterialID();
    command.init(0, 8, sprite, BlendFunc::DISABLE, nullptr, 0, Mat4::IDENTITY);
    EXPECT_NE(command.getMaterialID(), first);
    command.init(0, 7, sprite, BlendFunc::DISABLE, nullptr, 0, Mat4::IDENTITY);
    EXPECT_EQ(command.getMaterialID(), first);
}

// A state that gains uniform values after a command computed its id must not keep that command
// batchable: the values would be applied for the first command of the run only.
TEST(QuadCommand, TheIDIsDroppedWhenTheProgramStateGainsUniforms) {
    GLProgramCache* programs = GLProgramCache::getInstance();
    // A state of its own from create, not the shared one. Re-initialising it below then can't
    // change the shared state that other tests fetch by name.
    GLProgramState* state =
        GLProgramState::create(programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->getUniformCount(), 0u);
    QuadCommand quad;
    TrianglesCommand triangles;
    quad.init(0, 7, state, BlendFunc::DISABLE, nullptr, 0, Mat4::IDENTITY);
    triangles.init(0, 7, state, BlendFunc::DISABLE, {}, Mat4::IDENTITY);
    ASSERT_NE(quad.getMaterialID(), 0u);
    // Quad and triangles commands with the same inputs get the same id, so their material keys are
    // built alike.
    ASSERT_EQ(triangles.getMaterialID(), quad.getMaterialID());

    // The state takes in the user uniforms ("u_color") of a second program.
    state->init(programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
    ASSERT_GT(state->getUniformCount(), 0u);
    // Both commands are initialised again, since ids are taken at init. Each must now come out as
    // 0.
    quad.init(0, 7, state, BlendFunc::DISABLE, nullptr, 0, Mat4::IDENTITY);
    triangles.init(0, 7, state, BlendFunc::DISABLE, {}, Mat4::IDENTITY);
    EXPECT_EQ(quad.getMaterialID(), 0u);
    EXPECT_EQ(triangles.getMaterialID(), 0u);
}

// ---- Group commands ----

TEST(GroupCommand, QueueIDsAreReusedLowestFirst) {
    // The renderer must be alive for the groups to get queues from it. The groups take ids 1 and
    // 2, above the renderer's own queue.
    Renderer renderer;
    auto first = std::make_unique<GroupCommand>();
    GroupCommand second;
    EXPECT_EQ(first->getRenderQueueID(), 1);
    EXPECT_EQ(second.getRenderQueueID(), 2);

    // Destroying the first group frees id 1. When `second` is re-initialised it frees 2 and takes
    // 1, leaving 2 for `third`.
    first.reset();
    second.init(0); // frees 2, then takes the lowest free id
    EXPECT_EQ(second.getRenderQueueID(), 1);
    GroupCommand third;
    EXPECT_EQ(third.getRenderQueueID(), 2);
    // Queues 1 and 2 already exist, and reuse made none. So the renderer's next new queue is 3.
    EXPECT_EQ(renderer.createRenderQueue(), 3) << "no queue beyond the two groups' was made";
}

TEST(GroupCommand, WithoutARendererTheGroupHasNoQueue) {
    // No renderer may be alive here. Otherwise the group would take a queue instead of -1 and a
    // single log line.
    ASSERT_EQ(Renderer::getCurrent(), nullptr);
    test::LogCapture capture;
    GroupCommand group;
    EXPECT_EQ(group.getRenderQueueID(), -1);
    EXPECT_EQ(capture.count("no current renderer"), 1);
}

// ---- Primitives ----

// A renderer with buffers, a 2D projection over the 256 × 256 surface and a cleared frame.
class PrimitiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
        renderer.initGLView();
        // The projection maps vertex coordinates to pixels, so the square's corners are pixel
        // positions and (20, 20) is its middle.
        test::usePixelProjection(test::kHeadlessGLWidth, test::kHeadlessGLHeight);
        KV_GL(ClearColor(0, 0, 0, 1));
        KV_GL(Clear(GL_COLOR_BUFFER_BIT));
        // A green square from (10, 10) to (30, 30), corners tl, bl, tr, br.
        const Color4B green(0, 255, 0, 255);
        // The order tl, bl, tr, br makes a strip of four vertices cover the square. The index
        // triples 0, 1, 2 and 3, 2, 1 cover it as two triangles.
        const V3F_C4B_T2F corners[4] = {{Vec3(10, 30, 0), green, Tex2F()},
                                        {Vec3(10, 10, 0), green, Tex2F()},
                                        {Vec3(30, 30, 0), green, Tex2F()},
                                        {Vec3(30, 10, 0), green, Tex2F()}};
        // The buffer holds four elements of sizeof(V3F_C4B_T2F) bytes, filled from offset 0.
        vertices = VertexBuffer::create(sizeof(V3F_C4B_T2F), 4);
        ASSERT_NE(vertices, nullptr);
        ASSERT_TRUE(vertices->updateVertices(corners, 4, 0));
        data = VertexData::create();
        // Two streams read the one interleaved buffer: three floats of position at the field's
        // offset, and four unsigned bytes of colour.
        data->setStream(vertices, {false, static_cast<int>(offsetof(V3F_C4B_T2F, vertices)),
                                   GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3});
        data->setStream(vertices, {true, static_cast<int>(offsetof(V3F_C4B_T2F, colors)),
                                   GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4});
        ASSERT_EQ(data->getVertexStreamCount(), 2);
    }

    // The buffers are deleted while the context is current.
    void TearDown() override {
        // Resetting the matrix stack keeps the pixel projection from SetUp out of later tests.
        PoolManager::getInstance()->getCurrentPool()->clear();
        MatrixStack::shared().reset();
    }

    // Draws the primitive through a command and the renderer; true when the square's middle is green.
    bool drawnGreen(Primitive* primitive) {
        PrimitiveCommand command;
        // The position-colour program with no MVP, and texture 0. Only the vertex colour decides
        // the pixel.
        command.init(0, 0, stateNamed(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP), BlendFunc::DISABLE,
                     primitive, Mat4::IDENTITY);
        // Draw stats are cleared first, so batch and vertex counts describe this one command.
        renderer.clearDrawStats();
        renderer.addCommand(&command);
        renderer.render();
        const Color4B middle = test::readPixel(20, 20);
        return middle.r == 0 && middle.g == 255 && middle.b == 0;
    }

    Renderer renderer;
    VertexBuffer* vertices = nullptr;
    VertexData* data = nullptr;
};

TEST_F(PrimitiveTest, DrawsFromItsBuffersAndCountsOneDrawCall) {
    // The three leading 3s are skipped by start 3. Count 6 then covers the two triangles 0, 1, 2
    // and 3, 2, 1.
    const uint16_t shortIndices[9] = {3, 3, 3, 0, 1, 2, 3, 2, 1};
    const uint32_t wideIndices[9] = {3, 3, 3, 0, 1, 2, 3, 2, 1};
    IndexBuffer* narrow = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 9);
    IndexBuffer* wide = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 9);
    ASSERT_TRUE(narrow->updateIndices(shortIndices, 9, 0));
    ASSERT_TRUE(wide->updateIndices(wideIndices, 9, 0));
    struct Case {
        const char* name;
        IndexBuffer* indices;
        int type;
        int start;
        int count;
    };
    const Case cases[] = {
        {"16-bit indices after three skipped", narrow, GL_TRIANGLES, 3, 6},
        {"32-bit indices after three skipped", wide, GL_TRIANGLES, 3, 6},
        {"no indices", nullptr, GL_TRIANGLE_STRIP, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from black, so green can only come from this case's draw.
        KV_GL(Clear(GL_COLOR_BUFFER_BIT));
        Primitive* primitive = Primitive::create(data, c.indices, c.type);
        ASSERT_NE(primitive, nullptr);
        primitive->setStart(c.start);
        primitive->setCount(c.count);
        EXPECT_TRUE(drawnGreen(primitive));
        EXPECT_EQ(renderer.getDrawnBatches(), 1);
        // The drawn vertex count equals `count`: indices when indexed, vertices when not.
        EXPECT_EQ(renderer.getDrawnVertices(), c.count);
    }
}

TEST_F(PrimitiveTest, RangesPastTheBuffersAreRefused) {
    test::LogCapture capture;
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6);
    const uint16_t six[7] = {0, 1, 2, 3, 2, 1, 0};
    // Each call is refused and logged once. Seven indices don't fit into six. One index at offset
    // 6 ends at 7. A vertex offset of -1 is negative.
    EXPECT_FALSE(indices->updateIndices(six, 7, 0));
    EXPECT_FALSE(indices->updateIndices(six, 1, 6));
    EXPECT_FALSE(vertices->updateVertices(six, 1, -1));
    EXPECT_EQ(capture.count("refused an update"), 3);

    Primitive* indexed = Primitive::create(data, indices, GL_TRIANGLES);
    // Start 1 plus count 6 reaches index 7 of 6. The plain strip asks for 5 of 4 vertices. Both
    // draws are refused before GL, so there are no batches and the frame stays black.
    indexed->setStart(1);
    indexed->setCount(6);
    Primitive* plain = Primitive::create(data, nullptr, GL_TRIANGLE_STRIP);
    plain->setCount(5);
    for (Primitive* primitive : {indexed, plain}) {
        EXPECT_FALSE(drawnGreen(primitive));
        EXPECT_EQ(renderer.getDrawnBatches(), 0);
    }
    EXPECT_EQ(capture.count("past the end of its buffers"), 2);

    // A zero element size, a negative count and null vertex data each give nullptr rather than an
    // object.
    EXPECT_EQ(VertexBuffer::create(0, 4), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, -1), nullptr);
    EXPECT_EQ(Primitive::create(nullptr, nullptr, GL_TRIANGLES), nullptr);
}

} // namespace
} // namespace kovra
