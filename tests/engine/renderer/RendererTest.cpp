// The renderer on the shared headless context: queues and order, batching by material, batch
// overflow, buffer refills, culling, and what reaches the screen.
#include "engine/renderer/Renderer.h"

#include "engine/core/Configuration.h"
#include "engine/math/MathBase.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/TrianglesCommand.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Pixel positions are derived from this one side for both axes, which holds because the surface is
// square.
constexpr int kRendererSide = test::kHeadlessGLWidth;
using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;

// An axis-aligned quad in pixels of the 256 × 256 surface, in the corner order tl, bl, tr, br.
V3F_C4B_T2F_Quad quadAt(float x, float y, float width, float height, Color4B colour) {
    V3F_C4B_T2F_Quad quad;
    quad.tl = {Vec3(x, y + height, 0.0f), colour, Tex2F(0.0f, 0.0f)};
    // The v coordinate runs from 0 at the top edge to 1 at the bottom edge.
    quad.bl = {Vec3(x, y, 0.0f), colour, Tex2F(0.0f, 1.0f)};
    quad.tr = {Vec3(x + width, y + height, 0.0f), colour, Tex2F(1.0f, 0.0f)};
    quad.br = {Vec3(x + width, y, 0.0f), colour, Tex2F(1.0f, 1.0f)};
    return quad;
}

// A 1 × 1 texture of one colour, bound through the state cache so the cache stays truthful.
GLuint makeTexture(Color4B colour) {
    GLuint texture = 0;
    KV_GL(GenTextures(1, &texture));
    // Binding through GL::bindTexture2D keeps the cache in step with GL, so later binds of this
    // texture aren't skipped by mistake.
    GL::bindTexture2D(texture);
    const GLubyte texel[4] = {colour.r, colour.g, colour.b, colour.a};
    KV_GL(TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel));
    // Nearest filtering for both filters. The default minifying filter expects mipmaps, and
    // without them this texture would be incomplete and sample black.
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    return texture;
}

bool samePixel(Color4B a, Color4B b) {
    // Alpha is compared too, so a pixel has to match on all four channels.
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A fresh renderer with its buffers, a 2D projection over the surface, a cleared frame, a white
// texture and the sprites' program. Commands and their quads live in the fixture until it ends.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
        renderer.initGLView();
        programState = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(programState, nullptr);
        white = makeTexture(kWhite);
        // The projection goes in after initGLView and is undone in TearDown by resetting the
        // matrix stack.
        test::usePixelProjection(kRendererSide, kRendererSide);
        KV_GL(ClearColor(0.0f, 0.0f, 0.0f, 1.0f));
        KV_GL(Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    }

    void TearDown() override {
        GL::deleteTexture(white);
        MatrixStack::shared().reset();
    }

    QuadCommand& quads(std::vector<V3F_C4B_T2F_Quad> list, float z = 0.0f, GLuint texture = 0,
                       GLProgramState* state = nullptr, const Mat4& modelView = Mat4::IDENTITY) {
        // The deque keeps every earlier quad list where it is, and the moved vector keeps its
        // storage. So the pointer handed to the command stays valid until the fixture ends.
        quadStore.push_back(std::move(list));
        QuadCommand& command = quadCommands.emplace_back();
        // Texture 0 stands for the white texture, and a null state for the sprites' program.
        // Blending is always disabled.
        command.init(z, texture != 0 ? texture : white, state != nullptr ? state : programState,
                     BlendFunc::DISABLE, quadStore.back().data(),
                     static_cast<ssize_t>(quadStore.back().size()), modelView);
        return command;
    }

    // n one-pixel quads, quad i on pixel (i mod 256, i / 256).
    QuadCommand& pixelQuads(int n, Color4B colour) {
        std::vector<V3F_C4B_T2F_Quad> list;
        list.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // For example, i = 300 lands on pixel (44, 1).
            list.push_back(quadAt(static_cast<float>(i % kRendererSide),
                                  static_cast<float>(i / kRendererSide), 1, 1, colour));
        }
        return quads(std::move(list));
    }

    CustomCommand& custom(float z, std::function<void()> function) {
        CustomCommand& command = customCommands.emplace_back();
        command.init(z);
        command.func = std::move(function);
        return command;
    }

    // A command that records its label when it runs.
    CustomCommand& recorder(float z, std::string label) {
        // The label is captured by value, so each command keeps its own copy. `this` gives it the
        // fixture's `ran`.
        return custom(z, [this, label] { ran.push_back(label); });
    }

    TrianglesCommand& triangles(const TrianglesCommand::Triangles& list, float z = 0.0f) {
        TrianglesCommand& command = triangleCommands.emplace_back();
        // The arrays behind `list` belong to the caller and are still in use when the frame
        // renders.
        command.init(z, white, programState, BlendFunc::DISABLE, list, Mat4::IDENTITY);
        return command;
    }

    void renderFrame() {
        // Stats are cleared before each render, so batch and vertex counts cover one frame only.
        renderer.clearDrawStats();
        renderer.render();
    }

    Renderer renderer;
    GLProgramState* programState = nullptr;
    GLuint white = 0;
    std::deque<std::vector<V3F_C4B_T2F_Quad>> quadStore;
    // Deques never move existing elements on emplace_back. So the command pointers given to the
    // renderer stay valid as more commands are made.
    std::deque<QuadCommand> quadCommands;
    std::deque<CustomCommand> customCommands;
    std::deque<TrianglesCommand> triangleCommands;
    std::vector<std::string> ran;
};

// ---- Queues ----

TEST(RenderQueue, ListsBySignOfZ) {
    struct Z : CustomCommand {
        explicit Z(float z) { init(z); }
    };
    // NaN and -0.0 both land among the zeros, and zeros keep push order: zeroA, nan, zeroB.
    // Negatives and positives come out in ascending z.
    Z minusTwo(-2), minusOne(-1), zeroA(0), nan(std::nanf("")), zeroB(-0.0f), two(2), one(1);
    RenderQueue queue;
    for (Z* command : {&two, &zeroA, &minusOne, &nan, &one, &minusTwo, &zeroB}) {
        queue.push_back(command);
    }
    queue.sort();
    const std::vector<RenderCommand*> expected = {&minusTwo, &minusOne, &zeroA, &nan, &zeroB, &one, &two};
    ASSERT_EQ(queue.size(), 7);
    for (ssize_t i = 0; i < queue.size(); ++i) {
        EXPECT_EQ(queue[i], expected[static_cast<size_t>(i)]) << i;
    }
    // An index past the end, and a negative one, both give nullptr rather than reading outside the
    // queue.
    EXPECT_EQ(queue[7], nullptr);
    EXPECT_EQ(queue[-1], nullptr);
    queue.clear();
    EXPECT_EQ(queue.size(), 0);
}

TEST(Renderer, TheFirstRendererAliveIsTheCurrentOne) {
    EXPECT_EQ(Renderer::getCurrent(), nullptr);
    {
        Renderer first;
        Renderer second;
        // The second renderer doesn't take over. Once both are destroyed, none is current.
        EXPECT_EQ(Renderer::getCurrent(), &first);
    }
    EXPECT_EQ(Renderer::getCurrent(), nullptr);
}

// ---- Order ----

TEST_F(RendererTest, CommandsRunNegativeThenZeroInSubmissionOrderThenPositiveThenTransparentDescending) {
    recorder(0, "zero a");
    recorder(2, "plus two");
    recorder(-1, "minus one");
    recorder(0, "zero b");
    recorder(1, "plus one");
    recorder(-2, "minus two");
    recorder(0, "zero c");
    // Transparent commands go to a list of their own. At z 1 this one does not join "plus one",
    // and runs after every opaque command.
    recorder(1, "transparent 1").setTransparent(true);
    recorder(5, "transparent 5").setTransparent(true);
    // The NaN z sorts after every number in the descending transparent order.
    recorder(std::nanf(""), "transparent nan").setTransparent(true);
    recorder(3, "transparent 3").setTransparent(true);
    for (CustomCommand& command : customCommands) {
        renderer.addCommand(&command);
    }
    renderFrame();
    const std::vector<std::string> expected = {
        "minus two", "minus one",     "zero a",        "zero b",        "zero c",         "plus one",
        "plus two",  "transparent 5", "transparent 3", "transparent 1", "transparent nan"};
    EXPECT_EQ(ran, expected);
}

TEST_F(RendererTest, AGroupRunsItsQueueWhereItStandsAndTransparentCommandsLeaveTheGroup) {
    GroupCommand group;
    group.init(0);
    renderer.addCommand(&recorder(0, "before"));
    // The group goes into the default queue after "before". pushGroup then sends later adds to the
    // group's queue until popGroup, and that queue runs where the group stands.
    renderer.addCommand(&group);
    renderer.pushGroup(group.getRenderQueueID());
    renderer.addCommand(&recorder(0, "inside"));
    CustomCommand& transparent = recorder(0, "transparent");
    transparent.setTransparent(true);
    renderer.addCommand(&transparent);
    renderer.popGroup();
    renderer.addCommand(&recorder(0, "after"));
    renderFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "inside", "after", "transparent"}));
}

TEST_F(RendererTest, AGroupInsideItsOwnQueueIsRefusedInsteadOfRecursing) {
    test::LogCapture capture;
    GroupCommand group;
    group.init(0);
    // The group is put into its own queue and also into the default one. Running the group meets
    // itself once, and that one entry is refused.
    renderer.addCommand(&group, group.getRenderQueueID());
    renderer.addCommand(&group);
    renderFrame();
    EXPECT_EQ(capture.count("refused a group command"), 1);
}

// Commands added while rendering run in the same pass, once each, after what was already in their
// list; an opaque one added during the transparent pass is refused.
TEST_F(RendererTest, CommandsAddedWhileRenderingRunInTheSamePass) {
    test::LogCapture capture;
    CustomCommand& lateZero = recorder(0, "late zero");
    CustomCommand& lateNegative = recorder(-1, "late negative");
    CustomCommand& lateTransparent = recorder(0, "late transparent");
    lateTransparent.setTransparent(true);
    CustomCommand& refused = recorder(0, "refused");
    // The adder runs among the zeros. "late zero" is appended after "queued zero". "late negative"
    // runs after "queued positive" even though its list comes first, and "late transparent" runs
    // in the transparent pass.
    renderer.addCommand(&custom(0, [&] {
        ran.push_back("adder");
        renderer.addCommand(&lateZero);
        renderer.addCommand(&lateNegative);
        renderer.addCommand(&lateTransparent);
    }));
    renderer.addCommand(&recorder(0, "queued zero"));
    renderer.addCommand(&recorder(1, "queued positive"));
    // This runs in the transparent pass, where its opaque add is refused. It records nothing
    // itself, so it appears in `ran` only by its absence.
    CustomCommand& transparentAdder = custom(0, [&] { renderer.addCommand(&refused); });
    transparentAdder.setTransparent(true);
    renderer.addCommand(&transparentAdder);
    renderFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"adder", "queued zero", "late zero", "queued positive",
                                             "late negative", "late transparent"}));
    EXPECT_EQ(capture.count("refused an opaque command during the transparent pass"), 1);

    ran.clear();
    renderFrame();
    EXPECT_TRUE(ran.empty()) << "every queue is empty after a render";
}

TEST_F(RendererTest, RenderBeforeInitGLViewDrawsNothingAndEmptiesTheQueues) {
    // This second renderer is not the current one. It renders before its GL view exists, which
    // must draw nothing.
    Renderer early;
    std::vector<V3F_C4B_T2F_Quad> list = {quadAt(0, 0, 10, 10, kRed)};
    QuadCommand quad;
    quad.init(0, white, programState, BlendFunc::DISABLE, list.data(), 1, Mat4::IDENTITY);
    early.addCommand(&quad);
    early.addCommand(&recorder(0, "custom"));
    early.render();
    EXPECT_EQ(early.getDrawnBatches(), 0);
    EXPECT_TRUE(ran.empty());

    // The first render emptied the queues. After initGLView, a second render has nothing left, so
    // the surface stays black.
    early.initGLView();
    early.render();
    EXPECT_EQ(early.getDrawnBatches(), 0);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(samePixel(test::readPixel(5, 5), kBlack));
}

TEST_F(RendererTest, MisuseIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the GL driver leaves threads behind
    CustomCommand& lost = recorder(0, "lost");
    // When run, this asks for a render from inside the running one.
    CustomCommand& nested = custom(0, [this] { renderer.render(); });
    struct Case {
        const char* name;
        std::function<void()> misuse;
        const char* assertion;
        const char* message;
    };
    const Case cases[] = {
        {"a queue beyond the last", [&] { renderer.addCommand(&lost, 7); }, "unknown render queue",
         "refused a command for render queue 7"},
        {"a negative queue", [&] { renderer.addCommand(&lost, -1); }, "unknown render queue",
         "refused a command for render queue -1"},
        {"a pop of the default queue", [&] { renderer.popGroup(); }, "popGroup without a matching pushGroup",
         "only the default queue is left"},
        {"a render inside a render",
         [&] {
             renderer.addCommand(&nested);
             renderer.render();
         },
         "render called while rendering", "a render is running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In debug builds each misuse has to end the child process with the assertion text. With
        // NDEBUG the macro only runs the statement, and the block below runs it a second time to
        // count the log line once.
        EXPECT_DEBUG_DEATH(c.misuse(), c.assertion);
#ifdef NDEBUG
        test::LogCapture capture;
        c.misuse();
        EXPECT_EQ(capture.count(c.message), 1);
#endif
    }
    // "lost" was refused in every case, and "nested" records nothing. So the frame leaves `ran`
    // empty.
    renderFrame();
    EXPECT_TRUE(ran.empty());
}

// ---- Batching ----

TEST_F(RendererTest, DrawCallsFollowRunsOfMaterial) {
    GLProgramState* withUniforms =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_NE(withUniforms, nullptr);
    const GLuint other = makeTexture(kRed);
    struct Case {
        const char* name;
        std::function<void()> submit;
        ssize_t batches;
        ssize_t vertices;
    };
    const Case cases[] = {
        {"two quads of one material",
         [&] {
             renderer.addCommand(&quads({quadAt(0, 0, 4, 4, kRed)}));
             renderer.addCommand(&quads({quadAt(8, 0, 4, 4, kRed)}));
         },
         1, 12},
        {"material id 0",
         [&] {
             renderer.addCommand(&quads({quadAt(0, 0, 4, 4, kRed)}, 0, 0, withUniforms));
             renderer.addCommand(&quads({quadAt(8, 0, 4, 4, kRed)}, 0, 0, withUniforms));
         },
         2, 12},
        {"another texture",
         [&] {
             renderer.addCommand(&quads({quadAt(0, 0, 4, 4, kRed)}));
             renderer.addCommand(&quads({quadAt(8, 0, 4, 4, kRed)}, 0, other));
         },
         2, 12},
        {"a custom command between",
         [&] {
             renderer.addCommand(&quads({quadAt(0, 0, 4, 4, kRed)}));
             renderer.addCommand(&custom(0, [] {}));
             renderer.addCommand(&quads({quadAt(8, 0, 4, 4, kRed)}));
         },
         2, 12},
        {"a full batch and one quad more",
         [&] {
             // 16384 quads are 65536 vertices, one full batch. The extra quad starts a second
             // batch, and vertices count six indices per quad: 16385 × 6.
             renderer.addCommand(&pixelQuads(16384, kRed));
             renderer.addCommand(&quads({quadAt(0, 100, 4, 4, kRed)}));
         },
         2, 16385 * 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.submit();
        renderFrame();
        EXPECT_EQ(renderer.getDrawnBatches(), c.batches);
        EXPECT_EQ(renderer.getDrawnVertices(), c.vertices);
    }
    GL::deleteTexture(other);
}

TEST_F(RendererTest, AQuadCommandBiggerThanABatchIsDrawnWhole) {
    // 20000 quads split 16384 + 3616. Quads 16383 and 16384 sit either side of the cut, at (255,
    // 63) and (0, 64). Pixel 20000 has no quad and stays black.
    renderer.addCommand(&pixelQuads(20000, kRed));
    renderFrame();
    EXPECT_EQ(renderer.getDrawnBatches(), 2);
    EXPECT_EQ(renderer.getDrawnVertices(), 20000 * 6);
    for (const int quad : {0, 16383, 16384, 19999}) {
        SCOPED_TRACE(quad);
        EXPECT_TRUE(samePixel(test::readPixel(quad % kRendererSide, quad / kRendererSide), kRed));
    }
    EXPECT_TRUE(samePixel(test::readPixel(20000 % kRendererSide, 20000 / kRendererSide), kBlack));
}

TEST_F(RendererTest, ATrianglesCommandBeyondTheIndexBatchIsCutBetweenTriangles) {
    const V3F_C4B_T2F_Quad square = quadAt(10, 10, 20, 20, kGreen);
    const V3F_C4B_T2F vertices[4] = {square.tl, square.bl, square.tr, square.br};
    // The square's two triangles over and over, more than one batch of indices.
    std::vector<uint16_t> indices;
    // The pattern is appended until the count passes INDEX_VBO_SIZE. The cut has to fall between
    // whole triangles, giving two batches with every index counted.
    while (indices.size() <= static_cast<size_t>(Renderer::INDEX_VBO_SIZE)) {
        indices.insert(indices.end(), {0, 1, 2, 3, 2, 1});
    }
    renderer.addCommand(&triangles({vertices, indices.data(), 4, static_cast<ssize_t>(indices.size())}));
    renderFrame();
    EXPECT_EQ(renderer.getDrawnBatches(), 2);
    EXPECT_EQ(renderer.getDrawnVertices(), static_cast<ssize_t>(indices.size()));
    EXPECT_TRUE(samePixel(test::readPixel(20, 20), kGreen));
}

TEST_F(RendererTest, ATrianglesCommandWithMoreVerticesThanIndicesReachIsRefused) {
    test::LogCapture capture;
    // VBO_SIZE + 1 vertices, 65537 per the log line, are more than 16-bit indices can address. The
    // command is refused whole, with no batch.
    std::vector<V3F_C4B_T2F> vertices(static_cast<size_t>(Renderer::VBO_SIZE) + 1);
    const uint16_t indices[3] = {0, 1, 2};
    renderer.addCommand(&triangles({vertices.data(), indices, static_cast<ssize_t>(vertices.size()), 3}));
    renderFrame();
    EXPECT_EQ(renderer.getDrawnBatches(), 0);
    EXPECT_EQ(capture.count("refused a triangles command of 65537 vertices"), 1);
}

// Each switch between quads and triangles draws what is pending, so the later one lands on top.
TEST_F(RendererTest, QuadsAndTrianglesKeepSubmissionOrder) {
    const V3F_C4B_T2F_Quad square = quadAt(10, 10, 20, 20, kGreen);
    const V3F_C4B_T2F vertices[4] = {square.tl, square.bl, square.tr, square.br};
    const uint16_t indices[6] = {0, 1, 2, 3, 2, 1};
    const TrianglesCommand::Triangles greenSquare{vertices, indices, 4, 6};
    struct Case {
        bool trianglesFirst;
        Color4B expected;
        ssize_t batches; // the last quads join the quads before them when nothing is between
    };
    // When quads come first, the red square, the green triangles and the far quads draw as three
    // batches, and green ends on top. When triangles come first, both quad commands join: two
    // batches, red on top.
    for (const Case& c : {Case{false, kGreen, 3}, Case{true, kRed, 2}}) {
        SCOPED_TRACE(c.trianglesFirst);
        if (c.trianglesFirst) {
            renderer.addCommand(&triangles(greenSquare));
        }
        renderer.addCommand(&quads({quadAt(10, 10, 20, 20, kRed)}));
        if (!c.trianglesFirst) {
            renderer.addCommand(&triangles(greenSquare));
        }
        renderer.addCommand(&quads({quadAt(100, 100, 4, 4, kRed)}));
        renderFrame();
        EXPECT_EQ(renderer.getDrawnBatches(), c.batches);
        EXPECT_TRUE(samePixel(test::readPixel(20, 20), c.expected));
    }
}

TEST_F(RendererTest, WithoutVAOsTheSameFrameIsDrawn) {
    // Destroying the configuration drops the gathered GPU info. The renderer below is built
    // without VAOs, and the info is gathered again after the block.
    Configuration::destroyInstance(); // a fresh one has gathered no capabilities
    ASSERT_FALSE(Configuration::getInstance()->supportsShareableVAO());
    {
        Renderer plain;
        plain.initGLView();
        const V3F_C4B_T2F_Quad square = quadAt(10, 10, 20, 20, kGreen);
        const V3F_C4B_T2F vertices[4] = {square.tl, square.bl, square.tr, square.br};
        const uint16_t indices[6] = {0, 1, 2, 3, 2, 1};
        plain.addCommand(&pixelQuads(20000, kRed));
        plain.addCommand(&triangles({vertices, indices, 4, 6}));
        plain.render();
        // 20000 quads take two batches, and the triangles a third.
        EXPECT_EQ(plain.getDrawnBatches(), 3);
        EXPECT_TRUE(samePixel(test::readPixel(19999 % kRendererSide, 19999 / kRendererSide), kRed));
        EXPECT_TRUE(samePixel(test::readPixel(20, 20), kGreen));
    }
    Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
}

// ---- Buffers ----

// Records the buffer uploads of its lifetime, forwarding them to the driver.
class BufferUploadRecorder {
public:
    struct Upload {
        GLenum target;
        GLsizeiptr bytes;
        bool withData;
        bool partial; // glBufferSubData
    };

    BufferUploadRecorder() {
        s_uploads = &_uploads;
        // The driver's functions in the gl() table are swapped for the hooks. The originals are
        // kept in members for restoring and in statics for forwarding. Because the statics are
        // shared, only one recorder may exist at a time.
        _bufferData = std::exchange(gl().BufferData, &bufferData);
        _bufferSubData = std::exchange(gl().BufferSubData, &bufferSubData);
        s_bufferData = _bufferData;
        s_bufferSubData = _bufferSubData;
    }
    ~BufferUploadRecorder() {
        gl().BufferData = _bufferData;
        gl().BufferSubData = _bufferSubData;
        s_uploads = nullptr;
    }
    BufferUploadRecorder(const BufferUploadRecorder&) = delete;
    BufferUploadRecorder& operator=(const BufferUploadRecorder&) = delete;

    const std::vector<Upload>& uploads() const { return _uploads; }

private:
    static void GL_APIENTRY bufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        // The upload is recorded before forwarding, with its size and whether data came with it.
        // The real driver call still runs, so drawing is unchanged.
        s_uploads->push_back({target, size, data != nullptr, false});
        s_bufferData(target, size, data, usage);
    }
    static void GL_APIENTRY bufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
        s_uploads->push_back({target, size, data != nullptr, true});
        s_bufferSubData(target, offset, size, data);
    }

    static inline std::vector<Upload>* s_uploads = nullptr;
    static inline PFNGLBUFFERDATAPROC s_bufferData = nullptr;
    static inline PFNGLBUFFERSUBDATAPROC s_bufferSubData = nullptr;
    std::vector<Upload> _uploads;
    PFNGLBUFFERDATAPROC _bufferData;
    PFNGLBUFFERSUBDATAPROC _bufferSubData;
};

TEST_F(RendererTest, BatchesAreRefilledByOrphaningAndSubData) {
    renderer.addCommand(&quads({quadAt(0, 0, 4, 4, kRed), quadAt(8, 0, 4, 4, kRed)}));
    const V3F_C4B_T2F_Quad square = quadAt(10, 10, 20, 20, kGreen);
    const V3F_C4B_T2F vertices[4] = {square.tl, square.bl, square.tr, square.br};
    const uint16_t indices[6] = {0, 1, 2, 3, 2, 1};
    renderer.addCommand(&triangles({vertices, indices, 4, 6}));
    // The recorder is made after the commands are added, so only the frame's uploads are seen.
    BufferUploadRecorder recorder;
    renderFrame();
    using Upload = BufferUploadRecorder::Upload;
    const std::vector<std::pair<GLenum, GLsizeiptr>> expected = {
        {GL_ARRAY_BUFFER, 2 * 96}, {GL_ARRAY_BUFFER, 4 * 24}, {GL_ELEMENT_ARRAY_BUFFER, 6 * 2}};
    // Each buffer takes two uploads: a size-only BufferData with no data, then a SubData of the
    // same size with the data.
    ASSERT_EQ(recorder.uploads().size(), 2 * expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Upload& orphan = recorder.uploads()[2 * i];
        const Upload& fill = recorder.uploads()[2 * i + 1];
        EXPECT_EQ(orphan.target, expected[i].first);
        EXPECT_EQ(orphan.bytes, expected[i].second);
        EXPECT_FALSE(orphan.withData);
        EXPECT_FALSE(orphan.partial);
        EXPECT_EQ(fill.target, expected[i].first);
        EXPECT_EQ(fill.bytes, expected[i].second);
        EXPECT_TRUE(fill.withData);
        EXPECT_TRUE(fill.partial);
    }
}

// Every buffer but the quad batch's index pattern is specified afresh at each draw, so making the
// GL view stores that pattern alone, with or without VAOs.
TEST_F(RendererTest, MakingTheGLViewStoresOnlyTheQuadIndexPattern) {
    for (const bool withVAO : {true, false}) {
        SCOPED_TRACE(withVAO);
        Configuration::destroyInstance(); // a fresh one has gathered no capabilities: no VAOs
        if (withVAO) {
            Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
        }
        ASSERT_EQ(Configuration::getInstance()->supportsShareableVAO(), withVAO);
        Renderer fresh;
        // The recorder is made before initGLView, so every upload of view creation is seen.
        BufferUploadRecorder recorder;
        fresh.initGLView();
        ASSERT_EQ(recorder.uploads().size(), 1u);
        const BufferUploadRecorder::Upload& pattern = recorder.uploads()[0];
        EXPECT_EQ(pattern.target, static_cast<GLenum>(GL_ELEMENT_ARRAY_BUFFER));
        // The pattern is INDEX_VBO_SIZE 16-bit indices, so its byte size is twice that count.
        EXPECT_EQ(pattern.bytes, Renderer::INDEX_VBO_SIZE * static_cast<GLsizeiptr>(sizeof(uint16_t)));
        EXPECT_TRUE(pattern.withData);
    }
    Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
}

// The batches grow with what frames put in them: a frame that fills more than any before it is
// drawn whole.
TEST_F(RendererTest, AFrameFillingMoreThanTheOnesBeforeIsDrawnWhole) {
    const V3F_C4B_T2F_Quad square = quadAt(10, 10, 20, 20, kGreen);
    const V3F_C4B_T2F vertices[4] = {square.tl, square.bl, square.tr, square.br};
    std::vector<uint16_t> indices = {0, 1, 2, 3, 2, 1};
    // The first frame fills little: one quad and six indices.
    renderer.addCommand(&pixelQuads(1, kRed));
    renderer.addCommand(&triangles({vertices, indices.data(), 4, 6}));
    renderFrame();
    // The square's own triangles over and over, then one triangle of the far corner alone.
    std::vector<V3F_C4B_T2F> moreVertices(vertices, vertices + 4);
    const V3F_C4B_T2F_Quad corner = quadAt(200, 200, 20, 20, kBlue);
    // The corner triangle has vertices (200, 220), (200, 200) and (220, 220). Pixel (202, 215) is
    // inside it, since 15 ≥ 2 above its diagonal.
    moreVertices.insert(moreVertices.end(), {corner.tl, corner.bl, corner.tr});
    // Growing by 6 from 6 stops at exactly 3000. The three corner indices make 3003, drawn with
    // 5000 quads in one frame: 30000 + 3003 vertices.
    while (indices.size() < 3000) {
        indices.insert(indices.end(), {0, 1, 2, 3, 2, 1});
    }
    indices.insert(indices.end(), {4, 5, 6});
    KV_GL(Clear(GL_COLOR_BUFFER_BIT));
    renderer.addCommand(&pixelQuads(5000, kRed));
    renderer.addCommand(
        &triangles({moreVertices.data(), indices.data(), static_cast<ssize_t>(moreVertices.size()),
                    static_cast<ssize_t>(indices.size())}));
    renderFrame();
    EXPECT_EQ(renderer.getDrawnVertices(), 5000 * 6 + static_cast<ssize_t>(indices.size()));
    // Quad 4999 lies on (135, 19) and pixel (136, 19) has no quad. So the batch drew exactly 5000
    // quads.
    EXPECT_TRUE(samePixel(test::readPixel(4999 % kRendererSide, 4999 / kRendererSide), kRed));
    EXPECT_TRUE(samePixel(test::readPixel(5000 % kRendererSide, 5000 / kRendererSide), kBlack));
    EXPECT_TRUE(samePixel(test::readPixel(20, 25), kGreen));
    EXPECT_TRUE(samePixel(test::readPixel(202, 215), kBlue));
}

// ---- On screen ----

TEST_F(RendererTest, TheQuadOfHigherGlobalZIsOnTop) {
    struct Case {
        float redZ;
        float blueZ;
        Color4B expected;
    };
    // With equal z the later command lands on top, since zeros keep submission order. The quads
    // overlap from 30 to 50, so (40, 40) shows the winner.
    for (const Case& c : {Case{1, -1, kRed}, Case{-1, 1, kBlue}, Case{0, 0, kBlue}}) {
        SCOPED_TRACE(testing::Message() << c.redZ << " " << c.blueZ);
        renderer.addCommand(&quads({quadAt(10, 10, 40, 40, kRed)}, c.redZ));
        renderer.addCommand(&quads({quadAt(30, 30, 40, 40, kBlue)}, c.blueZ));
        renderFrame();
        EXPECT_TRUE(samePixel(test::readPixel(40, 40), c.expected));
        EXPECT_TRUE(samePixel(test::readPixel(15, 15), kRed));
        EXPECT_TRUE(samePixel(test::readPixel(65, 65), kBlue));
        EXPECT_TRUE(samePixel(test::readPixel(100, 100), kBlack));
    }
}

// A command in the transparent pass may change GL state behind the renderer's back; the next quads
// of the same material must apply it again.
TEST_F(RendererTest, TransparentQuadsApplyTheirMaterialAgainAfterAnotherCommand) {
    const GLuint black = makeTexture(kBlack);
    QuadCommand& left = quads({quadAt(10, 10, 20, 20, kRed)}, 3);
    QuadCommand& right = quads({quadAt(50, 10, 20, 20, kRed)}, 1);
    CustomCommand& between = custom(2, [black] { GL::bindTexture2D(black); });
    // Transparent commands run by descending z: left (3), then between (2), then right (1). The
    // custom command stops the two quads from sharing a batch, hence two batches. If the white
    // texture weren't bound again, the red vertex colour times a black texel would draw black.
    for (RenderCommand* command : std::initializer_list<RenderCommand*>{&left, &between, &right}) {
        command->setTransparent(true);
        renderer.addCommand(command);
    }
    renderFrame();
    EXPECT_EQ(renderer.getDrawnBatches(), 2);
    EXPECT_TRUE(samePixel(test::readPixel(20, 20), kRed));
    EXPECT_TRUE(samePixel(test::readPixel(60, 20), kRed));
    GL::deleteTexture(black);
}

TEST_F(RendererTest, QuadsAreMovedByTheirModelView) {
    Mat4 moved;
    // The translation moves the quad from 0..10 to 100..110 across and 50..60 up. (105, 55) turns
    // green and the origin stays black.
    Mat4::createTranslation(100, 50, 0, &moved);
    renderer.addCommand(&quads({quadAt(0, 0, 10, 10, kGreen)}, 0, 0, nullptr, moved));
    renderFrame();
    EXPECT_TRUE(samePixel(test::readPixel(105, 55), kGreen));
    EXPECT_TRUE(samePixel(test::readPixel(5, 5), kBlack));
}

// ---- Culling ----

TEST(RendererCulling, CheckVisibilityAgainstTheWindow) {
    Renderer renderer;
    renderer.setCullingWindowSize(Size(200, 100));
    // The transform translates, then rotates about z around the translated point.
    const auto at = [](float x, float y, float degrees) {
        Mat4 transform;
        Mat4::createTranslation(x, y, 0, &transform);
        transform.rotateZ(KV_DEGREES_TO_RADIANS(degrees));
        return transform;
    };
    struct Case {
        const char* name;
        Mat4 transform;
        Size size;
        bool culling;
        bool visible;
    };
    const Case cases[] = {
        {"inside", at(50, 50, 0), Size(10, 10), true, true},
        {"right of the window", at(300, 50, 0), Size(10, 10), true, false},
        {"below the window", at(50, -30, 0), Size(10, 10), true, false},
        {"straddling the right edge", at(195, 50, 0), Size(10, 10), true, true},
        {"just past the right edge", at(205, 50, 0), Size(20, 20), true, false},
        {"turned back over the edge", at(205, 50, 45), Size(20, 20), true, true},
        {"outside with culling off", at(300, 50, 0), Size(10, 10), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With culling off, every transform counts as visible, even one wholly outside.
        renderer.setCullingEnabled(c.culling);
        EXPECT_EQ(renderer.checkVisibility(c.transform, c.size), c.visible);
    }
}

} // namespace
} // namespace kovra
