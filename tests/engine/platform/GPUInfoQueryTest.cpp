// The driver queries behind the configuration, on the shared headless Mesa context.
#include "engine/platform/GPUInfoQuery.h"

#include "engine/platform/GLFunctions.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra {
namespace {

TEST(GPUInfoQuery, MesaAnswersWithoutLeavingAGLError) {
    // Held while the queries run, so any line the engine logs during them is caught and the check
    // below can demand that there were none.
    test::LogCapture capture;
    const GPUInfo info = queryGPUInfo();

    // Debug builds check every call and log what they find; release builds leave it pending.
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The streamed message is evaluated only when the expectation fails, so front() is read only
    // from a non-empty list and shows the first logged line.
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    EXPECT_FALSE(info.vendor.empty());
    EXPECT_FALSE(info.renderer.empty());
    // rfind with a start of 0 can only match at position 0, so this checks that the version begins
    // with the ES prefix.
    EXPECT_EQ(info.version.rfind("OpenGL ES ", 0), 0u) << info.version;
    EXPECT_GE(info.maxTextureSize, 64); // the ES 2 minimum
    EXPECT_GE(info.maxTextureUnits, 8); // the ES 2 minimum
    EXPECT_GT(info.maxSamples, 0);      // Mesa's contexts are ES 3, which defines the limit
}

TEST(GPUInfoQuery, TheMultisampleLimitIsAskedOnlyWhereTheContextDefinesIt) {
    struct Case {
        const char* version;
        const char* extensions;
        GLenum query;
    };
    // Each row gives a version string, an extension list and the query expected, 0 meaning the
    // limit is not asked. ES 3 and desktop versions ask whatever the extensions. ES 2 asks only
    // with a listed multisample extension, matched as a whole name, so the name with a trailing 2
    // does not count. ES 1 and an empty version never ask.
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "", 0x8D57},
        {"4.6 (Compatibility Profile) Mesa 22.3.6", "", 0x8D57},
        {"OpenGL ES 2.0 Mesa", "GL_OES_vertex_array_object", 0},
        {"OpenGL ES 2.0", "GL_OES_depth24 GL_APPLE_framebuffer_multisample", 0x8D57},
        {"OpenGL ES 2.0", "GL_EXT_multisampled_render_to_texture", 0x8D57},
        {"OpenGL ES 2.0", "GL_ANGLE_framebuffer_multisample GL_OES_depth24", 0x8D57},
        {"OpenGL ES 2.0", "GL_IMG_multisampled_render_to_texture", 0x9135},
        {"OpenGL ES 2.0", "GL_EXT_multisampled_render_to_texture2", 0}, // another extension
        {"OpenGL ES-CM 1.1", "", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " / " + c.extensions);
        EXPECT_EQ(maxSamplesQuery(c.version, c.extensions), c.query);
    }
}

TEST(GPUInfoQuery, TheConfigurationTakesMesasCapabilities) {
    Configuration* configuration = Configuration::getInstance();
    // Feeds the info queried from the headless context into the singleton, whose keys and
    // capability checks are read below.
    configuration->gatherGPUInfo(queryGPUInfo());
    for (const char* key : {"gl.vendor", "gl.renderer", "gl.version"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(configuration->getValue(key).getType(), Value::Type::STRING);
    }
    EXPECT_GE(configuration->getValue("gl.max_texture_size").asInt(), 64);
    EXPECT_TRUE(configuration->checkForGLExtension("GL_OES_vertex_array_object"));
    EXPECT_TRUE(configuration->supportsShareableVAO());
    EXPECT_TRUE(configuration->supportsNPOT());
    // Destroys the singleton this test filled.
    Configuration::destroyInstance();
}

} // namespace
} // namespace kovra
