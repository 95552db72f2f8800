// The mesh command's lights and matrix palette, read back from the program after a real draw.
#include "engine/renderer/MeshCommand.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/LightSource.h"
#include "engine/renderer/Renderer.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kovra {
namespace {

// A light as plain values.
class TestLight : public LightSource {
public:
    TestLight(Type type, Color3B color, Vec3 position = Vec3::ZERO, Vec3 direction = Vec3(0, 0, -1))
        : _type(type), _color(color), _position(position), _direction(direction) {}
    Type getLightType() const override { return _type; }
    Color3B getLightColor() const override { return _color; }
    Vec3 getWorldPosition() const override { return _position; }
    Vec3 getWorldDirection() const override { return _direction; }
    void setCone(float inner, float outer) {
        setCosInnerAngle(inner);
        setCosOuterAngle(outer);
    }

private:
    Type _type;
    Color3B _color;
    Vec3 _position;
    Vec3 _direction;
};

// One triangle of positions and normals in buffers of its own, drawn by a mesh command through the
// renderer, which is current and holds the test's lights.
class MeshCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
        renderer.initGLView();
        ASSERT_EQ(Renderer::getCurrent(), &renderer);
        // The assertion matters because the draw below goes through this renderer, which receives
        // the test lights. A fatal failure here also stops gtest from running the test body.
        renderer.setLights(&lights);
        // Each vertex has six floats: position xyz, then a normal of (0, 0, 1). That gives a
        // 24-byte stride and puts the normal at byte 12, which is what stateFor passes.
        const float vertices[] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
        const GLushort indices[] = {0, 1, 2};
        KV_GL(GenBuffers(1, &vertexBuffer));
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, vertexBuffer));
        KV_GL(BufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW));
        KV_GL(GenBuffers(1, &indexBuffer));
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer));
        KV_GL(BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW));
        // Both targets are left unbound after the upload. The draw therefore has to bind the
        // command's own buffer ids to see any vertices.
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    }
    void TearDown() override {
        KV_GL(DeleteBuffers(1, &vertexBuffer));
        KV_GL(DeleteBuffers(1, &indexBuffer));
    }

    // A state of its own for the program; with normals, its attribute values point at them.
    GLProgramState* stateFor(const char* programName, bool normals) {
        // The shared state is used only to reach its program. A fresh state from create takes the
        // attribute pointers set here, so the shared state that other code gets by name stays
        // untouched.
        GLProgramState* shared = GLProgramState::getOrCreateWithGLProgramName(programName);
        EXPECT_NE(shared, nullptr) << programName;
        GLProgramState* state = GLProgramState::create(shared->getGLProgram());
        // Positions start at byte 0 of the bound array buffer (offset nullptr) and repeat every 24
        // bytes.
        state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        if (normals) {
            state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_NORMAL, 3, GL_FLOAT, GL_FALSE, 24,
                                          reinterpret_cast<const GLvoid*>(12));
        }
        return state;
    }

    void draw(MeshCommand& command, GLProgramState* state) {
        // The arguments are: global z 0, texture 0, blend disabled, the fixture's two buffers,
        // triangles, 16-bit indices, three indices and an identity model-view.
        command.init(0.0f, 0, state, BlendFunc::DISABLE, vertexBuffer, indexBuffer, GL_TRIANGLES,
                     GL_UNSIGNED_SHORT, 3, Mat4::IDENTITY);
        command.setDisplayColor(Vec4(1.0f, 0.5f, 0.25f, 1.0f));
        // Lights left at their default flag pass mask 1. The "elsewhere" light, whose flag is set
        // to 2, does not.
        command.setLightMask(1);
        renderer.addCommand(&command);
        renderer.render();
        // Exactly one batch means the command was drawn and not dropped before reaching GL.
        EXPECT_EQ(renderer.getDrawnBatches(), 1);
    }

    // The floats of the uniform (an element of an array by its "[i]" name) in the program.
    static std::vector<float> uniform(GLProgramState* state, const std::string& name, int count) {
        // GetUniformfv writes as many floats as the uniform's type holds. Sixteen slots cover
        // types up to a mat4, and slots it doesn't write keep -1. The vector is then cut to
        // `count` so comparisons see only the wanted components.
        const GLuint program = state->getGLProgram()->getProgram();
        const GLint location = KV_GL(GetUniformLocation(program, name.c_str()));
        // The check is not fatal, so on a bad name the read still runs. A location of -1 then
        // makes the returned values meaningless.
        EXPECT_GE(location, 0) << name;
        std::vector<float> values(16, -1.0f);
        KV_GL(GetUniformfv(program, location, values.data()));
        values.resize(static_cast<std::size_t>(count));
        return values;
    }

    // Members are destroyed in reverse order, so the pool, declared first, outlives the renderer
    // and the buffer ids.
    AutoreleasePool pool{"MeshCommandTest"};
    Renderer renderer;
    // These are pointers to lights on each test's stack. The lights have to stay alive until that
    // test's render has run.
    std::vector<LightSource*> lights;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
};

void expectNear(const std::vector<float>& actual, const std::vector<float>& expected) {
    // A fatal failure here returns only from this helper. The calling test goes on to its next
    // check.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "component " << i;
    }
}

// With normals every kind of light goes to its uniforms, as many as the program takes of each
// (one here), skipping lights that are off or outside the mask; ambient lights add up.
TEST_F(MeshCommandTest, LightsReachTheLitProgram) {
    // Intensity 0.5 on red 255 gives (0.5, 0, 0). The direction (0, 0, -2) reaches the uniform
    // normalised as (0, 0, -1).
    TestLight sun(LightSource::Type::DIRECTIONAL, Color3B(255, 0, 0), Vec3::ZERO, Vec3(0, 0, -2));
    sun.setIntensity(0.5f);
    // The program takes one directional light and the sun comes first in `lights`. So this green
    // light never reaches the colour uniform, which stays (0.5, 0, 0).
    TestLight secondSun(LightSource::Type::DIRECTIONAL, Color3B(0, 255, 0));
    TestLight lamp(LightSource::Type::POINT, Color3B(0, 0, 255), Vec3(1, 2, 3));
    // Range 4 gives an inverse range of 1 / 4 = 0.25.
    lamp.setRange(4.0f);
    // The direction (3, 0, 0) is normalised to (1, 0, 0), and range 2 gives an inverse of 0.5.
    TestLight spot(LightSource::Type::SPOT, Color3B(255, 255, 255), Vec3(4, 5, 6), Vec3(3, 0, 0));
    spot.setRange(2.0f);
    // The cone takes cosines directly, so 0.9 and 0.8 come back unchanged as the inner and outer
    // cosines.
    spot.setCone(0.9f, 0.8f);
    // The ambient lights sum per channel. 51 / 255 = 0.2 on each channel, plus 102 / 255 = 0.4 on
    // blue, gives (0.2, 0.2, 0.6). If "off" or "elsewhere" were counted, they would add 1 to every
    // channel.
    TestLight dim(LightSource::Type::AMBIENT, Color3B(51, 51, 51));
    TestLight dimmer(LightSource::Type::AMBIENT, Color3B(0, 0, 102));
    TestLight off(LightSource::Type::AMBIENT, Color3B(255, 255, 255));
    off.setEnabled(false);
    TestLight elsewhere(LightSource::Type::AMBIENT, Color3B(255, 255, 255));
    elsewhere.setLightFlag(2);
    lights = {&sun, &secondSun, &lamp, &spot, &dim, &dimmer, &off, &elsewhere};

    GLProgramState* state = stateFor(GLProgram::SHADER_3D_POSITION_NORMAL, true);
    MeshCommand command;
    draw(command, state);
    expectNear(uniform(state, "u_DirLightSourceColor", 3), {0.5f, 0, 0});
    expectNear(uniform(state, "u_DirLightSourceDirection", 3), {0, 0, -1});
    expectNear(uniform(state, "u_PointLightSourceColor", 3), {0, 0, 1});
    expectNear(uniform(state, "u_PointLightSourcePosition", 3), {1, 2, 3});
    expectNear(uniform(state, "u_PointLightSourceRangeInverse", 1), {0.25f});
    expectNear(uniform(state, "u_SpotLightSourceColor", 3), {1, 1, 1});
    expectNear(uniform(state, "u_SpotLightSourcePosition", 3), {4, 5, 6});
    expectNear(uniform(state, "u_SpotLightSourceDirection", 3), {1, 0, 0});
    expectNear(uniform(state, "u_SpotLightSourceInnerAngleCos", 1), {0.9f});
    expectNear(uniform(state, "u_SpotLightSourceOuterAngleCos", 1), {0.8f});
    expectNear(uniform(state, "u_SpotLightSourceRangeInverse", 1), {0.5f});
    expectNear(uniform(state, "u_AmbientLightSourceColor", 3), {0.2f, 0.2f, 0.6f});
    // With normals, the display colour reaches "u_color" unchanged.
    expectNear(uniform(state, "u_color", 4), {1.0f, 0.5f, 0.25f, 1.0f});
}

// Without normals only the ambient lights count, and they tint "u_color".
TEST_F(MeshCommandTest, WithoutNormalsAmbientLightsTintTheColour) {
    TestLight dim(LightSource::Type::AMBIENT, Color3B(255, 255, 255));
    // White at half intensity gives an ambient of (0.5, 0.5, 0.5). Multiplied into the display
    // colour (1, 0.5, 0.25) that is (0.5, 0.25, 0.125), and alpha stays 1. The red directional sun
    // adds nothing.
    dim.setIntensity(0.5f);
    TestLight sun(LightSource::Type::DIRECTIONAL, Color3B(255, 0, 0));
    lights = {&dim, &sun};
    GLProgramState* state = stateFor(GLProgram::SHADER_3D_POSITION_NORMAL, false);
    MeshCommand command;
    draw(command, state);
    expectNear(uniform(state, "u_color", 4), {0.5f, 0.25f, 0.125f, 1.0f});
}

// The palette's rows go to "u_matrixPalette" as given.
TEST_F(MeshCommandTest, TheMatrixPaletteReachesTheSkinningProgram) {
    const Vec4 palette[3] = {Vec4(1, 2, 3, 4), Vec4(5, 6, 7, 8), Vec4(9, 10, 11, 12)};
    GLProgramState* state = stateFor(GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, false);
    MeshCommand command;
    command.setMatrixPalette(palette);
    // The size counts Vec4 rows: three here. Only the first and last rows are read back.
    command.setMatrixPaletteSize(3);
    draw(command, state);
    expectNear(uniform(state, "u_matrixPalette[0]", 4), {1, 2, 3, 4});
    expectNear(uniform(state, "u_matrixPalette[2]", 4), {9, 10, 11, 12});
}

} // namespace
} // namespace kovra
