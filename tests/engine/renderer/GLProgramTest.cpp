// Shader programs on Mesa: the built-in programs, compile and link failures, the uniform cache and
// the built-in uniforms.
#include "engine/renderer/GLProgram.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/RandomHelper.h"
#include "engine/core/StringUtils.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Counting wrappers and injected failures forward to this copy, and TearDown restores the live
// table from it.
GLFunctions g_driver; // the table as the test found it

// Counts the calls of one entry of the table and forwards them to the driver.
template <auto Entry> struct Counted;
// Args are deduced from the member pointer's type, so one template wraps any void entry. Each
// Entry gets its own inline count.
template <class... Args, void (*GLFunctions::*Entry)(Args...)> struct Counted<Entry> {
    static inline int count = 0;
    static void call(Args... args) {
        ++count;
        (g_driver.*Entry)(args...);
    }
    // Resets the count and points the live entry at call. It stays there until the table is
    // restored from g_driver.
    static void install() {
        count = 0;
        gl().*Entry = call;
    }
};

// The smallest shaders that link; the fragment stage writes white.
constexpr const char* kPlainVert = "attribute vec4 a_position;\n"
                                   "void main() { gl_Position = a_position; }\n";
constexpr const char* kPlainFrag = "void main() { gl_FragColor = vec4(1.0); }\n";

class GLProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Takes a snapshot each time, so any entry a test replaces is undone in TearDown.
        g_driver = gl();
        // Makes sure a GL call is never skipped because of state cached by an earlier test.
        GL::invalidateStateCache();
    }
    void TearDown() override {
        // The table is restored first, so the cleanup calls below reach the driver itself.
        gl() = g_driver;
        GLProgramCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        MatrixStack::shared().reset();
        // Resets the frame time, so the time built-ins of the next test start from 0.
        GLProgram::setFrameTime(0.0f);
        // Goes to the driver around the GL cache, which is why the cache is invalidated right
        // after.
        g_driver.UseProgram(0);
        GL::invalidateStateCache();
    }

    // A linked, current program; the test fails when it does not link.
    static GLProgram* usedProgram(const char* vertex, const char* fragment) {
        GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
        EXPECT_NE(program, nullptr);
        if (program != nullptr) {
            // The uniform setters send to the current program, so tests make it current first.
            program->use();
        }
        return program;
    }

    static std::vector<GLfloat> uniformFloats(const GLProgram& program, const char* name, std::size_t count) {
        std::vector<GLfloat> values(16, 0.0f);
        // Reads go straight to the driver, so no counting wrapper sees them.
        g_driver.GetUniformfv(program.getProgram(), program.getUniformLocationForName(name), values.data());
        values.resize(count);
        return values;
    }

    static GLint uniformInt(const GLProgram& program, const char* name) {
        GLint value = -1;
        g_driver.GetUniformiv(program.getProgram(), program.getUniformLocationForName(name), &value);
        return value;
    }
};

// ---- Built-in programs ----

struct BuiltIn {
    const char* key;
    // A -1 entry checks only that the attribute exists, whatever index the linker gave it.
    std::map<std::string, GLint> attributes; // name → index, -1 where the linker chooses
    std::set<std::string> uniforms;          // user uniforms
};

// Position at 0, colour at 1, texture coordinate at 2.
const std::map<std::string, GLint> kPosColorTex = {{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}};
const std::set<std::string> kLightUniforms = {"u_color",
                                              "u_DirLightSourceColor",
                                              "u_DirLightSourceDirection",
                                              "u_PointLightSourceColor",
                                              "u_PointLightSourceRangeInverse",
                                              "u_PointLightSourcePosition",
                                              "u_SpotLightSourceColor",
                                              "u_SpotLightSourceDirection",
                                              "u_SpotLightSourceInnerAngleCos",
                                              "u_SpotLightSourceOuterAngleCos",
                                              "u_SpotLightSourceRangeInverse",
                                              "u_SpotLightSourcePosition",
                                              "u_AmbientLightSourceColor"};

// Takes a copy, so the shared light set is left unchanged.
std::set<std::string> withPalette(std::set<std::string> uniforms) {
    uniforms.insert("u_matrixPalette");
    return uniforms;
}

const std::vector<BuiltIn>& builtIns() {
    // Built once and shared by every test that walks the list.
    static const std::vector<BuiltIn> programs = {
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, kPosColorTex, {}},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, kPosColorTex, {}},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, kPosColorTex, {}},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, kPosColorTex, {}},
        {GLProgram::SHADER_NAME_POSITION_COLOR, {{"a_position", 0}, {"a_color", 1}}, {}},
        {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, {{"a_position", 0}, {"a_color", 1}}, {}},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE, {{"a_position", 0}, {"a_texCoord", 2}}, {}},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR,
         {{"a_position", 0}, {"a_texCoord", 2}},
         {"u_color"}},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, kPosColorTex, {}},
        {GLProgram::SHADER_NAME_POSITION_U_COLOR, {{"a_position", 0}}, {"u_color", "u_pointSize"}},
        {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, kPosColorTex, {}},
        {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, kPosColorTex, {"u_textColor"}},
        {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, kPosColorTex, {"u_effectColor", "u_textColor"}},
        {GLProgram::SHADER_NAME_LABEL_NORMAL, kPosColorTex, {"u_textColor"}},
        {GLProgram::SHADER_NAME_LABEL_OUTLINE, kPosColorTex, {"u_effectColor", "u_textColor"}},
        {GLProgram::SHADER_3D_POSITION, {{"a_position", 0}}, {"u_color"}},
        {GLProgram::SHADER_3D_POSITION_TEXTURE, {{"a_position", 0}, {"a_texCoord", 2}}, {"u_color"}},
        {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE,
         {{"a_position", 0}, {"a_texCoord", 2}, {"a_blendWeight", -1}, {"a_blendIndex", -1}},
         {"u_color", "u_matrixPalette"}},
        {GLProgram::SHADER_3D_POSITION_NORMAL, {{"a_position", 0}, {"a_normal", 6}}, kLightUniforms},
        {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE,
         {{"a_position", 0}, {"a_normal", 6}, {"a_texCoord", 2}},
         kLightUniforms},
        {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE,
         {{"a_position", 0}, {"a_normal", 6}, {"a_texCoord", 2}, {"a_blendWeight", -1}, {"a_blendIndex", -1}},
         withPalette(kLightUniforms)},
    };
    return programs;
}

TEST_F(GLProgramTest, EveryBuiltInProgramCompilesAndLinksOnMesa) {
    test::LogCapture capture;
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Creating the cache logs nothing.
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    // 21 built-in programs are listed below.
    ASSERT_EQ(builtIns().size(), 21u);

    for (const BuiltIn& builtIn : builtIns()) {
        SCOPED_TRACE(builtIn.key);
        GLProgram* program = cache->getGLProgram(builtIn.key);
        ASSERT_NE(program, nullptr);
        GLint linked = GL_FALSE;
        g_driver.GetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);

        std::map<std::string, GLint> attributes;
        for (const auto& [name, attribute] : program->getVertexAttribs()) {
            // A name missing from the table gets -2, so it can never match. A name listed as -1 is
            // recorded as -1, whatever index the linker chose.
            const GLint expected = builtIn.attributes.count(name) != 0 ? builtIn.attributes.at(name) : -2;
            attributes[name] = expected == -1 ? -1 : static_cast<GLint>(attribute.index);
        }
        EXPECT_EQ(attributes, builtIn.attributes);

        std::set<std::string> uniforms;
        for (const auto& [name, uniform] : program->getUserUniforms()) {
            uniforms.insert(name);
            // Each stored user uniform carries the location GL reports for its name.
            EXPECT_EQ(uniform.location, program->getUniformLocation(name)) << name;
        }
        EXPECT_EQ(uniforms, builtIn.uniforms);
        EXPECT_EQ(program->getUniformCount(), builtIn.uniforms.size());
    }
    EXPECT_EQ(cache->getGLProgram("ShaderUnknown"), nullptr);
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
}

// Shape drawing feeds its texture coordinate through the fixed index 2.
TEST_F(GLProgramTest, TheLengthProgramReadsItsTextureCoordinateAtIndexTwo) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(g_driver.GetAttribLocation(program->getProgram(), GLProgram::ATTRIBUTE_NAME_TEX_COORD),
              GLProgram::VERTEX_ATTRIB_TEX_COORD);
}

TEST_F(GLProgramTest, TheLoaderNamesABuiltInProgramThatFails) {
    struct Failure {
        const char* stage;
        std::function<void()> inject;
    };
    const Failure failures[] = {
        {"compile",
         [] {
             // The real query still runs first; only the status it reports is forced to false. The
             // lambda captures nothing, because g_driver is global, so it converts to the table's
             // function pointer.
             gl().GetShaderiv = [](GLuint shader, GLenum name, GLint* value) {
                 g_driver.GetShaderiv(shader, name, value);
                 if (name == GL_COMPILE_STATUS) {
                     *value = GL_FALSE;
                 }
             };
         }},
        {"link",
         [] {
             gl().GetProgramiv = [](GLuint program, GLenum name, GLint* value) {
                 g_driver.GetProgramiv(program, name, value);
                 if (name == GL_LINK_STATUS) {
                     *value = GL_FALSE;
                 }
             };
         }},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.stage);
        // A fresh cache for each stage, so every program is built again under that stage's
        // failure.
        GLProgramCache::destroyInstance();
        failure.inject();
        test::LogCapture capture;
        GLProgramCache* cache = GLProgramCache::getInstance();
        for (const BuiltIn& builtIn : builtIns()) {
            // Programs are built when first asked for, so this loop builds each one while the
            // failure is in place.
            EXPECT_NE(cache->getGLProgram(builtIn.key), nullptr); // its users still find it
        }
        // The real table is put back before the checks.
        gl() = g_driver;
        for (const BuiltIn& builtIn : builtIns()) {
            SCOPED_TRACE(builtIn.key);
            // Exactly one line for each program, naming its key in quotes and the failed stage.
            EXPECT_EQ(capture.count('"' + std::string(builtIn.key) + "\" failed to " + failure.stage), 1);
            EXPECT_NE(cache->getGLProgram(builtIn.key), nullptr);
        }
    }
}

// A start-up pays only for the programs it draws with: each is built when first asked for, once.
TEST_F(GLProgramTest, ABuiltInProgramIsBuiltWhenFirstAskedFor) {
    using Links = Counted<&GLFunctions::LinkProgram>;
    // A fresh cache, so link counting starts with nothing built.
    GLProgramCache::destroyInstance();
    Links::install();
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Creating the cache links nothing.
    EXPECT_EQ(Links::count, 0);
    GLProgram* sprites = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(sprites, nullptr);
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP), sprites);
    EXPECT_EQ(Links::count, 1);
    cache->reloadDefaultGLPrograms();
    // Only the program already built is linked again.
    EXPECT_EQ(Links::count, 2) << "only what was built is built again";
    cache->loadDefaultGLPrograms();
    // Loading all programs builds the remaining 20 of the 21: 2 + 20 = 22 links.
    EXPECT_EQ(Links::count, 22);
    // Loading everything keeps the program object that already existed.
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP), sprites);
}

TEST_F(GLProgramTest, ReloadingRebuildsTheSameProgramObjects) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(program, nullptr);
    test::LogCapture capture;
    cache->reloadDefaultGLPrograms();
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR), program);
    // After a reload the GL name still refers to a live program.
    EXPECT_EQ(g_driver.IsProgram(program->getProgram()), GL_TRUE);
    EXPECT_NE(program->getUniform("u_pointSize"), nullptr);
}

// Drawing goes on with whatever the game's random sequence is doing: no built-in program asks for
// "KV_Random01", and a program that does draws from an engine of its own.
TEST_F(GLProgramTest, DrawingNeverMovesTheGamesRandomSequence) {
    // Seeds the game's engine and copies it, so any advance can be seen by comparing the whole
    // state.
    RandomHelper::seedForTesting(7);
    const std::mt19937 before = RandomHelper::getEngine();
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Three vertices of 4 floats. The same array feeds every attribute, each read as 4 floats.
    const GLfloat vertices[] = {-1, -1, 0, 1, 1, -1, 0, 1, 0, 1, 0, 1};
    test::LogCapture capture;
    for (const BuiltIn& builtIn : builtIns()) {
        SCOPED_TRACE(builtIn.key);
        GLProgram* program = cache->getGLProgram(builtIn.key);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->getUniformLocationForName(GLProgram::UNIFORM_NAME_RANDOM01), -1);
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        for (const auto& [name, attribute] : program->getVertexAttribs()) {
            g_driver.EnableVertexAttribArray(attribute.index);
            g_driver.VertexAttribPointer(attribute.index, 4, GL_FLOAT, GL_FALSE, 0, vertices);
        }
        KV_GL(DrawArrays(GL_TRIANGLES, 0, 3));
        // The arrays are disabled again, so the next program starts with none enabled.
        for (const auto& [name, attribute] : program->getVertexAttribs()) {
            g_driver.DisableVertexAttribArray(attribute.index);
        }
    }
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    // Comparing std::mt19937 objects compares their full internal state.
    EXPECT_TRUE(RandomHelper::getEngine() == before);

    GLProgram* random = usedProgram(kPlainVert, "void main() { gl_FragColor = KV_Random01; }\n");
    ASSERT_NE(random, nullptr);
    random->setUniformsForBuiltins(Mat4::IDENTITY);
    // Each call to setUniformsForBuiltins sends a fresh KV_Random01 value.
    const std::vector<GLfloat> first = uniformFloats(*random, GLProgram::UNIFORM_NAME_RANDOM01, 4);
    random->setUniformsForBuiltins(Mat4::IDENTITY);
    const std::vector<GLfloat> second = uniformFloats(*random, GLProgram::UNIFORM_NAME_RANDOM01, 4);
    for (const GLfloat value : first) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }
    // The two calls give different values, yet the game's engine is unchanged.
    EXPECT_NE(first, second);
    EXPECT_TRUE(RandomHelper::getEngine() == before);
}

// ---- Compiling and linking ----

TEST_F(GLProgramTest, ACompileFailureIsLoggedWithTheDriversInfoLog) {
    struct Case {
        const char* stage;
        const char* vertex;
        const char* fragment;
    };
    const Case cases[] = {
        {"fragment", kPlainVert, "void main() { gl_FragColor = vec4(1.0) }\n"},
        {"vertex", "void main() { gl_Position = ; }\n", kPlainFrag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        test::LogCapture capture;
        GLProgram* program = GLProgram::create();
        EXPECT_FALSE(program->initWithByteArrays(c.vertex, c.fragment));
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count(std::string("the ") + c.stage + " shader failed to compile"), 1);
        EXPECT_EQ(capture.count("error"), 1) << capture.lines().front(); // the driver's own words

        GLint attached = -1;
        g_driver.GetProgramiv(program->getProgram(), GL_ATTACHED_SHADERS, &attached);
        // After a failed compile no shader is left attached to the program.
        EXPECT_EQ(attached, 0);
        EXPECT_EQ(GLProgram::createWithByteArrays(c.vertex, c.fragment), nullptr);
    }
    GLuint shader = 0;
    // A null source fails without creating a shader object, so shader stays 0.
    EXPECT_FALSE(GLProgram::create()->compileShader(&shader, GL_VERTEX_SHADER, nullptr));
    EXPECT_EQ(shader, 0u);
}

TEST_F(GLProgramTest, ALinkFailureIsLoggedAndReported) {
    // Both stages compile; the fragment stage reads a varying that the vertex stage never writes.
    const char* fragment = "varying vec4 v_missing;\nvoid main() { gl_FragColor = v_missing; }\n";
    test::LogCapture capture;
    GLProgram* program = GLProgram::create();
    // Both stages compile, so init succeeds; linking is a separate step.
    ASSERT_TRUE(program->initWithByteArrays(kPlainVert, fragment));
    EXPECT_FALSE(program->link());
    EXPECT_EQ(capture.count("failed to link"), 1);
    EXPECT_EQ(capture.count("v_missing"), 1) << capture.lines().front(); // the driver's own words
    // The shaders are gone either way.
    EXPECT_NE(program->getDescription().find("VertexShader = 0, FragmentShader = 0>"), std::string::npos);

    capture.clear();
    // createWithByteArrays links as well, so it returns nullptr and logs the failure.
    EXPECT_EQ(GLProgram::createWithByteArrays(kPlainVert, fragment), nullptr);
    EXPECT_EQ(capture.count("failed to link"), 1);
}

TEST_F(GLProgramTest, DescriptionNamesTheGLObjects) {
    GLProgram* program = usedProgram(kPlainVert, kPlainFrag);
    ASSERT_NE(program, nullptr);
    const std::string expected =
        StringUtils::format("<GLProgram = %08zX | Program = %u, VertexShader = 0, FragmentShader = 0>",
                            reinterpret_cast<std::size_t>(program), program->getProgram());
    EXPECT_EQ(program->getDescription(), expected);
}

// ---- Uniforms ----

TEST_F(GLProgramTest, UniformsAreRecordedUnderTheirBaseNames) {
    GLProgram* program = usedProgram(kPlainVert, "uniform float u_weights[4];\n"
                                                 "uniform vec4 u_tint;\n"
                                                 "uniform vec2 u_at;\n"
                                                 "void main() { gl_FragColor = u_tint * u_weights[3] + "
                                                 "vec4(u_at, KV_Time.x, 0.0); }\n");
    ASSERT_NE(program, nullptr);
    // 3 user uniforms: KV_Time is a built-in and is not counted.
    EXPECT_EQ(program->getUniformCount(), 3u);

    const Uniform* weights = program->getUniform("u_weights");
    ASSERT_NE(weights, nullptr);
    // The array is recorded once, with 4 elements, under its base name and the location of element
    // 0.
    EXPECT_EQ(weights->size, 4);
    EXPECT_EQ(weights->type, static_cast<GLenum>(GL_FLOAT));
    EXPECT_EQ(weights->location, program->getUniformLocation("u_weights[0]"));
    for (const char* plain : {"u_tint", "u_at"}) {
        const Uniform* uniform = program->getUniform(plain);
        ASSERT_NE(uniform, nullptr) << plain;
        EXPECT_EQ(uniform->name, plain);
        EXPECT_EQ(uniform->size, 1);
    }
    EXPECT_EQ(program->getUniform("u_weights[0]"), nullptr);
    EXPECT_EQ(program->getUniform(GLProgram::UNIFORM_NAME_TIME), nullptr); // built-ins are not user uniforms
    EXPECT_EQ(program->getUniform("u_unknown"), nullptr);

    const VertexAttrib* position = program->getVertexAttrib(GLProgram::ATTRIBUTE_NAME_POSITION);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->index, static_cast<GLuint>(GLProgram::VERTEX_ATTRIB_POSITION));
    EXPECT_EQ(position->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    // The shader has no colour attribute, so there is none to find.
    EXPECT_EQ(program->getVertexAttrib(GLProgram::ATTRIBUTE_NAME_COLOR), nullptr);
}

// One program, one cache, in order: the result tells whether the bytes differ from the last ones.
TEST_F(GLProgramTest, TheUniformCacheComparesSizeAndBytes) {
    struct Step {
        const char* name;
        GLint location;
        std::vector<GLfloat> value;
        bool changed;
    };
    // Location -1 is never recorded, so it never reports a change. A value that starts with the
    // same 2 but has a different length counts as changed. An empty value changes once and then
    // stays the same.
    const Step steps[] = {
        {"a first value", 5, {1}, true},
        {"the same value", 5, {1}, false},
        {"another value", 5, {2}, true},
        {"another location", 6, {2}, true},
        {"location -1", -1, {1}, false},
        {"location -1 again", -1, {1}, false},
        {"a longer value that begins alike", 5, {2, 3, 4, 5}, true},
        {"the longer value again", 5, {2, 3, 4, 5}, false},
        {"a shorter value again", 5, {2}, true},
        {"no bytes", 5, {}, true},
        {"no bytes again", 5, {}, false},
    };
    // The cache is checked without linking the program; no GL uniform is touched.
    GLProgram* program = GLProgram::create();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Four bytes a float; for example, {2, 3, 4, 5} is 16 bytes.
        const auto bytes = static_cast<unsigned int>(step.value.size() * sizeof(GLfloat));
        EXPECT_EQ(program->updateUniformLocation(step.location, step.value.data(), bytes), step.changed);
    }
}

// Every uniform feeds gl_Position, so each stays active.
constexpr const char* kUniformTypesVert =
    "attribute vec4 a_position;\n"
    "uniform mat4 u_m4;\n"
    "uniform mat3 u_m3;\n"
    "uniform float u_fa[2];\n"
    "uniform vec3 u_v3a[2];\n"
    "void main() {\n"
    "    vec3 v = u_m3 * vec3(u_fa[0] + u_fa[1]) + u_v3a[0] + u_v3a[1];\n"
    "    gl_Position = u_m4 * a_position + vec4(v, 0.0);\n"
    "}\n";
constexpr const char* kUniformTypesFrag =
    "uniform int u_i;\n"
    "uniform float u_f;\n"
    "uniform vec2 u_v2;\n"
    "uniform vec3 u_v3;\n"
    "uniform vec4 u_v4;\n"
    "uniform vec4 u_v4a[2];\n"
    "void main() {\n"
    "    gl_FragColor = u_v4 + u_v4a[0] + u_v4a[1] + vec4(u_v3, u_f) +\n"
    "                   vec4(u_v2, float(u_i), 0.0);\n"
    "}\n";

// Each setter sends a value once, skips it when repeated, sends a change, and never sends to -1.
TEST_F(GLProgramTest, UniformSettersSendOnlyChanges) {
    using Set = std::function<void(GLProgram&, GLint, GLfloat)>;
    struct Setter {
        const char* uniform;
        // Points at the counter of the GL entry this setter uses.
        const int* calls;
        void (*install)();
        Set set;
    };
    // Arrays of 2 elements take 2 floats for u_fa, 6 for u_v3a and 8 for u_v4a; mat3 takes 9 and
    // mat4 16.
    const auto filled = [](GLfloat value, std::size_t count) {
        return std::vector<GLfloat>(count, value);
    };
    const Setter setters[] = {
        {"u_i", &Counted<&GLFunctions::Uniform1i>::count, Counted<&GLFunctions::Uniform1i>::install,
         [](GLProgram& p, GLint at, GLfloat v) {
             p.setUniformLocationWith1i(at, static_cast<GLint>(v));
         }},
        {"u_f", &Counted<&GLFunctions::Uniform1f>::count, Counted<&GLFunctions::Uniform1f>::install,
         [](GLProgram& p, GLint at, GLfloat v) {
             p.setUniformLocationWith1f(at, v);
         }},
        {"u_v2", &Counted<&GLFunctions::Uniform2f>::count, Counted<&GLFunctions::Uniform2f>::install,
         [](GLProgram& p, GLint at, GLfloat v) {
             p.setUniformLocationWith2f(at, v, v);
         }},
        {"u_v3", &Counted<&GLFunctions::Uniform3f>::count, Counted<&GLFunctions::Uniform3f>::install,
         [](GLProgram& p, GLint at, GLfloat v) {
             p.setUniformLocationWith3f(at, v, v, v);
         }},
        {"u_v4", &Counted<&GLFunctions::Uniform4f>::count, Counted<&GLFunctions::Uniform4f>::install,
         [](GLProgram& p, GLint at, GLfloat v) {
             p.setUniformLocationWith4f(at, v, v, v, v);
         }},
        {"u_fa", &Counted<&GLFunctions::Uniform1fv>::count, Counted<&GLFunctions::Uniform1fv>::install,
         [filled](GLProgram& p, GLint at, GLfloat v) {
             p.setUniformLocationWith1fv(at, filled(v, 2).data(), 2);
         }},
        {"u_v3a", &Counted<&GLFunctions::Uniform3fv>::count, Counted<&GLFunctions::Uniform3fv>::install,
         [filled](GLProgram& p, GLint at, GLfloat v) {
             p.setUniformLocationWith3fv(at, filled(v, 6).data(), 2);
         }},
        {"u_v4a", &Counted<&GLFunctions::Uniform4fv>::count, Counted<&GLFunctions::Uniform4fv>::install,
         [filled](GLProgram& p, GLint at, GLfloat v) {
             p.setUniformLocationWith4fv(at, filled(v, 8).data(), 2);
         }},
        {"u_m3", &Counted<&GLFunctions::UniformMatrix3fv>::count,
         Counted<&GLFunctions::UniformMatrix3fv>::install,
         [filled](GLProgram& p, GLint at, GLfloat v) {
             p.setUniformLocationWithMatrix3fv(at, filled(v, 9).data(), 1);
         }},
        {"u_m4", &Counted<&GLFunctions::UniformMatrix4fv>::count,
         Counted<&GLFunctions::UniformMatrix4fv>::install,
         [filled](GLProgram& p, GLint at, GLfloat v) {
             p.setUniformLocationWithMatrix4fv(at, filled(v, 16).data(), 1);
         }},
    };
    GLProgram* program = usedProgram(kUniformTypesVert, kUniformTypesFrag);
    ASSERT_NE(program, nullptr);
    test::LogCapture capture;
    for (const Setter& setter : setters) {
        SCOPED_TRACE(setter.uniform);
        // Resets and wraps only this setter's entry, so its counter sees only its own calls.
        setter.install();
        const GLint location = program->getUniformLocation(setter.uniform);
        ASSERT_NE(location, -1);
        // The second identical value is skipped, so only one call is counted.
        setter.set(*program, location, 1.0f);
        setter.set(*program, location, 1.0f);
        EXPECT_EQ(*setter.calls, 1);
        setter.set(*program, location, 2.0f);
        EXPECT_EQ(*setter.calls, 2);
        // A value sent to location -1 never reaches GL, so the count stays at 2.
        setter.set(*program, -1, 3.0f);
        EXPECT_EQ(*setter.calls, 2);
        if (std::string(setter.uniform) == "u_i") {
            EXPECT_EQ(uniformInt(*program, setter.uniform), 2);
        } else {
            // The first float of the value shows that the change to 2 reached GL.
            EXPECT_EQ(uniformFloats(*program, setter.uniform, 1).front(), 2.0f);
        }
    }
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
}

// ---- Built-in uniforms ----

TEST_F(GLProgramTest, TheMatrixBuiltInsFollowTheProjectionStackAndTheModelView) {
    GLProgram* program =
        usedProgram("attribute vec4 a_position;\n"
                    "attribute vec3 a_normal;\n"
                    "varying vec3 v_normal;\n"
                    "void main() {\n"
                    "    v_normal = KV_NormalMatrix * a_normal;\n"
                    "    gl_Position = KV_PMatrix * KV_MVMatrix * a_position + KV_MVPMatrix * a_position;\n"
                    "}\n",
                    "varying vec3 v_normal;\nvoid main() { gl_FragColor = vec4(v_normal, 1.0); }\n");
    ASSERT_NE(program, nullptr);
    Mat4 projection;
    // The projection is loaded onto the stack and used in both cases.
    Mat4::createOrthographicOffCenter(0, 480, 0, 320, -1024, 1024, &projection);
    MatrixStack::shared().load(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    Mat4 stackModelView;
    Mat4::createTranslation(3, 4, 5, &stackModelView);
    MatrixStack::shared().load(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, stackModelView);
    Mat4 scale;
    Mat4::createScale(2, 4, 8, &scale);
    // The given model-view differs from the stack's by a scale, so each case can be told apart.
    const Mat4 given = stackModelView * scale;

    const auto floats = [](const Mat4& m) {
        return std::vector<GLfloat>(std::begin(m.m), std::end(m.m));
    };
    struct Case {
        const char* name;
        std::function<void()> set;
        Mat4 modelView;
    };
    // One case passes a model-view; the other passes none and takes the top of the model-view
    // stack.
    const Case cases[] = {
        {"a given model-view", [&] { program->setUniformsForBuiltins(given); }, given},
        {"the top of the model-view stack", [&] { program->setUniformsForBuiltins(); }, stackModelView},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_EQ(uniformFloats(*program, GLProgram::UNIFORM_NAME_P_MATRIX, 16), floats(projection));
        EXPECT_EQ(uniformFloats(*program, GLProgram::UNIFORM_NAME_MV_MATRIX, 16), floats(c.modelView));
        // MVP is projection times model-view.
        EXPECT_EQ(uniformFloats(*program, GLProgram::UNIFORM_NAME_MVP_MATRIX, 16),
                  floats(projection * c.modelView));
        // The normal matrix is the upper-left 3 × 3 of the inverse transpose: elements 0-2, 4-6
        // and 8-10 of the column-major Mat4.
        const Mat4 normal = c.modelView.getInversed().getTransposed();
        const std::vector<GLfloat> expected = {normal.m[0], normal.m[1], normal.m[2],
                                               normal.m[4], normal.m[5], normal.m[6],
                                               normal.m[8], normal.m[9], normal.m[10]};
        const std::vector<GLfloat> actual = uniformFloats(*program, GLProgram::UNIFORM_NAME_NORMAL_MATRIX, 9);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // FLOAT_EQ allows the few ulps of rounding that inversion introduces.
            EXPECT_FLOAT_EQ(actual[i], expected[i]) << i;
        }
    }
}

TEST_F(GLProgramTest, TimeBuiltInsAreSentOnlyToProgramsThatUseThem) {
    struct Case {
        const char* name;
        const char* fragment;
        int calls; // glUniform4f calls for one frame time
    };
    const Case cases[] = {
        {"no time uniform", kPlainFrag, 0},
        {"KV_SinTime alone", "void main() { gl_FragColor = KV_SinTime; }\n", 1},
        {"all three", "void main() { gl_FragColor = KV_Time + KV_SinTime + KV_CosTime; }\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLProgram* program = usedProgram(kPlainVert, c.fragment);
        ASSERT_NE(program, nullptr);
        // Installed after the program is built, so only the calls for the frame time below are
        // counted.
        Counted<&GLFunctions::Uniform4f>::install();
        GLProgram::setFrameTime(2.0f);
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        // The time has not changed, so the second call sends nothing.
        program->setUniformsForBuiltins(Mat4::IDENTITY); // the same time again costs nothing
        EXPECT_EQ(Counted<&GLFunctions::Uniform4f>::count, c.calls);
        // The real table is restored before the value is read back.
        gl() = g_driver;
        if (program->getUniformLocationForName(GLProgram::UNIFORM_NAME_SIN_TIME) != -1) {
            // At time 2, KV_SinTime holds t/8, t/4, t/2 and sin t: 0.25, 0.5, 1 and sin 2.
            const std::vector<GLfloat> expected = {0.25f, 0.5f, 1.0f, std::sin(2.0f)};
            EXPECT_EQ(uniformFloats(*program, GLProgram::UNIFORM_NAME_SIN_TIME, 4), expected);
        }
    }
    GLProgram* program = usedProgram(kPlainVert, "void main() { gl_FragColor = KV_Time + KV_CosTime; }\n");
    ASSERT_NE(program, nullptr);
    GLProgram::setFrameTime(4.0f);
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    // At time 4, KV_Time holds t/10, t, 2t and 4t: 0.4, 4, 8, 16. KV_CosTime below holds t/8, t/4,
    // t/2 and cos t: 0.5, 1, 2, cos 4.
    EXPECT_EQ(uniformFloats(*program, GLProgram::UNIFORM_NAME_TIME, 4),
              std::vector<GLfloat>({0.4f, 4, 8, 16}));
    EXPECT_EQ(uniformFloats(*program, GLProgram::UNIFORM_NAME_COS_TIME, 4),
              std::vector<GLfloat>({0.5f, 1, 2, std::cos(4.0f)}));
}

TEST_F(GLProgramTest, SamplersArePointedAtTheirUnitsOnceWhenUniformsAreUpdated) {
    // Installed before the program is built, so calls made while building it are counted.
    Counted<&GLFunctions::Uniform1i>::install();
    GLProgram* program = usedProgram(kPlainVert, "void main() { gl_FragColor = texture2D(KV_Texture1, "
                                                 "vec2(0.5)) + texture2D(KV_Texture3, vec2(0.5)); }\n");
    ASSERT_NE(program, nullptr);
    // Building the program points each of its two samplers at its unit once.
    EXPECT_EQ(Counted<&GLFunctions::Uniform1i>::count, 2);
    program->updateUniforms();
    // updateUniforms sends no further sampler calls.
    EXPECT_EQ(Counted<&GLFunctions::Uniform1i>::count, 2);
    // KV_Texture1 points at unit 1 and KV_Texture3 at unit 3.
    EXPECT_EQ(uniformInt(*program, GLProgram::UNIFORM_NAME_SAMPLER1), 1);
    EXPECT_EQ(uniformInt(*program, GLProgram::UNIFORM_NAME_SAMPLER3), 3);
}

} // namespace
} // namespace kovra
