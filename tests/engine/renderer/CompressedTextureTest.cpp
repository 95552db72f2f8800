// Compressed textures on Mesa: ETC1 and S3TC uploaded as blocks against the same files decoded in
// software (ETC1 exactly, S3TC within 8 a channel, since the software expansion and thirds differ
// from the GPU's), the formats Mesa lacks decoded and uploaded, and every container through the
// texture cache. Files are written by tests/support/TextureFiles.h from seeded random blocks.
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/TempAssetRoot.h"
#include "tests/support/TextureFiles.h"
#include "tests/support/TextureReadback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kovra {
namespace {

using test::Bytes;
using test::concat;

// Removed from the driver's extension string by gpuWithout, so the loader decodes that format in
// software.
constexpr const char* kEtc1Extension = "GL_OES_compressed_ETC1_RGB8_texture";
constexpr const char* kS3tcExtension = "GL_EXT_texture_compression_s3tc";

// ---- Seeded blocks ----

class Blocks {
public:
    // A zero seed would yield 0 forever, because each step only xors shifted copies of the state.
    explicit Blocks(uint32_t seed) : _state(seed) {}

    // A 32-bit xorshift with shifts 13, 17 and 5, so the same seed always writes the same file.
    uint32_t next() {
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        return _state;
    }

    // Any ETC1 block, except that a differential one whose second colour would leave 0 to 31 (which
    // ETC1 leaves undefined) is made individual.
    Bytes etc1() {
        Bytes block = test::etc1Block(byte(), byte(), byte(), byte(), next());
        // The loop stops as soon as bit 1 of byte 3 is cleared. For each channel the top five bits
        // are the base and the low three bits a signed delta from -4 to 3. For example, byte 0x04
        // gives base 0 and delta -4, so the sum is -4 and the block becomes individual.
        for (int c = 0; c < 3 && (block[3] & 2) != 0; ++c) {
            const int base = block[c] >> 3;
            const int delta = (block[c] & 4) != 0 ? (block[c] & 7) - 8 : block[c] & 7;
            if (base + delta < 0 || base + delta > 31) {
                block[3] &= ~2;
            }
        }
        return block;
    }

    // An S3TC colour half with channels below about 160, where the software expansion and thirds stay
    // within 8 of the GPU's.
    Bytes colour() {
        // Red and blue stay below 20 of 31 and green below 40 of 63. Both are about 61% of full
        // scale, roughly 156 of 255.
        const auto endpoint = [this] {
            return test::rgb565(next() % 20, next() % 40, next() % 20);
        };
        // Drawing c0 in a statement of its own fixes it as the first endpoint taken from the
        // sequence.
        const uint16_t c0 = endpoint();
        return test::colourBlock(c0, endpoint(), next());
    }

    Bytes dxt(PixelFormat format) {
        switch (format) {
        case PixelFormat::S3TC_DXT3:
            // The elements of a braced list are evaluated left to right, so the alpha half takes
            // its random words before the colour half.
            return concat({test::explicitAlphaBlock(static_cast<uint64_t>(next()) << 32 | next()), colour()});
        case PixelFormat::S3TC_DXT5:
            return concat(
                {test::interpolatedAlphaBlock(byte(), byte(), static_cast<uint64_t>(next()) << 16 | next()),
                 colour()});
        default:
            // DXT1 and any other format get the colour half alone.
            return colour();
        }
    }

    // Joins count blocks made by make, in the order they are drawn.
    template <class Make> Bytes many(std::size_t count, Make make) {
        Bytes out;
        for (std::size_t i = 0; i < count; ++i) {
            out = concat({out, make()});
        }
        return out;
    }

private:
    // The top 8 bits of the next word.
    uint8_t byte() { return static_cast<uint8_t>(next() >> 24); }

    uint32_t _state;
};

// The driver's extension string without every occurrence of the name (prefixes of longer names too).
GPUInfo gpuWithout(std::initializer_list<const char*> names) {
    GPUInfo info = queryGPUInfo();
    // Each name is copied into a std::string, so find and size work on it.
    for (const std::string name : names) {
        // Every search restarts from the beginning after an erase, until no occurrence is left.
        // For example, removing "ab" from "abc abd" leaves "c d".
        for (std::size_t at = info.extensions.find(name); at != std::string::npos;
             at = info.extensions.find(name)) {
            info.extensions.erase(at, name.size());
        }
    }
    return info;
}

class CompressedTextureTest : public test::TextureReadbackTest {
protected:
    // Loads the file with the GPU as given, uploads it and reads level `level` back by drawing the
    // texture at that level's size.
    Bytes uploadAndRead(const Bytes& file, const GPUInfo& gpu, PixelFormat expected, int width, int height,
                        int level = 0) {
        // The GPU info is global. Passing the full info keeps a supported compressed format, while
        // a gpuWithout info makes the Image decode it, as the expected formats in the tests show.
        Configuration::getInstance()->gatherGPUInfo(gpu);
        Image image;
        EXPECT_TRUE(image.initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
        EXPECT_EQ(image.getRenderFormat(), expected);
        Texture2D texture;
        EXPECT_TRUE(texture.initWithImage(&image));
        EXPECT_EQ(texture.getPixelFormat(), expected);
        // A shift halves per level; for example, a width of 16 at level 1 gives 8.
        const int levelWidth = width >> level;
        const int levelHeight = height >> level;
        // Clears the frame so a smaller read never picks up pixels from the previous draw.
        KV_GL(Clear(GL_COLOR_BUFFER_BIT));
        readback->draw(texture, static_cast<float>(levelWidth), static_cast<float>(levelHeight));
        return readback->read(levelWidth, levelHeight);
    }

    // Reports only the largest byte difference and where it is. With 4 bytes a pixel, byte i is
    // pixel i / 4, channel i % 4.
    static void expectWithin(const Bytes& gpu, const Bytes& software, int tolerance) {
        ASSERT_EQ(gpu.size(), software.size());
        int worst = 0;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < gpu.size(); ++i) {
            const int difference = std::abs(gpu[i] - software[i]);
            if (difference > worst) {
                worst = difference;
                worstAt = i;
            }
        }
        EXPECT_LE(worst, tolerance) << "pixel " << worstAt / 4 << ", channel " << worstAt % 4 << ": GPU "
                                    << int(gpu[worstAt]) << ", software " << int(software[worstAt]);
    }

    AutoreleasePool pool{"CompressedTextureTest"};
};

TEST_F(CompressedTextureTest, Etc1BlocksDecodeExactlyAsTheGpuDoes) {
    Blocks blocks(0xC0FFEE);
    // 32 × 16 pixels in 4 × 4 blocks is 8 × 4, or 32, ETC1 blocks.
    const Bytes file = test::pvr3File(6, 32, 16, 1, blocks.many(32, [&] { return blocks.etc1(); }));
    const Bytes gpu = uploadAndRead(file, queryGPUInfo(), PixelFormat::ETC, 32, 16);
    // The same file with ETC1 hidden is decoded to RGB888. Both versions are drawn and read back
    // the same way, so they can be compared byte for byte.
    const Bytes software = uploadAndRead(file, gpuWithout({kEtc1Extension}), PixelFormat::RGB888, 32, 16);
    EXPECT_EQ(gpu, software);
}

TEST_F(CompressedTextureTest, S3tcBlocksDecodeWithinEightOfTheGpu) {
    // formats and fourCCs are parallel arrays indexed by i.
    const PixelFormat formats[] = {PixelFormat::S3TC_DXT1, PixelFormat::S3TC_DXT3, PixelFormat::S3TC_DXT5};
    const char* fourCCs[] = {"DXT1", "DXT3", "DXT5"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(fourCCs[i]);
        // Each format gets its own seed and so its own blocks.
        Blocks blocks(0x5EED + i);
        // 16 × 16 with its whole chain: 16 + 4 + 1 + 1 + 1 blocks.
        const Bytes file =
            test::ddsFile(fourCCs[i], 16, 16, 5, blocks.many(23, [&] { return blocks.dxt(formats[i]); }));
        // Only levels 0 and 1 are compared: 16 × 16 and 8 × 8 pixels.
        for (int level = 0; level < 2; ++level) {
            SCOPED_TRACE(level);
            const Bytes gpu = uploadAndRead(file, queryGPUInfo(), formats[i], 16, 16, level);
            const Bytes software =
                uploadAndRead(file, gpuWithout({kS3tcExtension}), PixelFormat::RGBA8888, 16, 16, level);
            expectWithin(gpu, software, 8);
        }
    }
}

// What Mesa lacks is decoded, uploaded and drawn as the image holds it.
TEST_F(CompressedTextureTest, FormatsTheGpuLacksAreDrawnAsDecoded) {
    Blocks blocks(0xA11CE);
    const auto pvrtc = [&] {
        // A full 32-bit word and two values masked to 16 bits.
        return test::pvrtcBlock(blocks.next(), blocks.next() & 0xFFFF, blocks.next() & 0xFFFF);
    };
    const auto atc = [&] {
        return concat({test::explicitAlphaBlock(blocks.next()), blocks.colour()});
    };
    struct Case {
        const char* name;
        Bytes file;
        PixelFormat format;
        int width;
        int height;
    };
    // Block counts follow each size. PVRTC 4 bits at 16 × 16 is 4 × 4 blocks of 4 × 4, and PVRTC 2
    // bits at 32 × 16 is 4 × 4 blocks of 8 × 4, so 16 each. ATC at 16 × 8 is 8 blocks, and PKM at
    // 8 × 8 is 4.
    const Case cases[] = {
        {"PVRTC 4 bits", test::pvr3File(3, 16, 16, 1, blocks.many(16, pvrtc)), PixelFormat::RGBA8888, 16, 16},
        {"PVRTC 2 bits", test::pvr2File(32, 16, 0x18, blocks.many(16, pvrtc)), PixelFormat::RGBA8888, 32, 16},
        {"ATC explicit alpha", test::ktxFile(0x8C93, 16, 8, 1, {blocks.many(8, atc)}), PixelFormat::RGBA8888,
         16, 8},
        {"ETC1 in PKM", test::pkmFile(8, 8, blocks.many(4, [&] { return blocks.etc1(); })),
         PixelFormat::RGB888, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(image.initWithImageData(c.file.data(), static_cast<ssize_t>(c.file.size())));
        ASSERT_EQ(image.getRenderFormat(), c.format);
        Bytes expected;
        // An RGB888 image holds 3 bytes a pixel, while the readback returns 4.
        const int channels = c.format == PixelFormat::RGB888 ? 3 : 4;
        for (int i = 0; i < c.width * c.height; ++i) {
            const unsigned char* p = image.getData() + i * channels;
            // An RGB pixel such as (10, 20, 30) is expected back as (10, 20, 30, 255).
            expected.insert(expected.end(), {p[0], p[1], p[2], channels == 3 ? uint8_t{255} : p[3]});
        }
        Texture2D texture;
        ASSERT_TRUE(texture.initWithImage(&image));
        KV_GL(Clear(GL_COLOR_BUFFER_BIT));
        readback->draw(texture, static_cast<float>(c.width), static_cast<float>(c.height));
        // Exact equality holds because the expectation comes from the very data that was uploaded.
        EXPECT_EQ(readback->read(c.width, c.height), expected);
    }
}

TEST_F(CompressedTextureTest, EveryContainerLoadsThroughTheTextureCache) {
    // The files are written under this root and the cache finds them by bare name. An empty path
    // means the root could not be made.
    test::TempAssetRoot assets("kovra-containers");
    ASSERT_FALSE(assets.path().empty());
    Blocks blocks(0xCAFE);
    const auto write = [&assets](const std::string& name, const Bytes& file) {
        assets.write(name, std::string(file.begin(), file.end()));
    };
    write("blocks.dds", test::ddsFile("DXT1", 8, 8, 1, blocks.many(4, [&] { return blocks.colour(); })));
    // A fixed fill of 32 bytes rather than random blocks.
    write("blocks.pvr", test::pvr3File(2, 8, 8, 1, Bytes(32, 0x5A)));
    write("blocks.pkm", test::pkmFile(8, 8, blocks.many(4, [&] { return blocks.etc1(); })));
    write("blocks.ktx", test::ktxFile(0x8C92, 8, 8, 1, {blocks.many(4, [&] { return blocks.colour(); })}));
    write("picture.tga",
          test::tgaFile(2, 2, 2, 32, 0x28, {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 9, 9, 9, 255}));
    const struct {
        const char* name;
        PixelFormat format;
    } cases[] = {
        {"blocks.dds", PixelFormat::S3TC_DXT1}, {"blocks.pvr", PixelFormat::RGBA8888},
        {"blocks.pkm", PixelFormat::RGB888},    {"blocks.ktx", PixelFormat::RGBA8888},
        {"picture.tga", PixelFormat::RGBA8888},
    };
    Scheduler* scheduler = new Scheduler();
    TextureCache* cache = new TextureCache(scheduler);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D* texture = cache->addImage(c.name);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        // Only picture.tga starts with 'p'. It is 2 pixels wide and every blocks file is 8.
        EXPECT_EQ(texture->getPixelsWide(), c.name[0] == 'p' ? 2 : 8);
    }
    // The TGA's rows are stored top first: red, green over blue, grey.
    readback->draw(*cache->getTextureForKey(assets.fullPath("picture.tga")), 2, 2);
    // Each stored TGA pixel is blue, green, red, alpha. The first, 0 0 255 255, reads back as red:
    // 255 0 0 255.
    EXPECT_EQ(readback->read(2, 2), (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255}));
    cache->release();
    scheduler->release();
}

} // namespace
} // namespace kovra
