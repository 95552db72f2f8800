// The GL state cache: which requests reach GL, counted through the function table on Mesa.
#include "engine/renderer/GLStateCache.h"

#include "engine/core/Configuration.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/renderer/GLProgram.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

// ---- Recording the state calls ----

GLFunctions g_foundDriver; // the table as the test found it
// Each recording wrapper appends one readable line per GL call that reaches the table, and every
// case compares this list as a whole, so both the order and the number of calls are checked.
std::vector<std::string> g_calls;

// Only GL_BLEND gets a name, and any other capability is written as its number, so an expected
// line for another capability must use the numeric value.
std::string capName(GLenum cap) {
    return cap == GL_BLEND ? "BLEND" : std::to_string(cap);
}

// Every wrapper records first and then forwards to the saved driver entry, so GL state really
// changes and integerState can check it afterwards.
void recordUseProgram(GLuint program) {
    g_calls.push_back("UseProgram " + std::to_string(program));
    g_foundDriver.UseProgram(program);
}
void recordDeleteProgram(GLuint program) {
    g_calls.push_back("DeleteProgram " + std::to_string(program));
    g_foundDriver.DeleteProgram(program);
}
void recordEnable(GLenum cap) {
    g_calls.push_back("Enable " + capName(cap));
    g_foundDriver.Enable(cap);
}
void recordDisable(GLenum cap) {
    g_calls.push_back("Disable " + capName(cap));
    g_foundDriver.Disable(cap);
}
void recordBlendFunc(GLenum sfactor, GLenum dfactor) {
    g_calls.push_back("BlendFunc " + std::to_string(sfactor) + " " + std::to_string(dfactor));
    g_foundDriver.BlendFunc(sfactor, dfactor);
}
void recordActiveTexture(GLenum texture) {
    // The unit is recorded as an index relative to GL_TEXTURE0, so GL_TEXTURE1 is recorded as
    // "ActiveTexture 1".
    g_calls.push_back("ActiveTexture " + std::to_string(texture - GL_TEXTURE0));
    g_foundDriver.ActiveTexture(texture);
}
void recordBindTexture(GLenum target, GLuint texture) {
    // The target is not recorded, only the texture name.
    g_calls.push_back("BindTexture " + std::to_string(texture));
    g_foundDriver.BindTexture(target, texture);
}
void recordDeleteTextures(GLsizei count, const GLuint* textures) {
    // Only the first name is recorded, and the count does not appear in the line.
    g_calls.push_back("DeleteTextures " + std::to_string(textures[0]));
    g_foundDriver.DeleteTextures(count, textures);
}
void recordEnableVertexAttribArray(GLuint index) {
    g_calls.push_back("EnableVertexAttribArray " + std::to_string(index));
    g_foundDriver.EnableVertexAttribArray(index);
}
void recordDisableVertexAttribArray(GLuint index) {
    g_calls.push_back("DisableVertexAttribArray " + std::to_string(index));
    g_foundDriver.DisableVertexAttribArray(index);
}
void recordBindVertexArrayOES(GLuint vao) {
    g_calls.push_back("BindVertexArrayOES " + std::to_string(vao));
    g_foundDriver.BindVertexArrayOES(vao);
}

// Reads the real GL state through the saved table, and the result stays 0 if the query writes
// nothing.
GLint integerState(GLenum name) {
    GLint value = 0;
    g_foundDriver.GetIntegerv(name, &value);
    return value;
}

// One case: what the engine asks of the cache, and the GL calls that must come out of it.
struct Case {
    // Shown by SCOPED_TRACE, so a failure names its case.
    std::string name;
    // Runs against the cache after startCase has reset everything.
    std::function<void()> act;
    // The exact sequence of recorded lines that g_calls must equal.
    std::vector<std::string> calls;
};

// Each case starts from GL's default state and a cache that knows nothing, with VAO support
// reported as Mesa reports it.
class GLStateCacheTest : public ::testing::Test {
protected:
    // The table is copied before any entry is replaced, so the wrappers forward to the driver and
    // not to themselves. Textures and the VAO are created through the saved table, so creating
    // them records nothing.
    void SetUp() override {
        g_foundDriver = gl();
        GLFunctions& table = gl();
        table.UseProgram = recordUseProgram;
        table.DeleteProgram = recordDeleteProgram;
        table.Enable = recordEnable;
        table.Disable = recordDisable;
        table.BlendFunc = recordBlendFunc;
        table.ActiveTexture = recordActiveTexture;
        table.BindTexture = recordBindTexture;
        table.DeleteTextures = recordDeleteTextures;
        table.EnableVertexAttribArray = recordEnableVertexAttribArray;
        table.DisableVertexAttribArray = recordDisableVertexAttribArray;
        table.BindVertexArrayOES = recordBindVertexArrayOES;
        g_foundDriver.GenTextures(3, _textures);
        g_foundDriver.GenVertexArraysOES(1, &_vao);
    }

    // GL state is reset before the names are deleted, then the table is restored. The cache is
    // invalidated so that a later test does not inherit values cached during this one.
    void TearDown() override {
        resetDriverState();
        g_foundDriver.DeleteTextures(3, _textures);
        g_foundDriver.DeleteVertexArraysOES(1, &_vao);
        gl() = g_foundDriver;
        GL::invalidateStateCache();
        Configuration::destroyInstance();
    }

    // Each case goes through startCase, so the cases within one test do not depend on each other.
    void run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            startCase();
            c.act();
            EXPECT_EQ(g_calls, c.calls);
        }
    }

    void startCase() {
        // Restores the VAO entry point, because one case sets it to nullptr.
        gl().BindVertexArrayOES = recordBindVertexArrayOES;
        // Rebuilds the configuration from the queried GPU info, because one case destroys it
        // inside its act.
        Configuration::destroyInstance();
        Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
        resetDriverState();
        GL::invalidateStateCache();
        // Cleared last, so that only the case's own calls are compared.
        g_calls.clear();
    }

    // Unit 1 is reset before unit 0, so unit 0 is active at the end, as in GL's default state.
    // Arrays 0 to 15 are disabled, matching the range the cases use.
    static void resetDriverState() {
        g_foundDriver.UseProgram(0);
        g_foundDriver.Disable(GL_BLEND);
        for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
            g_foundDriver.ActiveTexture(unit);
            g_foundDriver.BindTexture(GL_TEXTURE_2D, 0);
        }
        g_foundDriver.BindVertexArrayOES(0);
        for (GLuint index = 0; index < 16; ++index) {
            g_foundDriver.DisableVertexAttribArray(index);
        }
    }

    // Formats a name as the wrappers do, for building expected lines.
    static std::string n(GLuint name) { return std::to_string(name); }

    // Filled by GenTextures in SetUp and used as a, b and c by the texture tests.
    GLuint _textures[3] = {};
    GLuint _vao = 0;
};

TEST_F(GLStateCacheTest, Programs) {
    run({
        {"the same program twice reaches GL once",
         [] {
             GL::useProgram(0);
             // The repeated program is filtered by the cache.
             GL::useProgram(0);
         },
         {"UseProgram 0"}},
        {"deleting the current program forgets it",
         [] {
             GL::useProgram(0);
             GL::deleteProgram(0);
             // After the current program is deleted, the same request reaches GL again.
             GL::useProgram(0);
         },
         {"UseProgram 0", "DeleteProgram 0", "UseProgram 0"}},
    });
}

TEST_F(GLStateCacheTest, Blending) {
    run({
        {"(ONE, ZERO) after another pair disables blending and sets no function",
         [] {
             GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
             // (ONE, ZERO) only disables blending, and the third call, a repeat, issues nothing.
             // 770 and 771 are GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
             GL::blendFunc(GL_ONE, GL_ZERO);
             GL::blendFunc(GL_ONE, GL_ZERO);
         },
         {"Enable BLEND", "BlendFunc 770 771", "Disable BLEND"}},
        {"a repeated pair issues nothing",
         [] {
             GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
             GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
         },
         {"Enable BLEND", "BlendFunc 1 771"}},
        {"a change of one factor reaches GL",
         [] {
             GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
             // As the expectation shows, a changed pair issues Enable again even though blending
             // is already on.
             GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
         },
         {"Enable BLEND", "BlendFunc 1 771", "Enable BLEND", "BlendFunc 770 771"}},
    });
}

TEST_F(GLStateCacheTest, Textures) {
    const GLuint a = _textures[0];
    const GLuint b = _textures[1];
    const GLuint c = _textures[2];
    run({
        {"unit 1 while unit 0 is active is selected, then bound; again issues nothing",
         [a, b] {
             // Unit 0 is GL's default, yet the freshly invalidated cache still selects it before
             // binding.
             GL::bindTexture2D(a);
             GL::bindTexture2DN(1, b);
             GL::bindTexture2DN(1, b);
         },
         {"ActiveTexture 0", "BindTexture " + n(a), "ActiveTexture 1", "BindTexture " + n(b)}},
        {"units are recorded apart",
         [a] {
             GL::bindTexture2DN(1, a);
             GL::bindTexture2DN(0, a);
             // Filtered, because the binding of unit 1 is remembered while unit 0 was active in
             // between.
             GL::bindTexture2DN(1, a);
         },
         {"ActiveTexture 1", "BindTexture " + n(a), "ActiveTexture 0", "BindTexture " + n(a)}},
        {"a deleted texture is forgotten on every unit",
         [c] {
             GL::bindTexture2DN(0, c);
             GL::bindTexture2DN(1, c);
             GL::deleteTexture(c);
             // Unit 1 is still active, so only BindTexture is issued and no ActiveTexture.
             GL::bindTexture2DN(1, c);
         },
         {"ActiveTexture 0", "BindTexture " + n(c), "ActiveTexture 1", "BindTexture " + n(c),
          "DeleteTextures " + n(c), "BindTexture " + n(c)}},
        {"invalidating forgets the program, the blend pair and the textures",
         [a] {
             // The second pass follows an invalidation, so every call reaches GL again and the
             // list doubles.
             for (int pass = 0; pass < 2; ++pass) {
                 GL::useProgram(0);
                 GL::blendFunc(GL_ONE, GL_ONE);
                 GL::bindTexture2D(a);
                 GL::invalidateStateCache();
             }
         },
         {"UseProgram 0", "Enable BLEND", "BlendFunc 1 1", "ActiveTexture 0", "BindTexture " + n(a),
          "UseProgram 0", "Enable BLEND", "BlendFunc 1 1", "ActiveTexture 0", "BindTexture " + n(a)}},
    });
}

// Code outside the cache (a new context, a third-party library) may select another unit; after an
// invalidation the cache must select its unit again rather than bind on whatever unit is active.
TEST_F(GLStateCacheTest, InvalidatingForgetsTheActiveUnit) {
    const GLuint a = _textures[0];
    const GLuint b = _textures[1];
    // Called directly, because this test does not use run.
    startCase();
    GL::bindTexture2DN(1, a);
    // Switches the unit behind the cache's back, through the saved table, so nothing is recorded.
    g_foundDriver.ActiveTexture(GL_TEXTURE0);
    GL::invalidateStateCache();
    GL::bindTexture2DN(1, b);

    const std::vector<std::string> expected = {"ActiveTexture 1", "BindTexture " + n(a), "ActiveTexture 1",
                                               "BindTexture " + n(b)};
    EXPECT_EQ(g_calls, expected);
    // The real GL state confirms that b landed on unit 1.
    EXPECT_EQ(integerState(GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE1));
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), static_cast<GLint>(b));
    g_foundDriver.ActiveTexture(GL_TEXTURE0);
    // Unit 0 still has no binding, so b was not bound on the unit that was active before.
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(GLStateCacheTest, AUnitBeyondTheSixteenTrackedOnesIsRefused) {
    // The threadsafe style runs the death statement in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the GL driver runs threads of its own
    const GLuint a = _textures[0];
    // 16 is the first index past the tracked units, and 1000 is far beyond them.
    for (const GLuint unit : {16u, 17u, 1000u}) {
        SCOPED_TRACE(unit);
        startCase();
        // In debug builds the block must die with this message. Otherwise it runs, and the capture
        // must hold exactly one line containing "texture unit".
        EXPECT_DEBUG_DEATH(
            {
                test::LogCapture capture;
                GL::bindTexture2DN(unit, a);
                EXPECT_EQ(capture.count("texture unit"), 1);
            },
            "texture unit out of range");
        // No GL call is recorded for a refused unit. In debug builds the death happens in the
        // child, so this list is left untouched.
        EXPECT_TRUE(g_calls.empty());
    }
    // The sixteen tracked units are untouched: unit 0 still reaches GL as at the start.
    GL::bindTexture2D(a);
    // After the refused units, binding on unit 0 still starts by selecting unit 0, as in a fresh
    // case.
    const std::vector<std::string> expected = {"ActiveTexture 0", "BindTexture " + n(a)};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(GLStateCacheTest, AttributeArrays) {
    run({
        {"mask 7 after mask 3 enables only array 2; mask 0 disables arrays 0 to 2",
         [] {
             GL::enableVertexAttribs(3);
             // Mask 3 enables arrays 0 and 1, and mask 7 adds only bit 2. Mask 0 then disables
             // arrays 0, 1 and 2.
             GL::enableVertexAttribs(7);
             GL::enableVertexAttribs(0);
         },
         {"EnableVertexAttribArray 0", "EnableVertexAttribArray 1", "EnableVertexAttribArray 2",
          "DisableVertexAttribArray 0", "DisableVertexAttribArray 1", "DisableVertexAttribArray 2"}},
        {"a repeated mask issues nothing",
         [] {
             // As the expectation shows, this flag stands for arrays 0 to 2, and repeating the
             // same mask issues nothing.
             GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
             GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
         },
         {"EnableVertexAttribArray 0", "EnableVertexAttribArray 1", "EnableVertexAttribArray 2"}},
        {"arrays 6 and 15 are reached",
         [] { GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_NORMAL | (1u << 15)); },
         {"EnableVertexAttribArray 6", "EnableVertexAttribArray 15"}},
    });
}

TEST_F(GLStateCacheTest, VertexArrayObjects) {
    const GLuint vao = _vao;
    run({
        {"a VAO is bound once, and the attribute mask goes back to the default one",
         [vao] {
             GL::bindVAO(vao);
             // The second bind of the same VAO is filtered.
             GL::bindVAO(vao);
             // As expected here, setting the attribute mask while a VAO is bound first binds VAO 0
             // and then enables array 0.
             GL::enableVertexAttribs(1);
         },
         {"BindVertexArrayOES " + n(vao), "BindVertexArrayOES 0", "EnableVertexAttribArray 0"}},
        {"without VAO support in the configuration nothing is bound; the arrays still work",
         [vao] {
             // With no configuration instance, the cache sees no VAO support. startCase rebuilds
             // the instance for the next case.
             Configuration::destroyInstance();
             GL::bindVAO(vao);
             GL::enableVertexAttribs(1);
         },
         {"EnableVertexAttribArray 0"}},
        {"without the driver's entry point nothing is bound",
         [vao] {
             // With no entry point, bindVAO issues nothing. startCase puts the wrapper back.
             gl().BindVertexArrayOES = nullptr;
             GL::bindVAO(vao);
             GL::enableVertexAttribs(1);
         },
         {"EnableVertexAttribArray 0"}},
    });
    // Checks the real binding after all cases have run.
    EXPECT_EQ(integerState(GL_VERTEX_ARRAY_BINDING_OES), 0);
}

} // namespace
} // namespace kovra
