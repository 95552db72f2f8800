// Program states on Mesa: shared states, uniform values by type, textures, callbacks, attribute
// values, and a real draw through a built-in program.
#include "engine/renderer/GLProgramState.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Both matrices feed gl_Position, so the linker keeps them active. With a_position and a_color the
// program has two attributes.
constexpr const char* kTypesVert = "attribute vec4 a_position;\n"
                                   "attribute vec4 a_color;\n"
                                   "uniform mat4 u_m4;\n"
                                   "uniform mat3 u_m3;\n"
                                   "varying vec4 v_color;\n"
                                   "void main() {\n"
                                   "    v_color = a_color;\n"
                                   "    gl_Position = u_m4 * a_position + vec4(u_m3 * vec3(1.0), 0.0);\n"
                                   "}\n";
// Every uniform reaches gl_FragColor, so none is dropped. Together with u_m4 and u_m3 that makes 9
// user uniforms.
constexpr const char* kTypesFrag =
    "uniform int u_i;\n"
    "uniform float u_f;\n"
    "uniform vec2 u_v2;\n"
    "uniform vec3 u_v3;\n"
    "uniform vec4 u_v4;\n"
    "uniform sampler2D u_first;\n"
    "uniform sampler2D u_second;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "    gl_FragColor = v_color + u_v4 + vec4(u_v3, u_f) + vec4(u_v2, float(u_i), 0.0) +\n"
    "                   texture2D(u_first, u_v2) + texture2D(u_second, u_v2);\n"
    "}\n";

class GLProgramStateTest : public ::testing::Test {
protected:
    // Teardown order matters. The state cache goes before the program cache its states point into,
    // and the pool is cleared before the matrix stack is reset. The GL cache is invalidated last,
    // because UseProgram(0) bypassed it.
    void TearDown() override {
        GL::enableVertexAttribs(0);
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        // Drops the objects autoreleased during the test.
        PoolManager::getInstance()->getCurrentPool()->clear();
        MatrixStack::shared().reset();
        KV_GL(UseProgram(0));
        GL::invalidateStateCache();
    }

    // A state of its own over the test program with one uniform of each kind.
    static GLProgramState* typesState() {
        // A program that fails to build records a test failure, and typesState then returns
        // nullptr.
        GLProgram* program = GLProgram::createWithByteArrays(kTypesVert, kTypesFrag);
        EXPECT_NE(program, nullptr);
        return program == nullptr ? nullptr : GLProgramState::create(program);
    }

    static std::vector<GLfloat> uniformFloats(GLProgramState* state, const char* name, std::size_t count) {
        const GLProgram* program = state->getGLProgram();
        // 16 floats cover a whole mat4, since GetUniformfv writes the uniform's full value; the
        // vector is then cut to count.
        std::vector<GLfloat> values(16, 0.0f);
        KV_GL(GetUniformfv(program->getProgram(), program->getUniformLocationForName(name), values.data()));
        values.resize(count);
        return values;
    }

    static GLint uniformInt(GLProgramState* state, const char* name) {
        const GLProgram* program = state->getGLProgram();
        // -1 stays there if the query writes nothing.
        GLint value = -1;
        KV_GL(GetUniformiv(program->getProgram(), program->getUniformLocationForName(name), &value));
        return value;
    }

    static GLint integerState(GLenum name) {
        GLint value = 0;
        KV_GL(GetIntegerv(name, &value));
        return value;
    }
};

TEST_F(GLProgramStateTest, SharedStatesComeOnePerProgram) {
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("ShaderUnknown"), nullptr);

    GLProgramState* shared =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(shared, nullptr);
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    EXPECT_EQ(shared->getGLProgram(), program);
    EXPECT_EQ(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
        shared);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(program), shared);
    // Handing back the shared state added no reference for the caller; the cache holds the only
    // one.
    EXPECT_EQ(shared->getReferenceCount(), 1u); // the cache's alone

    const uint32_t programReferences = program->getReferenceCount();
    GLProgramState* own = GLProgramState::create(program);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    // A state of its own takes one reference on its program.
    EXPECT_EQ(program->getReferenceCount(), programReferences + 1);
    // This program has the position, colour and texture coordinate attributes and no user
    // uniforms.
    EXPECT_EQ(own->getVertexAttribCount(), 3u);
    EXPECT_EQ(own->getUniformCount(), 0u);
}

TEST_F(GLProgramStateTest, ANullProgramIsRefused) {
    // The threadsafe style re-runs the test binary for the death statement, instead of forking a
    // process that holds driver threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the GL driver runs threads of its own
    // In debug builds the statement has to die with the message. In other builds it runs, and the
    // inner checks want nullptr and one log line.
    EXPECT_DEBUG_DEATH(
        {
            test::LogCapture capture;
            EXPECT_EQ(GLProgramState::create(nullptr), nullptr);
            EXPECT_EQ(capture.count("null program"), 1);
        },
        "program state without a program");
}

// Every value is applied by the uniform's GL type; a mat3 is not among the applied types.
TEST_F(GLProgramStateTest, UniformValuesAreAppliedByType) {
    GLProgramState* state = typesState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getUniformCount(), 9u);
    Mat4 matrix;
    Mat4::createTranslation(1, 2, 3, &matrix);

    state->setUniformInt("u_i", 7);
    state->setUniformFloat("u_f", 0.5f);
    state->setUniformVec2("u_v2", Vec2(1, 2));
    state->setUniformVec3("u_v3", Vec3(1, 2, 3));
    state->setUniformVec4("u_v4", Vec4(1, 2, 3, 4));
    state->setUniformMat4("u_m4", matrix);
    // A mat4 value given to a mat3 uniform is not applied, so the read-back further down expects
    // zeros.
    state->setUniformMat4("u_m3", matrix);
    state->apply(Mat4::IDENTITY);

    EXPECT_EQ(uniformInt(state, "u_i"), 7);
    struct Expected {
        const char* uniform;
        std::vector<GLfloat> values;
    };
    const Expected expectations[] = {
        {"u_f", {0.5f}},
        {"u_v2", {1, 2}},
        {"u_v3", {1, 2, 3}},
        {"u_v4", {1, 2, 3, 4}},
        {"u_m4", std::vector<GLfloat>(std::begin(matrix.m), std::end(matrix.m))},
        {"u_m3", std::vector<GLfloat>(9, 0.0f)},
    };
    for (const Expected& expected : expectations) {
        SCOPED_TRACE(expected.uniform);
        EXPECT_EQ(uniformFloats(state, expected.uniform, expected.values.size()), expected.values);
    }
}

TEST_F(GLProgramStateTest, NamesThatAreNotUserUniformsChangeNothing) {
    GLProgramState* state = typesState();
    ASSERT_NE(state, nullptr);
    bool called = false;
    // None of these names is a user uniform: one is unknown, one is the built-in MVP matrix.
    for (const char* name : {"u_unknown", GLProgram::UNIFORM_NAME_MVP_MATRIX, ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(state->getUniformValue(name), nullptr);
        state->setUniformFloat(name, 1.0f);
        state->setUniformVec4(name, Vec4(1, 1, 1, 1));
        state->setUniformTexture(name, 1);
        state->setUniformCallback(name, [&called](GLProgram*, Uniform*) { called = true; });
        state->setVertexAttribPointer(name, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    state->apply(Mat4::IDENTITY);
    EXPECT_FALSE(called);
    // No attribute flag is set by the pointer calls on these names.
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    // No uniform entries are added for the unknown names.
    EXPECT_EQ(state->getUniformCount(), 9u);
}

TEST_F(GLProgramStateTest, EachSamplerGetsATextureUnitOfItsOwn) {
    GLProgramState* state = typesState();
    ASSERT_NE(state, nullptr);
    GLuint textures[2] = {};
    KV_GL(GenTextures(2, textures));
    state->setUniformTexture("u_first", textures[0]);
    state->setUniformTexture("u_second", textures[1]);
    // Setting a sampler again reuses the unit it already has.
    state->setUniformTexture("u_first", textures[1]); // keeps its unit
    state->apply(Mat4::IDENTITY);

    // Units are handed out from 1, in the order the samplers were first set.
    EXPECT_EQ(uniformInt(state, "u_first"), 1);
    EXPECT_EQ(uniformInt(state, "u_second"), 2);
    struct Bound {
        int unit;
        GLuint texture;
    };
    // After the third set, units 1 and 2 both hold textures[1].
    for (const Bound& bound : {Bound{1, textures[1]}, Bound{2, textures[1]}}) {
        SCOPED_TRACE(bound.unit);
        KV_GL(ActiveTexture(GL_TEXTURE0 + bound.unit));
        EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), static_cast<GLint>(bound.texture));
    }
    KV_GL(ActiveTexture(GL_TEXTURE0));
    // ActiveTexture was called directly, so the GL cache is invalidated before textures are
    // deleted through it.
    GL::invalidateStateCache();
    GL::deleteTexture(textures[0]);
    GL::deleteTexture(textures[1]);
}

TEST_F(GLProgramStateTest, SixteenSamplersRunOutOfTextureUnits) {
    std::string fragment;
    std::string sum = "vec4(0.0)";
    // Sixteen samplers, all summed into the output so each stays active.
    for (int i = 0; i < 16; ++i) {
        fragment += "uniform sampler2D u_s" + std::to_string(i) + ";\n";
        sum += " + texture2D(u_s" + std::to_string(i) + ", vec2(0.5))";
    }
    fragment += "void main() { gl_FragColor = " + sum + "; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(kTypesVert, fragment.c_str());
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);

    test::LogCapture capture;
    for (int i = 0; i < 16; ++i) {
        state->setUniformTexture("u_s" + std::to_string(i), 0);
    }
    // With units handed out from 1, u_s0 to u_s14 get 1 to 15 and u_s15 finds none left.
    EXPECT_EQ(capture.count("no texture unit left for the sampler \"u_s15\""), 1);
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(uniformInt(state, "u_s14"), 15);
    // u_s15 keeps GL's initial value of 0.
    EXPECT_EQ(uniformInt(state, "u_s15"), 0); // never set
    // apply logs nothing more, so the unit warning is the only line.
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST_F(GLProgramStateTest, ACallbackSetsItsUniformUntilAPlainValueReplacesIt) {
    GLProgramState* state = typesState();
    ASSERT_NE(state, nullptr);
    // The token's use count shows whether the state still holds the callback that captured it.
    auto token = std::make_shared<int>(0);
    std::string seen;
    state->setUniformCallback("u_v4", [token, &seen, state](GLProgram* program, Uniform* uniform) {
        EXPECT_EQ(program, state->getGLProgram());
        seen = uniform->name;
        // The callback sets the value itself, through the program and the uniform's location.
        program->setUniformLocationWith4f(uniform->location, 9, 8, 7, 6);
    });
    // 2 references: the local token and the copy inside the stored callback.
    EXPECT_EQ(token.use_count(), 2);
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(seen, "u_v4");
    EXPECT_EQ(uniformFloats(state, "u_v4", 4), std::vector<GLfloat>({9, 8, 7, 6}));

    seen.clear();
    state->setUniformVec4("u_v4", Vec4(1, 2, 3, 4));
    // Setting a plain value destroyed the stored callback and the token copy it held.
    EXPECT_EQ(token.use_count(), 1); // the callback is gone
    state->apply(Mat4::IDENTITY);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(uniformFloats(state, "u_v4", 4), std::vector<GLfloat>({1, 2, 3, 4}));
}

TEST_F(GLProgramStateTest, AttributeValuesContributeOnlyOnceSet) {
    GLProgramState* state = typesState();
    ASSERT_NE(state, nullptr);
    // a_position and a_color.
    EXPECT_EQ(state->getVertexAttribCount(), 2u);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    // Disables every array first, so the check below starts from GL_FALSE.
    GL::enableVertexAttribs(0);
    state->apply(Mat4::IDENTITY);
    GLint enabled = -1;
    KV_GL(GetVertexAttribiv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled));
    // With no attribute value set, apply leaves the position array disabled.
    EXPECT_EQ(enabled, GL_FALSE);

    const GLfloat positions[] = {0, 0, 1, 0, 0, 1};
    // 99 stays unless the callback runs.
    GLuint calledFor = 99;
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
    state->setVertexAttribCallback(GLProgram::ATTRIBUTE_NAME_COLOR,
                                   [&calledFor](VertexAttrib* attribute) { calledFor = attribute->index; });
    // The flags are the OR of each attribute that now has a value.
    EXPECT_EQ(state->getVertexAttribsFlags(),
              uint32_t{GLProgram::VERTEX_ATTRIB_FLAG_POSITION | GLProgram::VERTEX_ATTRIB_FLAG_COLOR});
    state->apply(Mat4::IDENTITY);

    // The callback receives the colour attribute at its fixed index.
    EXPECT_EQ(calledFor, static_cast<GLuint>(GLProgram::VERTEX_ATTRIB_COLOR));
    KV_GL(GetVertexAttribiv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled));
    EXPECT_EQ(enabled, GL_TRUE);
    GLvoid* pointer = nullptr;
    KV_GL(
        GetVertexAttribPointerv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer));
    // GL holds the very pointer given to setVertexAttribPointer.
    EXPECT_EQ(pointer, positions);
}

// A quad on the left half of clip space, moved right by the model-view handed to apply, in the
// colour set on the state: the right half turns red and the left half stays clear.
TEST_F(GLProgramStateTest, ABuiltInProgramDrawsThroughItsState) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(state, nullptr);
    state->setUniformVec4("u_color", Vec4(1, 0, 0, 1));
    // This program also has u_pointSize as a user uniform.
    state->setUniformFloat("u_pointSize", 1.0f);
    Mat4 moveRight;
    Mat4::createTranslation(1, 0, 0, &moveRight);

    KV_GL(Viewport(0, 0, test::kHeadlessGLWidth, test::kHeadlessGLHeight));
    KV_GL(ClearColor(0, 0, 0, 1));
    KV_GL(Clear(GL_COLOR_BUFFER_BIT));
    // GL_ONE, GL_ZERO writes the colour without blending it with the black frame.
    GL::blendFunc(GL_ONE, GL_ZERO);
    test::LogCapture capture;
    state->apply(moveRight);
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION);
    // A strip through (-1, -1), (0, -1), (-1, 1) and (0, 1): the left half of clip space before
    // the move.
    const GLfloat quad[] = {-1, -1, 0, -1, -1, 1, 0, 1};
    KV_GL(VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, quad));
    KV_GL(DrawArrays(GL_TRIANGLE_STRIP, 0, 4));

    // No GL error line was logged during apply or the draw.
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    // A quarter of the width in from the right is inside the moved quad; a quarter in from the
    // left is outside it.
    const Color4B inside = test::readPixel(3 * test::kHeadlessGLWidth / 4, test::kHeadlessGLHeight / 2);
    const Color4B outside = test::readPixel(test::kHeadlessGLWidth / 4, test::kHeadlessGLHeight / 2);
    EXPECT_EQ(inside, Color4B(255, 0, 0, 255));
    EXPECT_EQ(outside, Color4B(0, 0, 0, 255));
}

} // namespace
} // namespace kovra
