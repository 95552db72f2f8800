// Texture2D on the shared headless context: the format table, the pixel conversions, uploads read
// back through the renderer, unpack alignment, filters, and failed uploads that leave the texture
// as it was.
#include "engine/renderer/Texture2D.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/platform/Image.h"
#include "engine/platform/ImageWriter.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestConstants.h"
#include "tests/support/TextureReadback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kovra {
namespace {

using Bytes = std::vector<unsigned char>;

using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;

// A 16-bit pixel as the converters store it, in machine byte order.
Bytes u16(std::initializer_list<uint16_t> values) {
    // Sizes the buffer at two bytes per value; memcpy copies them in host byte order, so the
    // 16-bit expectations can be compared byte for byte with the converter output.
    Bytes bytes(values.size() * sizeof(uint16_t));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Rows of RGBA pixels, top row first.
Bytes rgba(std::initializer_list<Color4B> pixels) {
    // Each pixel appends its four channels in r, g, b, a order, so n pixels give 4n bytes with no
    // row padding.
    Bytes bytes;
    for (const Color4B& p : pixels) {
        bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
    }
    return bytes;
}

// 4 × 4: red, green / blue, white quadrants, top row first.
Bytes quadrants() {
    Bytes bytes;
    // Rows 0–1 are the top half and columns 0–1 the left half, so (3, 0) is green and (0, 3) is
    // blue; 64 bytes in all.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const Color4B& c = y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite);
            bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return bytes;
}

GLint boundTextureParameter(const Texture2D& texture, GLenum parameter) {
    // Binds through GL:: first because GetTexParameteriv reads from the texture bound to
    // GL_TEXTURE_2D, not from one passed in.
    GL::bindTexture2D(texture.getName());
    GLint value = 0;
    KV_GL(GetTexParameteriv(GL_TEXTURE_2D, parameter, &value));
    return value;
}

// A pixel expected at (x, y) of the frame.
struct Probe {
    int x;
    int y;
    Color4B colour;
};

void expectPixels(std::initializer_list<Probe> probes) {
    // EXPECT rather than ASSERT, so every probe is checked and each miss names its coordinates.
    for (const Probe& probe : probes) {
        EXPECT_EQ(test::readPixel(probe.x, probe.y), probe.colour) << "at " << probe.x << ", " << probe.y;
    }
}

GLint unpackAlignment() {
    // Reads the global pixel-store state that the last upload left behind, which is what the
    // alignment test inspects.
    GLint value = 0;
    KV_GL(GetIntegerv(GL_UNPACK_ALIGNMENT, &value));
    return value;
}

// ---- Format table and conversions (no GL) ----

TEST(Texture2DFormats, TheTableHoldsEveryFormatWithTheImageTraits) {
    const Texture2D::PixelFormatInfoMap& table = Texture2D::getPixelFormatInfoMap();
    // Counts the formats the table holds; for each one, bits per pixel and the compression and
    // alpha flags must match what pixelFormatTraits reports for that format.
    EXPECT_EQ(table.size(), 20u);
    for (const auto& [format, info] : table) {
        SCOPED_TRACE(static_cast<int>(format));
        const PixelFormatTraits traits = pixelFormatTraits(format);
        EXPECT_EQ(info.bpp, traits.bitsPerPixel);
        EXPECT_EQ(info.compressed, traits.compressed);
        EXPECT_EQ(info.alpha, traits.alpha);
        // Compressed entries carry the all-ones value in place of an upload format, so the loop
        // checks it only for them.
        if (info.compressed) {
            EXPECT_EQ(info.format, 0xFFFFFFFFu);
        }
    }
    EXPECT_EQ(table.at(PixelFormat::BGRA8888).internalFormat, 0x80E1u);
    EXPECT_EQ(table.at(PixelFormat::ETC).internalFormat, 0x8D64u);
    EXPECT_EQ(table.at(PixelFormat::S3TC_DXT1).internalFormat, 0x83F1u);
    EXPECT_EQ(table.at(PixelFormat::ATC_INTERPOLATED_ALPHA).internalFormat, 0x87EEu);
    EXPECT_FALSE(table.at(PixelFormat::A8).alpha);
    EXPECT_EQ(table.at(PixelFormat::RGB5A1).type, static_cast<GLenum>(GL_UNSIGNED_SHORT_5_5_5_1));
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::RGB888), 24u);
    // AUTO has no entry, and the lookup reports 0 bits rather than failing.
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::AUTO), 0u);
}

TEST(Texture2DFormats, ConversionsFollowThePixelRules) {
    struct Case {
        const char* name;
        PixelFormat source;
        Bytes input;
        PixelFormat target;
        Bytes expected;
    };
    // Two RGBA pixels, (200, 100, 50, 128) and (0, 255, 16, 255), shared by the first seven cases.
    const Bytes rgbaPair = {200, 100, 50, 128, 0, 255, 16, 255};
    const Bytes greyPair = {200, 7};
    const Bytes greyAlphaPair = {200, 100, 7, 200};
    const Bytes rgbOne = {200, 100, 50};
    // Packed cases keep each channel's top bits: RGB565 of the first pixel is 25<<11 | 25<<5 | 6 =
    // 52006 from 200>>3, 100>>2 and 50>>3; RGBA4444 is 12<<12 | 6<<8 | 3<<4 | 8 = 50744; RGB5A1 is
    // 51200 + 768 + 12 + 1 = 51981, alpha 128 setting the low bit.
    const std::vector<Case> cases = {
        {"RGBA8888 to RGB888",
         PixelFormat::RGBA8888,
         rgbaPair,
         PixelFormat::RGB888,
         {200, 100, 50, 0, 255, 16}},
        {"RGBA8888 to RGB565", PixelFormat::RGBA8888, rgbaPair, PixelFormat::RGB565, u16({52006, 2018})},
        {"RGBA8888 to A8", PixelFormat::RGBA8888, rgbaPair, PixelFormat::A8, {128, 255}},
        {"RGBA8888 to I8", PixelFormat::RGBA8888, rgbaPair, PixelFormat::I8, {124, 152}},
        {"RGBA8888 to AI88", PixelFormat::RGBA8888, rgbaPair, PixelFormat::AI88, {124, 128, 152, 255}},
        {"RGBA8888 to RGBA4444", PixelFormat::RGBA8888, rgbaPair, PixelFormat::RGBA4444, u16({50744, 3871})},
        {"RGBA8888 to RGB5A1", PixelFormat::RGBA8888, rgbaPair, PixelFormat::RGB5A1, u16({51981, 1989})},
        {"I8 to RGBA8888",
         PixelFormat::I8,
         greyPair,
         PixelFormat::RGBA8888,
         {200, 200, 200, 255, 7, 7, 7, 255}},
        {"I8 to RGB888", PixelFormat::I8, greyPair, PixelFormat::RGB888, {200, 200, 200, 7, 7, 7}},
        {"I8 to RGB565", PixelFormat::I8, greyPair, PixelFormat::RGB565, u16({52825, 32})},
        {"I8 to AI88", PixelFormat::I8, greyPair, PixelFormat::AI88, {200, 255, 7, 255}},
        {"I8 to RGBA4444", PixelFormat::I8, greyPair, PixelFormat::RGBA4444, u16({52431, 15})},
        {"I8 to RGB5A1", PixelFormat::I8, greyPair, PixelFormat::RGB5A1, u16({52851, 1})},
        {"AI88 to A8", PixelFormat::AI88, greyAlphaPair, PixelFormat::A8, {100, 200}},
        {"AI88 to I8", PixelFormat::AI88, greyAlphaPair, PixelFormat::I8, {200, 7}},
        {"AI88 to RGBA8888",
         PixelFormat::AI88,
         greyAlphaPair,
         PixelFormat::RGBA8888,
         {200, 200, 200, 100, 7, 7, 7, 200}},
        {"AI88 to RGBA4444", PixelFormat::AI88, greyAlphaPair, PixelFormat::RGBA4444, u16({52422, 12})},
        {"AI88 to RGB5A1", PixelFormat::AI88, greyAlphaPair, PixelFormat::RGB5A1, u16({52850, 1})},
        {"RGB888 to RGBA8888", PixelFormat::RGB888, rgbOne, PixelFormat::RGBA8888, {200, 100, 50, 255}},
        {"RGB888 to AI88", PixelFormat::RGB888, rgbOne, PixelFormat::AI88, {124, 255}},
        {"RGB888 to RGBA4444", PixelFormat::RGB888, rgbOne, PixelFormat::RGBA4444, u16({50751})},
        {"RGB888 to RGB5A1", PixelFormat::RGB888, rgbOne, PixelFormat::RGB5A1, u16({51981})},
        {"a partial trailing pixel is dropped",
         PixelFormat::RGBA8888,
         {1, 2, 3, 4, 5, 6},
         PixelFormat::A8,
         {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char* out = nullptr;
        ssize_t outLen = -1;
        // Returns the format it produced and writes a new buffer and its length through the out
        // pointers; in the partial-pixel case the 6 bytes hold one whole RGBA pixel, so only its
        // alpha, 4, comes out.
        const PixelFormat result = Texture2D::convertDataToFormat(
            c.input.data(), static_cast<ssize_t>(c.input.size()), c.source, c.target, &out, &outLen);
        // ASSERT stops here if the input came back, so the std::free below never touches the
        // vector's own storage.
        ASSERT_NE(out, c.input.data());
        EXPECT_EQ(result, c.target);
        EXPECT_EQ(Bytes(out, out + outLen), c.expected);
        // The caller owns the converted buffer and releases it with std::free.
        std::free(out);
    }
}

TEST(Texture2DFormats, PairsThatAreNotConvertedHandBackTheInput) {
    struct Case {
        const char* name;
        PixelFormat source;
        PixelFormat target;
    };
    const Case cases[] = {
        {"same format", PixelFormat::RGBA8888, PixelFormat::RGBA8888},
        {"AUTO target", PixelFormat::RGB888, PixelFormat::AUTO},
        {"a source without converters", PixelFormat::RGB565, PixelFormat::RGBA8888},
        {"I8 has no alpha to give A8", PixelFormat::I8, PixelFormat::A8},
        {"RGB888 to A8", PixelFormat::RGB888, PixelFormat::A8},
        {"no converter makes BGRA8888", PixelFormat::RGBA8888, PixelFormat::BGRA8888},
    };
    // Twelve bytes of 9 make a whole number of pixels for every source format listed, so no
    // refusal can come from the length.
    const Bytes input(12, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        // With no converter for the pair, the call returns the source format unchanged.
        EXPECT_EQ(Texture2D::convertDataToFormat(input.data(), 12, c.source, c.target, &out, &outLen),
                  c.source);
        // out aliases the input and outLen echoes 12, so the caller must not free this pointer.
        EXPECT_EQ(out, input.data());
        EXPECT_EQ(outLen, 12);
    }
}

// ---- On the GL context ----

// A renderer over the 256 × 256 surface with a 2D projection; drawTexture shows a texture in a
// square through a quad command and renders the frame.
class Texture2DTest : public test::TextureReadbackTest {
protected:
    void TearDown() override {
        // The default alpha format and the content scale factor are class-wide settings that tests
        // change; resetting them before the base teardown keeps later tests from inheriting them.
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::AUTO);
        Texture2D::setContentScaleFactor(1.0f);
        TextureReadbackTest::TearDown();
    }

    // The texture, unfiltered, on the square (0, 0) to (side, side), its first row at the top.
    void drawTexture(Texture2D& texture, float side = 64.0f) { readback->draw(texture, side, side); }

    // An image decoded from a PNG that the libraries write: RGB888 for 3 channels.
    static Image* pngImage(const Bytes& pixels, int width, int height, int channels) {
        // Goes through encodePng and initWithImageData so the image takes the decoder's path; for
        // 3 channels that gives RGB888, as the caller asserts.
        const Bytes png = encodePng(pixels.data(), width, height, channels);
        auto* image = new Image();
        // autorelease hands the image to the fixture's pool, so callers keep the raw pointer
        // without deleting it.
        image->autorelease();
        EXPECT_TRUE(image->initWithImageData(png.data(), static_cast<ssize_t>(png.size())));
        return image;
    }

    AutoreleasePool pool{"Texture2DTest"};
};

TEST_F(Texture2DTest, AnRgbaImageIsDrawnAsItWasMade) {
    const Bytes pixels = quadrants();
    Image image;
    // The trailing true marks the raw data as premultiplied, which the texture reports back
    // through hasPremultipliedAlpha.
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8, true));
    Texture2D texture;
    ASSERT_TRUE(texture.initWithImage(&image));
    EXPECT_EQ(texture.getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(texture.hasPremultipliedAlpha());
    // An RGBA texture is expected to come with the cache's "ShaderPositionTexture" program.
    EXPECT_EQ(texture.getGLProgram(), GLProgramCache::getInstance()->getGLProgram("ShaderPositionTexture"));
    EXPECT_EQ(texture.getDescription(), "<Texture2D | Name = " + std::to_string(texture.getName()) +
                                            " | Dimensions = 4 x 4 | Coordinates = (1.00, 1.00)>");

    drawTexture(texture);
    // At 16 pixels per texel each quadrant is 32 pixels wide; red at y 48 and blue at y 16 show
    // that readPixel counts y up from the bottom, and (100, 100) lies outside the square, where
    // black is expected.
    expectPixels({{16, 48, kRed}, {48, 48, kGreen}, {16, 16, kBlue}, {48, 16, kWhite}, {100, 100, kBlack}});
}

// Rows of 9 bytes need an unpack alignment of 1: with 4, the second row would start 3 bytes late.
TEST_F(Texture2DTest, RgbImagesKeepTheirRowsAndGainOpaqueAlphaAsRgba) {
    // Two rows of three RGB texels, 9 bytes each: red, green, blue over white, blue, green.
    const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0};
    for (const PixelFormat format : {PixelFormat::RGB888, PixelFormat::RGBA8888}) {
        SCOPED_TRACE(format == PixelFormat::RGB888 ? "kept as RGB888" : "converted to RGBA8888");
        // A new image each round; the pool keeps both alive until the fixture ends.
        Image* image = pngImage(rgb, 3, 2, 3);
        ASSERT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
        // The default alpha pixel format decides the texture's format for an RGB888 image: RGB888
        // keeps it, while RGBA8888 converts it and adds opaque alpha.
        Texture2D::setDefaultAlphaPixelFormat(format);
        Texture2D texture;
        ASSERT_TRUE(texture.initWithImage(image));
        EXPECT_EQ(texture.getPixelFormat(), format);
        drawTexture(texture, 60.0f); // 20 × 30 pixels per texel
        // Texel columns span x 0–20, 20–40 and 40–60, and rows span y 30–60 (top) and 0–30
        // (bottom), so (10, 45) is the first top texel and (50, 15) the last bottom one.
        expectPixels({{10, 45, kRed}, {50, 45, kBlue}, {10, 15, kWhite}, {30, 15, kBlue}, {50, 15, kGreen}});
    }
}

TEST_F(Texture2DTest, TheUnpackAlignmentIsTheLargestThatDividesTheRow) {
    struct Case {
        const char* name;
        PixelFormat format;
        int width;
        int levels;
        GLint alignment;
    };
    const Case cases[] = {
        {"RGBA8888, 3 wide: 12 bytes", PixelFormat::RGBA8888, 3, 1, 4},
        {"RGBA8888, 2 wide: 8 bytes", PixelFormat::RGBA8888, 2, 1, 8},
        {"RGB888, 1 wide: 3 bytes", PixelFormat::RGB888, 1, 1, 1},
        {"RGB888, 2 wide: 6 bytes", PixelFormat::RGB888, 2, 1, 2},
        {"A8, 4 wide", PixelFormat::A8, 4, 1, 4},
        {"two levels", PixelFormat::RGBA8888, 4, 2, 1},
    };
    // One buffer serves every case; each level claims at least as many bytes as its width × 2 rows
    // need.
    const Bytes pixels(4 * 4 * 4, 0x80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting to 4 before each case means the value read afterwards is the one this upload
        // set, not one left by the previous case.
        KV_GL(PixelStorei(GL_UNPACK_ALIGNMENT, 4));
        const MipmapInfo levels[2] = {{const_cast<unsigned char*>(pixels.data()), 64},
                                      {const_cast<unsigned char*>(pixels.data()), 16}};
        Texture2D texture;
        ASSERT_TRUE(texture.initWithMipmaps(levels, c.levels, c.format, c.width, 2));
        // The expected value is the largest of 8, 4, 2 and 1 that divides the row: 12 bytes give
        // 4, 8 give 8, 6 give 2 and 3 give 1; with two levels the test expects 1.
        EXPECT_EQ(unpackAlignment(), c.alignment);
        EXPECT_EQ(texture.hasMipmaps(), c.levels > 1);
    }
}

// Each failure is refused before GL sees the bytes (or after GL's error) and leaves the texture
// that was there.
TEST_F(Texture2DTest, AFailedInitLeavesTheTextureAsItWas) {
    const Bytes pixels(64, 0xFF);
    // One past the configured maximum, so the width check fails before the byte count matters.
    const int tooWide = Configuration::getInstance()->getMaxTextureSize() + 1;
    struct Case {
        const char* name;
        const unsigned char* data;
        ssize_t length;
        PixelFormat format;
        int width;
        int height;
        const char* message; // null: the reason depends on the driver
    };
    // In the DXT5 case, 5 × 8 rounds up to 2 × 2 blocks of 4 × 4 texels at 16 bytes each, 64
    // bytes, so 63 is short; a null pointer is reported as holding 0 bytes.
    const Case cases[] = {
        {"wider than the largest texture", pixels.data(), 64, PixelFormat::A8, tooWide, 1, "pixels a side"},
        {"no pixels a side", pixels.data(), 64, PixelFormat::RGBA8888, 0, 4, "pixels a side"},
        {"a format this GPU does not take", pixels.data(), 64, PixelFormat::ATC_RGB, 4, 4,
         "does not take ATC textures"},
        {"no format", pixels.data(), 64, PixelFormat::AUTO, 4, 4, "can't be uploaded"},
        {"bytes short of the pixels", pixels.data(), 63, PixelFormat::RGBA8888, 4, 4,
         "holds 63 bytes of the 64"},
        {"no bytes", nullptr, 64, PixelFormat::RGBA8888, 4, 4, "holds 0 bytes"},
        {"PVRTC, which this GPU lacks", pixels.data(), 32, PixelFormat::PVRTC4, 8, 8, "does not take PVRTC"},
        {"DXT5 bytes short of the 2 × 2 blocks", pixels.data(), 63, PixelFormat::S3TC_DXT5, 5, 8,
         "holds 63 bytes of the 64"},
    };
    const Bytes red = rgba({kRed, kRed, kRed, kRed});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D texture;
        // A valid 2 × 2 red texture, 16 bytes, whose name, format and size every failed init must
        // leave alone.
        ASSERT_TRUE(texture.initWithData(red.data(), 16, PixelFormat::RGBA8888, 2, 2, Size()));
        const GLuint name = texture.getName();
        test::LogCapture capture;
        EXPECT_FALSE(texture.initWithData(c.data, c.length, c.format, c.width, c.height, Size()));
        if (c.message != nullptr) {
            // On a mismatch, the first captured line is printed to show what was logged instead.
            EXPECT_EQ(capture.count(c.message), 1) << (capture.lines().empty() ? "" : capture.lines()[0]);
        }
        EXPECT_EQ(texture.getName(), name);
        EXPECT_EQ(texture.getPixelFormat(), PixelFormat::RGBA8888);
        EXPECT_EQ(texture.getPixelsWide(), 2);
        // Drawing after the failure confirms the GL texture still holds red, not only that the
        // fields were kept.
        drawTexture(texture);
        EXPECT_EQ(test::readPixel(30, 30), kRed);
    }
}

// The upload entry is replaced by one that makes GL refuse the call; the name it was generating
// must be deleted again.
struct FailingUpload {
    // Static members, because the lambdas must stay captureless to convert to the plain function
    // pointers the GL table holds, so they cannot capture the saved entries.
    static inline PFNGLTEXIMAGE2DPROC real = nullptr;
    static inline PFNGLGENTEXTURESPROC realGen = nullptr;
    static inline GLuint lastGenerated = 0;

    FailingUpload() {
        // std::exchange installs the replacement and returns the driver's entry, kept here for the
        // lambda to call and for the destructor to restore.
        real =
            std::exchange(gl().TexImage2D, [](GLenum target, GLint, GLint internal, GLsizei w, GLsizei h,
                                              GLint border, GLenum format, GLenum type, const void* pixels) {
                // Forwards every argument the caller gave except the level, so the real driver
                // raises the error for this call alone.
                real(target, -1, internal, w, h, border, format, type, pixels); // GL_INVALID_VALUE
            });
        realGen = std::exchange(gl().GenTextures, [](GLsizei n, GLuint* names) {
            realGen(n, names);
            // Records the first generated name so the test can check that the failed upload
            // deleted it.
            lastGenerated = names[0];
        });
    }
    // Restores both driver entries when the guard leaves scope, so the rest of the test and later
    // tests reach the real functions.
    ~FailingUpload() {
        gl().TexImage2D = real;
        gl().GenTextures = realGen;
    }
};

TEST_F(Texture2DTest, AGLErrorOnUploadFailsTheInitAndDeletesTheNewName) {
    const Bytes pixels = quadrants();
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8));
    Texture2D texture;
    ASSERT_TRUE(texture.initWithImage(&image));
    const GLuint name = texture.getName();
    {
        const FailingUpload failing;
        test::LogCapture capture;
        // A second init on a texture that already has a name generates a new one first; the failed
        // upload must delete that new name while the old one survives.
        EXPECT_FALSE(texture.initWithImage(&image));
        // The logged code is the one the -1 level raised, together with the level, size and format
        // being uploaded.
        EXPECT_EQ(capture.count("GL error 0x0501 uploading level 0 of 4 x 4 RGBA8888"), 1);
        // Zero would mean GenTextures was never reached, which would leave the deletion check
        // proving nothing.
        ASSERT_NE(FailingUpload::lastGenerated, 0u);
        EXPECT_NE(FailingUpload::lastGenerated, name);
        EXPECT_EQ(KV_GL(IsTexture(FailingUpload::lastGenerated)), GL_FALSE);
    }
    EXPECT_EQ(texture.getName(), name);
    EXPECT_EQ(KV_GL(IsTexture(name)), GL_TRUE);
}

TEST_F(Texture2DTest, AnImageBeyondTheConfiguredMaximumFails) {
    // Starts from the real GPU info and lowers only the maximum texture size to 2, so a 4 × 4
    // image fails the size check.
    GPUInfo info = queryGPUInfo();
    info.maxTextureSize = 2;
    Configuration::getInstance()->gatherGPUInfo(info);
    const Bytes pixels = quadrants();
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8));
    Texture2D texture;
    test::LogCapture capture;
    EXPECT_FALSE(texture.initWithImage(&image));
    // The message gives the allowed range, from 1 to the configured maximum, against the image's 4
    // × 4.
    EXPECT_EQ(capture.count("4 x 4 is outside 1 to 2 pixels a side"), 1);
    // The name stays 0, since this texture never had one.
    EXPECT_EQ(texture.getName(), 0u);
}

// File-scope counter because the counting lambdas must stay captureless to fit the GL table's
// function pointers.
int g_glCalls = 0;

// A compressed format that the GPU does not take is refused before any GL call: without a context
// (here, a GL table that only counts) nothing may reach GL.
TEST_F(Texture2DTest, AnUnsupportedCompressedFormatIsRefusedBeforeAnyGLCall) {
    // An empty GPUInfo lists no compressed formats, so PVRTC4 is refused from the configuration
    // alone.
    Configuration::getInstance()->gatherGPUInfo(GPUInfo{}); // no compressed formats, no size known
    const Bytes blocks(32, 0);
    // The real table is copied out, then restored right after the init and before any expectation,
    // so nothing else runs against the counting table.
    const GLFunctions driver = gl();
    // Only GetIntegerv and GetError are filled in, each counting its calls, so the count shows
    // whether the init queried GL at all.
    gl() = GLFunctions{};
    g_glCalls = 0;
    gl().GetIntegerv = [](GLenum, GLint* value) {
        ++g_glCalls;
        *value = 0;
    };
    gl().GetError = [] {
        ++g_glCalls;
        return static_cast<GLenum>(GL_NO_ERROR);
    };
    Texture2D texture;
    test::LogCapture capture;
    const bool initialised = texture.initWithData(blocks.data(), 32, PixelFormat::PVRTC4, 8, 8, Size());
    gl() = driver;
    EXPECT_FALSE(initialised);
    EXPECT_EQ(g_glCalls, 0);
    EXPECT_EQ(capture.count("this GPU does not take PVRTC textures"), 1);
    EXPECT_EQ(texture.getName(), 0u);
}

TEST_F(Texture2DTest, FiltersFollowTheAntialiasFlagAndTheMipmaps) {
    // 64 bytes make a 4 × 4 RGBA8888 level; the same pointer also serves the 2 × 2 second level of
    // 16 bytes.
    const Bytes pixels(64, 0x40);
    const MipmapInfo levels[2] = {{const_cast<unsigned char*>(pixels.data()), 64},
                                  {const_cast<unsigned char*>(pixels.data()), 16}};
    Texture2D single;
    single.setAliasTexParameters(); // no GL texture yet: only the flag changes
    ASSERT_TRUE(single.initWithData(pixels.data(), 64, PixelFormat::RGBA8888, 4, 4, Size()));
    // The alias flag set before init carries into the upload: both filters come out NEAREST, and
    // wrapping clamps to the edge.
    EXPECT_EQ(boundTextureParameter(single, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(boundTextureParameter(single, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(boundTextureParameter(single, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    // Once the texture has a name, the setters change its GL parameters at once.
    single.setAntiAliasTexParameters();
    EXPECT_EQ(boundTextureParameter(single, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(boundTextureParameter(single, GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    Texture2D mipmapped;
    ASSERT_TRUE(mipmapped.initWithMipmaps(levels, 2, PixelFormat::RGBA8888, 4, 4));
    // With mipmap levels, the default min filter is the mipmap variant, and the alias call
    // switches it to the nearest-mipmap one.
    EXPECT_EQ(boundTextureParameter(mipmapped, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    mipmapped.setAliasTexParameters();
    EXPECT_EQ(boundTextureParameter(mipmapped, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);

    // The fields go min filter, mag filter, wrap S, wrap T, as the checks on the last two show.
    single.setTexParameters({GL_NEAREST, GL_LINEAR, GL_REPEAT, GL_MIRRORED_REPEAT});
    EXPECT_EQ(boundTextureParameter(single, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(boundTextureParameter(single, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    EXPECT_FALSE(single.hasMipmaps());
    // generateMipmap turns a single-level texture into one that reports mipmaps.
    single.generateMipmap();
    EXPECT_TRUE(single.hasMipmaps());
}

TEST_F(Texture2DTest, MipLevelsMustCoverTheirHalvedSizes) {
    const Bytes pixels(64, 0x40);
    unsigned char* bytes = const_cast<unsigned char*>(pixels.data());
    // Level sizes for 4 × 4 RGBA8888 are 64, then 16 for 2 × 2, then 4 for 1 × 1.
    const MipmapInfo whole[3] = {{bytes, 64}, {bytes, 16}, {bytes, 4}};
    const MipmapInfo shortLast[3] = {{bytes, 64}, {bytes, 16}, {bytes, 3}};
    Texture2D texture;
    EXPECT_TRUE(texture.initWithMipmaps(whole, 3, PixelFormat::RGBA8888, 4, 4));
    test::LogCapture capture;
    // The last level's 3 bytes fall one short of 1 × 1 × 4, so the whole init fails.
    EXPECT_FALSE(texture.initWithMipmaps(shortLast, 3, PixelFormat::RGBA8888, 4, 4));
    EXPECT_EQ(capture.count("level 2 of 1 x 1 RGBA8888 holds 3 bytes of the 4"), 1);
    // A count of zero levels is refused as well.
    EXPECT_FALSE(texture.initWithMipmaps(whole, 0, PixelFormat::RGBA8888, 4, 4));
}

// Rows of 12 bytes: an alignment of 8 left over from the 16-byte rows of the init would shift the
// second row.
TEST_F(Texture2DTest, UpdateReplacesARectangleWithItsOwnRowLength) {
    // The init's 16-byte rows leave an alignment of 8 behind, while the patch rows are 12 bytes.
    const Bytes black(64, 0);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(black.data(), 64, PixelFormat::RGBA8888, 4, 4, Size()));
    const Bytes patch = rgba({kRed, kRed, kRed, kBlue, kGreen, kWhite});
    // The 3 × 2 patch at (1, 1) puts red on texels 1–3 of row 1, and blue, green and white on row
    // 2.
    ASSERT_TRUE(texture.updateWithData(patch.data(), 1, 1, 3, 2));
    drawTexture(texture);
    // Texels (1, 1), (1, 2), (3, 2) and (0, 3).
    expectPixels({{24, 40, kRed}, {24, 24, kBlue}, {56, 24, kWhite}, {8, 8, Color4B(0, 0, 0, 0)}});

    // x 2 plus width 3 runs past the 4-texel width, so the update is refused.
    EXPECT_FALSE(texture.updateWithData(patch.data(), 2, 1, 3, 2));
    // A texture with no GL name refuses updates too.
    EXPECT_FALSE(Texture2D().updateWithData(patch.data(), 0, 0, 1, 1));
}

TEST_F(Texture2DTest, ContentSizeInPointsFollowsTheScaleFactor) {
    const Bytes pixels(200 * 100, 0x80);
    Texture2D texture;
    // The Size(1, 1) passed here does not feed getContentSize, which the checks below derive from
    // the 200 × 100 pixels.
    ASSERT_TRUE(texture.initWithData(pixels.data(), 200 * 100, PixelFormat::A8, 200, 100, Size(1, 1)));
    // The scale factor applies when the size is read, not at init: set after the upload, it still
    // halves 200 × 100 to 100 × 50 points.
    Texture2D::setContentScaleFactor(2.0f);
    EXPECT_TRUE(texture.getContentSize().equals(Size(100, 50)));
    EXPECT_TRUE(texture.getContentSizeInPixels().equals(Size(200, 100)));
    // The instance overload uses the texture's own format, A8, which is one byte, 8 bits, per
    // pixel.
    EXPECT_EQ(texture.getBitsPerPixelForFormat(), 8u);
}

} // namespace
} // namespace kovra
