// Configuration: build values, settings with defaults and the capability flags taken from the driver.
#include "engine/core/Configuration.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kovra {
namespace {

// Every test works on the process-wide instance. SetUp and TearDown both destroy it, so each test
// starts from a freshly built one and no setting or driver flag carries over into the next test.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }

    // Returns whatever getInstance hands out. After a destroyInstance call this is a new instance,
    // not a dangling pointer, and the test at 49 relies on that.
    static Configuration* configuration() { return Configuration::getInstance(); }
};

TEST_F(ConfigurationTest, BuildValuesAreStoredAndOtherKeysGiveTheDefault) {
    struct Case {
        const char* key;
        Value expected;
    };
    // Each key is read with 30 as the default. The build keys return their stored values and
    // ignore the default. "gl.vendor" has nothing stored until gatherGPUInfo runs, so it gives
    // back the 30.
    const Case cases[] = {
        {"kovra.engine.version", Value("kovra 1.0.0")},
        {"kovra.engine.compiled_with_profiler", Value(false)},
        {"kovra.engine.compiled_with_gl_state_cache", Value(true)},
        {"kovra.engine.build_type", Value("RELEASE")},
        {"kovra.engine.fps", Value(30)},
        {"gl.vendor", Value(30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(configuration()->getValue(c.key, Value(30)), c.expected);
    }
    EXPECT_STREQ(kovraVersion(), "kovra 1.0.0");
    // Without a default argument, a missing key yields a Value of type NONE.
    EXPECT_EQ(configuration()->getValue("kovra.engine.display_fps").getType(), Value::Type::NONE);
}

TEST_F(ConfigurationTest, TheDefaultIsReturnedByValueAndOutlivesTheCallersTemporary) {
    const std::string fallback(64, 'p'); // long enough to live on the heap
    // If getValue handed back a reference to its default argument, the Value(fallback) temporary
    // would die at the end of this statement and the check below would read freed memory. Binding
    // a const reference to a returned value keeps that value alive for the whole scope.
    const Value& value =
        configuration()->getValue("kovra.engine.texture.pixel_format_for_png", Value(fallback));
    EXPECT_EQ(value.asString(), fallback);
}

TEST_F(ConfigurationTest, SetValueIsReadBackAndForgottenWithTheInstance) {
    configuration()->setValue("kovra.engine.fps", Value(30));
    EXPECT_EQ(configuration()->getValue("kovra.engine.fps").asInt(), 30);
    // The stored 30 belonged to the destroyed instance. The next configuration() call builds a new
    // instance without it, so the default 60 comes back.
    Configuration::destroyInstance();
    EXPECT_EQ(configuration()->getValue("kovra.engine.fps", Value(60)).asInt(), 60);
}

TEST_F(ConfigurationTest, NothingIsSupportedBeforeTheDriverIsAsked) {
    Configuration* config = configuration();
    // Before gatherGPUInfo, every extension query is false, including the empty name and a name
    // without its GL_OES_ prefix.
    for (const char* name : {"", "GL_OES_vertex_array_object", "vertex_array_object"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(config->checkForGLExtension(name));
    }
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsS3TC());
    EXPECT_FALSE(config->supportsATITC());
    EXPECT_FALSE(config->supportsBGRA8888());
    EXPECT_FALSE(config->supportsDiscardFramebuffer());
    EXPECT_FALSE(config->supportsShareableVAO());
    // The support flags are not published as keys until the driver has been asked.
    EXPECT_EQ(config->getValue("gl.supports_NPOT").getType(), Value::Type::NONE);
    // On a fresh instance the shader limit for each kind of light starts at 1.
    EXPECT_EQ(config->getMaxSupportDirLightInShader(), 1);
    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 1);
    EXPECT_EQ(config->getMaxSupportSpotLightInShader(), 1);
}

TEST_F(ConfigurationTest, ExtensionStringSetsEachFlagAndItsKey) {
    // One bit per capability. Each case below lists its supported set as an OR of these bits, and
    // every capability outside that set must read false.
    enum : unsigned { ETC1 = 1, S3TC = 2, ATITC = 4, PVRTC = 8, BGRA = 16, DISCARD = 32, VAO = 64 };
    struct Capability {
        unsigned flag;
        const char* key;
        // A pointer to a const member function, called at 117 through ->* on the instance.
        bool (Configuration::*getter)() const;
    };
    const Capability capabilities[] = {
        {ETC1, "gl.supports_ETC1", &Configuration::supportsETC},
        {S3TC, "gl.supports_S3TC", &Configuration::supportsS3TC},
        {ATITC, "gl.supports_ATITC", &Configuration::supportsATITC},
        {PVRTC, "gl.supports_PVRTC", &Configuration::supportsPVRTC},
        {BGRA, "gl.supports_BGRA8888", &Configuration::supportsBGRA8888},
        {DISCARD, "gl.supports_discard_framebuffer", &Configuration::supportsDiscardFramebuffer},
        {VAO, "gl.supports_vertex_array_object", &Configuration::supportsShareableVAO},
    };
    struct Case {
        const char* extensions;
        unsigned supported;
    };
    // The OES and the APPLE vertex array names both turn on the same VAO flag. An unrelated name
    // beside them, such as the rgb8 one, changes nothing.
    const Case cases[] = {
        {"", 0},
        {"GL_OES_vertex_array_object", VAO},
        {"GL_APPLE_vertex_array_object GL_OES_rgb8_rgba8", VAO},
        {"GL_OES_compressed_ETC1_RGB8_texture", ETC1},
        {"GL_EXT_texture_compression_s3tc GL_AMD_compressed_ATC_texture", S3TC | ATITC},
        {"GL_IMG_texture_compression_pvrtc GL_IMG_texture_format_BGRA8888 GL_EXT_discard_framebuffer",
         PVRTC | BGRA | DISCARD},
    };
    Configuration* config = configuration();
    // One instance serves all cases, so each gatherGPUInfo call has to reset the flags set by the
    // one before. For example, VAO is true after the second case and must read false again in the
    // ETC1 case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        GPUInfo info;
        info.extensions = c.extensions;
        config->gatherGPUInfo(info);
        // NPOT reads true after every gather here, even when the extension string is empty.
        EXPECT_TRUE(config->supportsNPOT());
        EXPECT_EQ(config->getValue("gl.supports_NPOT"), Value(true));
        for (const Capability& capability : capabilities) {
            SCOPED_TRACE(capability.key);
            const bool expected = (c.supported & capability.flag) != 0;
            // Each flag is checked twice, once as its stored key and once through its getter, so
            // the two must agree.
            EXPECT_EQ(config->getValue(capability.key), Value(expected));
            EXPECT_EQ((config->*capability.getter)(), expected);
        }
    }
}

TEST_F(ConfigurationTest, DriverTextsAndLimitsAreStoredUnderTheirKeys) {
    // The fields are filled in this order: vendor, renderer, version, extensions (empty here),
    // then the maximum texture size, texture units and samples.
    GPUInfo info{"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "OpenGL ES 3.2 Mesa 22.3.6", "", 8192, 32, 4};
    Configuration* config = configuration();
    config->gatherGPUInfo(info);
    EXPECT_EQ(config->getValue("gl.vendor"), Value("Mesa"));
    EXPECT_EQ(config->getValue("gl.renderer"), Value("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_EQ(config->getValue("gl.version"), Value("OpenGL ES 3.2 Mesa 22.3.6"));
    EXPECT_EQ(config->getValue("gl.max_texture_size"), Value(8192));
    EXPECT_EQ(config->getValue("gl.max_texture_units"), Value(32));
    EXPECT_EQ(config->getValue("gl.max_samples_allowed"), Value(4));
    EXPECT_EQ(config->getMaxTextureSize(), 8192);
    EXPECT_EQ(config->getMaxTextureUnits(), 32);
    EXPECT_EQ(config->getMaxSamplesAllowed(), 4);
    // The printable summary includes both the driver's renderer text and the engine version.
    EXPECT_NE(config->getInfo().find("llvmpipe"), std::string::npos);
    EXPECT_NE(config->getInfo().find("kovra 1.0.0"), std::string::npos);
}

TEST_F(ConfigurationTest, ExtensionsAreKeptAfterTheDriversTextIsGone) {
    Configuration* config = configuration();
    for (const char* extensions :
         {"GL_EXT_discard_framebuffer GL_OES_depth24", "GL_OES_vertex_array_object"}) {
        SCOPED_TRACE(extensions);
        auto info = std::make_unique<GPUInfo>();
        info->extensions = std::string(extensions) + std::string(64, ' '); // on the heap
        // The padded copy is freed at 147, before the check, so the configuration must copy the
        // extension list rather than point into it.
        config->gatherGPUInfo(*info);
        info.reset();
        // The whole two-name string, space included, is found. So a query is matched against a
        // piece of the stored text, not against one whole name.
        EXPECT_TRUE(config->checkForGLExtension(extensions));
    }
    // The second gather replaced the list, so a name that appeared only in the first list is gone.
    EXPECT_FALSE(config->checkForGLExtension("GL_EXT_discard_framebuffer"));
}

} // namespace
} // namespace kovra
