// The texture containers through Image: PVR versions 2 and 3, PKM, DDS and KTX, with the GPU taking
// their formats or not (forced through the configuration), refusals of lying or cut headers, and
// every file cut short at every length. Files are written here by tests/support/TextureFiles.h.
#include "engine/platform/Image.h"

#include "engine/core/Configuration.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TextureFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

using test::Bytes;
using test::concat;
using test::putLE;
using test::repeated;

// With an empty extension list the GPU takes no compressed format, so blocks are decoded in
// software. In contrast, `kUngathered` leaves the configuration unset, because `useExtensions`
// skips null.
constexpr const char* kNoCompression = "";
constexpr const char* kAll = test::kAllCompressedExtensions;
constexpr const char* kUngathered = nullptr; // the configuration before the GPU was asked: no NPOT either

// PVR version 3 channel-format codes.
constexpr uint64_t kV3Rgba8888 = 0x0808080861626772ull;
constexpr uint64_t kV3Rgb888 = 0x0008080800626772ull;
constexpr uint64_t kV3Rgb565 = 0x0005060500626772ull;

// Blocks whose pixels are all one known colour.
const Bytes kPvrtcBlock = test::pvrtcBlock(0x1B2C3D4E, 0x8000 | 20 << 10 | 10 << 5 | 5 << 1,
                                           0x8000 | 20 << 10 | 10 << 5 | 10); // (165, 82, 82, 255)
const Bytes kEtc1Block = test::etc1Block(0x88, 0x88, 0x88, 0, 0);             // (138, 138, 138)
const Bytes kDxt1Block =
    test::colourBlock(test::rgb565(31, 0, 0), test::rgb565(31, 0, 0), 0);                 // (248, 0, 0, 255)
// This 16-byte block also serves as the data of the "DXT3 kept" case.
const Bytes kDxt5Block = concat({test::interpolatedAlphaBlock(200, 200, 0), kDxt1Block}); // (248, 0, 0, 200)
const Bytes kAtcBlock = test::colourBlock(0x001F, 0, 0);                                  // (248, 4, 0, 255)
const Bytes kAtcAlphaBlock =
    concat({test::explicitAlphaBlock(0x7777777777777777ull), kAtcBlock}); // alpha 119

// Byte i is i × 7 + 1, cut to 8 bits (index 37 gives 260, stored as 4). No two neighbouring bytes
// are equal, so a level read from the wrong offset fails the byte comparison.
Bytes sequence(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    return bytes;
}

class TextureContainers : public ::testing::Test {
protected:
    // The configuration and the PVR premultiplied default both outlive a test, so both are reset
    // here for the next one.
    void TearDown() override {
        Configuration::destroyInstance();
        Image::setPVRImagesHavePremultipliedAlpha(false);
    }

    // Always starts from a destroyed configuration. A null list then leaves it that way, as it is
    // before the GPU is asked.
    static void useExtensions(const char* extensions) {
        Configuration::destroyInstance();
        if (extensions != nullptr) {
            test::useGpuExtensions(extensions);
        }
    }
};

// ---- What each container gives ----

struct LoadCase {
    const char* name;
    const char* extensions;
    Bytes file;
    Image::Format fileType;
    PixelFormat format;
    int width;
    int height;
    std::vector<int> levelSizes;
    Bytes firstPixel; // of level 0; empty: the stored bytes are checked instead
    bool premultiplied;
};

// The first log line is shown when a load fails. The level lengths are then checked to sum to
// `getDataLen`.
void expectLoads(const LoadCase& c) {
    SCOPED_TRACE(c.name);
    Image image;
    test::LogCapture capture;
    ASSERT_TRUE(image.initWithImageData(c.file.data(), static_cast<ssize_t>(c.file.size())))
        << (capture.lines().empty() ? "" : capture.lines()[0]);
    EXPECT_EQ(image.getFileType(), c.fileType);
    EXPECT_EQ(image.getRenderFormat(), c.format);
    EXPECT_EQ(image.getWidth(), c.width);
    EXPECT_EQ(image.getHeight(), c.height);
    EXPECT_EQ(image.isPremultipliedAlpha(), c.premultiplied);
    ASSERT_EQ(image.getNumberOfMipmaps(), static_cast<int>(c.levelSizes.size()));
    const MipmapInfo* levels = image.getMipmaps();
    int total = 0;
    for (std::size_t i = 0; i < c.levelSizes.size(); ++i) {
        EXPECT_EQ(levels[i].len, c.levelSizes[i]) << "level " << i;
        // Each level must start where the one before it ends: at the data start plus the lengths
        // of all earlier levels.
        EXPECT_EQ(levels[i].address, image.getData() + total) << "level " << i;
        total += levels[i].len;
    }
    EXPECT_EQ(image.getDataLen(), total);
    if (!c.firstPixel.empty()) {
        EXPECT_EQ(Bytes(image.getData(), image.getData() + c.firstPixel.size()), c.firstPixel);
    } else {
        // Kept as stored: the levels are the file's last bytes.
        EXPECT_EQ(Bytes(image.getData(), image.getData() + total), Bytes(c.file.end() - total, c.file.end()));
    }
}

TEST_F(TextureContainers, PvrVersion2) {
    // Four levels of four blocks each. Kept whole, each level is 32 bytes; decoded to RGBA they
    // are 256, 64, 16 and 4 bytes.
    const Bytes pvrtcChain = repeated(kPvrtcBlock, 16); // 8 × 8 to 1 × 1, each at least 2 × 2 blocks
    // The level sizes follow the sides halving. For RGB565 at 8 × 2 they are 8·2·2 = 32, then
    // 4·1·2 = 8, 2·1·2 = 4 and 1·1·2 = 2, for 46 in all.
    const LoadCase cases[] = {
        // The 1 × 1 level is 4 bytes, exactly what remains.
        {"RGBA8888 4 x 4 in 84 bytes",
         kAll,
         test::pvr2File(4, 4, 0x12, sequence(84)),
         Image::Format::PVR,
         PixelFormat::RGBA8888,
         4,
         4,
         {64, 16, 4},
         {},
         false},
        {"RGB565 8 x 2",
         kUngathered,
         test::pvr2File(8, 2, 0x13, sequence(32 + 8 + 4 + 2)),
         Image::Format::PVR,
         PixelFormat::RGB565,
         8,
         2,
         {32, 8, 4, 2},
         {},
         false},
        {"I8 6 x 3 where the GPU takes any side",
         kNoCompression,
         test::pvr2File(6, 3, 0x16, sequence(18)),
         Image::Format::PVR,
         PixelFormat::I8,
         6,
         3,
         {18},
         {},
         false},
        {"PVRTC 4 bits kept",
         kAll,
         test::pvr2File(8, 8, 0x19, pvrtcChain),
         Image::Format::PVR,
         PixelFormat::PVRTC4A,
         8,
         8,
         {32, 32, 32, 32},
         {},
         false},
        {"PVRTC 4 bits decoded",
         kNoCompression,
         test::pvr2File(8, 8, 0x19, pvrtcChain),
         Image::Format::PVR,
         PixelFormat::RGBA8888,
         8,
         8,
         {256, 64, 16, 4},
         {165, 82, 82, 255},
         false},
        {"PVRTC 2 bits decoded",
         kNoCompression,
         test::pvr2File(16, 8, 0x18, repeated(kPvrtcBlock, 4)),
         Image::Format::PVR,
         PixelFormat::RGBA8888,
         16,
         8,
         {512},
         {165, 82, 82, 255},
         false},
    };
    for (const LoadCase& c : cases) {
        useExtensions(c.extensions);
        expectLoads(c);
    }
    // Applies to the version 2 file below. `TearDown` turns it off again.
    Image::setPVRImagesHavePremultipliedAlpha(true);
    useExtensions(kAll);
    expectLoads({"premultiplied by the default",
                 kAll,
                 test::pvr2File(1, 1, 0x12, sequence(4)),
                 Image::Format::PVR,
                 PixelFormat::RGBA8888,
                 1,
                 1,
                 {4},
                 {},
                 true});
}

TEST_F(TextureContainers, PvrVersion3) {
    const Bytes metadata(10, 0x5A);
    // In "more levels than the chain has", nine levels are declared, but 5 × 3 halves only to 2 ×
    // 1 and 1 × 1. That gives 30, 4 and 2 bytes, and the extra levels are dropped.
    const LoadCase cases[] = {
        {"premultiplied bit clear",
         kAll,
         test::pvr3File(kV3Rgba8888, 2, 2, 1, sequence(16)),
         Image::Format::PVR,
         PixelFormat::RGBA8888,
         2,
         2,
         {16},
         {},
         false},
        {"premultiplied bit set",
         kAll,
         test::pvr3File(kV3Rgba8888, 2, 2, 1, sequence(16), 0x02),
         Image::Format::PVR,
         PixelFormat::RGBA8888,
         2,
         2,
         {16},
         {},
         true},
        {"RGB888 with metadata and three levels",
         kNoCompression,
         test::pvr3File(kV3Rgb888, 4, 4, 3, sequence(48 + 12 + 3), 0, metadata),
         Image::Format::PVR,
         PixelFormat::RGB888,
         4,
         4,
         {48, 12, 3},
         {},
         false},
        {"more levels than the chain has",
         kUngathered,
         test::pvr3File(kV3Rgb565, 5, 3, 9, sequence(30 + 4 + 2)),
         Image::Format::PVR,
         PixelFormat::RGB565,
         5,
         3,
         {30, 4, 2},
         {},
         false},
        {"PVRTC 4 bits decoded",
         kNoCompression,
         test::pvr3File(2, 8, 8, 1, repeated(kPvrtcBlock, 4)),
         Image::Format::PVR,
         PixelFormat::RGBA8888,
         8,
         8,
         {256},
         {165, 82, 82, 255},
         false},
        {"PVRTC 2 bits kept",
         kAll,
         test::pvr3File(0, 16, 8, 1, repeated(kPvrtcBlock, 4)),
         Image::Format::PVR,
         PixelFormat::PVRTC2,
         16,
         8,
         {32},
         {},
         false},
        {"ETC1 kept",
         kAll,
         test::pvr3File(6, 8, 8, 2, repeated(kEtc1Block, 5)),
         Image::Format::PVR,
         PixelFormat::ETC,
         8,
         8,
         {32, 8},
         {},
         false},
        {"ETC1 decoded",
         kNoCompression,
         test::pvr3File(6, 6, 5, 1, repeated(kEtc1Block, 4)),
         Image::Format::PVR,
         PixelFormat::RGB888,
         6,
         5,
         {90},
         {138, 138, 138},
         false},
    };
    // `useExtensions` runs before every case, so a case with a null list never sees the previous
    // case's GPU.
    for (const LoadCase& c : cases) {
        useExtensions(c.extensions);
        expectLoads(c);
    }
}

// PKM files are decoded in software even where the GPU takes ETC1.
TEST_F(TextureContainers, PkmDdsAndKtx) {
    // An 8 × 8 level takes four blocks. The 4 × 4, 2 × 2 and 1 × 1 levels take one block each, so
    // seven blocks give kept levels of 32, 8, 8 and 8 bytes.
    const Bytes dxt1Chain = repeated(kDxt1Block, 4 + 1 + 1 + 1);
    // A mip count of 0 yields one level, and a count of 10 stops at the 1 × 1 level. "ETC1
    // decoded" is RGB888 at 6 × 5 × 3 = 90 bytes from four blocks.
    const LoadCase cases[] = {
        {"PKM where the GPU takes ETC1",
         kAll,
         test::pkmFile(6, 5, repeated(kEtc1Block, 4)),
         Image::Format::ETC,
         PixelFormat::RGB888,
         6,
         5,
         {90},
         {138, 138, 138},
         true},
        {"DXT1 8 x 8 with mip count 0, kept",
         kAll,
         test::ddsFile("DXT1", 8, 8, 0, repeated(kDxt1Block, 4)),
         Image::Format::S3TC,
         PixelFormat::S3TC_DXT1,
         8,
         8,
         {32},
         {},
         true},
        {"DXT1 8 x 8 with mip count 0, decoded",
         kNoCompression,
         test::ddsFile("DXT1", 8, 8, 0, repeated(kDxt1Block, 4)),
         Image::Format::S3TC,
         PixelFormat::RGBA8888,
         8,
         8,
         {256},
         {248, 0, 0, 255},
         true},
        {"DXT1 chain, kept",
         kAll,
         test::ddsFile("DXT1", 8, 8, 4, dxt1Chain),
         Image::Format::S3TC,
         PixelFormat::S3TC_DXT1,
         8,
         8,
         {32, 8, 8, 8},
         {},
         true},
        {"DXT1 chain, decoded",
         kNoCompression,
         test::ddsFile("DXT1", 8, 8, 4, dxt1Chain),
         Image::Format::S3TC,
         PixelFormat::RGBA8888,
         8,
         8,
         {256, 64, 16, 4},
         {248, 0, 0, 255},
         true},
        {"a mip count past the 1 x 1 level",
         kAll,
         test::ddsFile("DXT1", 8, 8, 10, dxt1Chain),
         Image::Format::S3TC,
         PixelFormat::S3TC_DXT1,
         8,
         8,
         {32, 8, 8, 8},
         {},
         true},
        {"DXT5 decoded",
         kNoCompression,
         test::ddsFile("DXT5", 4, 4, 1, kDxt5Block),
         Image::Format::S3TC,
         PixelFormat::RGBA8888,
         4,
         4,
         {64},
         {248, 0, 0, 200},
         true},
        {"DXT3 kept",
         kAll,
         test::ddsFile("DXT3", 4, 4, 1, kDxt5Block),
         Image::Format::S3TC,
         PixelFormat::S3TC_DXT3,
         4,
         4,
         {16},
         {},
         true},
        {"ATC RGB kept",
         kAll,
         test::ktxFile(0x8C92, 8, 8, 1, {repeated(kAtcBlock, 4)}),
         Image::Format::ATITC,
         PixelFormat::ATC_RGB,
         8,
         8,
         {32},
         {},
         true},
        {"ATC RGB decoded, two levels",
         kNoCompression,
         test::ktxFile(0x8C92, 8, 8, 2, {repeated(kAtcBlock, 4), kAtcBlock}),
         Image::Format::ATITC,
         PixelFormat::RGBA8888,
         8,
         8,
         {256, 64},
         {248, 4, 0, 255},
         true},
        {"ATC with a mip count of 0: the one level",
         kNoCompression,
         test::ktxFile(0x8C92, 4, 4, 0, {kAtcBlock}, Bytes(12, 1)),
         Image::Format::ATITC,
         PixelFormat::RGBA8888,
         4,
         4,
         {64},
         {248, 4, 0, 255},
         true},
        {"ATC explicit alpha decoded",
         kNoCompression,
         test::ktxFile(0x8C93, 4, 4, 1, {kAtcAlphaBlock}),
         Image::Format::ATITC,
         PixelFormat::RGBA8888,
         4,
         4,
         {64},
         {248, 4, 0, 119},
         true},
        {"ATC interpolated alpha kept",
         kAll,
         test::ktxFile(0x87EE, 4, 4, 1, {kAtcAlphaBlock}),
         Image::Format::ATITC,
         PixelFormat::ATC_INTERPOLATED_ALPHA,
         4,
         4,
         {16},
         {},
         true},
    };
    // Each case is loaded under its own GPU extensions.
    for (const LoadCase& c : cases) {
        useExtensions(c.extensions);
        expectLoads(c);
    }
}

// Software-decoded S3TC levels under 4 pixels a side stay transparent black.
TEST_F(TextureContainers, SmallDecodedS3tcLevelsStayTransparentBlack) {
    useExtensions(kNoCompression);
    // Seven blocks make four decoded levels of 8 × 8, 4 × 4, 2 × 2 and 1 × 1.
    const Bytes file = test::ddsFile("DXT1", 8, 8, 4, repeated(kDxt1Block, 7));
    Image image;
    ASSERT_TRUE(image.initWithS3TCData(file.data(), static_cast<ssize_t>(file.size())));
    const MipmapInfo* levels = image.getMipmaps();
    // The 4 × 4 level still decodes to the block's red, the contrast to the zeroed 2 × 2 and 1 × 1
    // levels below.
    EXPECT_EQ(Bytes(levels[1].address, levels[1].address + 4), (Bytes{248, 0, 0, 255}));
    EXPECT_EQ(Bytes(levels[2].address, levels[2].address + 16), Bytes(16, 0));
    EXPECT_EQ(Bytes(levels[3].address, levels[3].address + 4), Bytes(4, 0));
}

// ---- Refusals ----

Bytes patched(Bytes bytes, std::size_t at, uint64_t value, int count) {
    // The bytes arrive by value, so the shared base file stays intact for the other cases.
    putLE(bytes, at, value, count);
    return bytes;
}

TEST_F(TextureContainers, LyingOrCutHeadersAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        const char* extensions;
        Bytes file;
        const char* message;
    };
    // The valid files the refusal cases below are cut or patched from.
    const Bytes rgbaChain = test::pvr2File(4, 4, 0x12, sequence(84));
    const Bytes pvrtc3 = test::pvr3File(2, 8, 8, 1, repeated(kPvrtcBlock, 4));
    const Bytes dds = test::ddsFile("DXT1", 8, 8, 2, repeated(kDxt1Block, 5));
    const Bytes ktx = test::ktxFile(0x8C92, 8, 8, 1, {repeated(kAtcBlock, 4)});
    // Bytes 5 and 6 are overwritten with '2' and '0', so the header no longer matches what the KTX
    // reader accepts.
    Bytes ktx20 = ktx;
    ktx20[6] = '0';
    ktx20[5] = '2';
    // In "the last level cut short", 82 is written over the data length. The levels take 64 + 16 =
    // 80 bytes, leaving 2 for the 4-byte 1 × 1 level. Likewise, 192 + 48 + 12 bytes leave nothing
    // for the fourth RGB888 level.
    const Case cases[] = {
        {"PVR 2: data length past the end", kAll, Bytes(rgbaChain.begin(), rgbaChain.end() - 1),
         "as PVR: the header gives 84 bytes of data, 83 follow"},
        {"PVR 2: the last level cut short", kAll, patched(rgbaChain, 20, 82, 4),
         "as PVR: level 2 of 1 x 1 needs 4 bytes, 2 remain"},
        {"PVR 2: no data", kAll, test::pvr2File(4, 4, 0x12, {}), "as PVR: no level data"},
        {"PVR 2: an unknown pixel format", kAll, patched(rgbaChain, 16, 0x14, 4),
         "pixel format 0x14 is not read"},
        {"PVR 2: BGRA without GPU support", kAll, patched(rgbaChain, 16, 0x1A, 4),
         "BGRA8888 needs GPU support"},
        {"PVR 2: sides not a power of two before the GPU is asked", kUngathered,
         test::pvr2File(6, 6, 0x12, sequence(144)), "6 x 6 is not a power of two a side"},
        {"PVR 3: metadata past the end", kAll, patched(pvrtc3, 48, 33, 4), "33 bytes of metadata, 32 follow"},
        {"PVR 3: no mip levels", kAll, patched(pvrtc3, 44, 0, 4), "no mip levels"},
        {"PVR 3: DXT blocks", kAll, patched(pvrtc3, 8, 7, 8), "DXT blocks in a version 3 file are not read"},
        {"PVR 3: an unknown channel format", kAll, patched(pvrtc3, 8, 0x0808080861626773ull, 8),
         "pixel format 0x0808080861626773 is not read"},
        {"PVR 3: a cube map", kAll, patched(pvrtc3, 40, 6, 4), "only one 2D surface is read"},
        {"PVR 3: PVRTC blocks not a power of two", kNoCompression,
         test::pvr3File(2, 12, 8, 1, repeated(kPvrtcBlock, 6)), "level 0 of 12 x 8 cannot be decoded"},
        {"PVR 3: no width", kAll, patched(pvrtc3, 28, 0, 4), "0 x 8 is outside 1 to 16384 pixels a side"},
        {"PVR 3: too wide", kAll, patched(pvrtc3, 28, 20000, 4), "20000 x 8 is outside"},
        {"PVR 3: levels past the data", kAll, test::pvr3File(kV3Rgb888, 8, 8, 4, sequence(192 + 48 + 12)),
         "level 3 of 1 x 1 needs 3 bytes, 0 remain"},
        {"PKM: blocks cut short", kAll, test::pkmFile(6, 5, Bytes(31, 0)),
         "as ETC: level 0 of 6 x 5 needs 32 bytes, 31 remain"},
        {"PKM: no pixels", kAll, test::pkmFile(0, 0, {}), "0 x 0 is outside"},
        {"DDS: the header cut short", kAll, Bytes(dds.begin(), dds.begin() + 127),
         "as S3TC: a DDS header takes 128 bytes, 127 here"},
        {"DDS: another compression", kAll, patched(dds, 84, 0x32495441, 4),
         "compression 0x41544932 is not DXT1, DXT3 or DXT5"},
        {"DDS: a level past the data", kNoCompression, patched(dds, 28, 3, 4),
         "level 2 of 2 x 2 needs 8 bytes, 0 remain"},
        {"KTX: a size field that lies", kAll, patched(ktx, 64, 33, 4),
         "as ATITC: level 0 of 8 x 8: the size field does not give its 32 bytes"},
        {"KTX: the level cut short", kNoCompression, Bytes(ktx.begin(), ktx.end() - 1),
         "level 0 needs 32 bytes, 31 remain"},
        {"KTX: key-value data past the end", kAll, patched(ktx, 60, 1000, 4), "1000 bytes of key-value data"},
        {"KTX: big-endian", kAll, patched(ktx, 12, 0x01020304, 4), "big-endian KTX files are not read"},
        {"KTX: not ATC", kAll, patched(ktx, 28, 0x83F1, 4),
         "the internal format is not one of the ATC formats"},
        {"KTX: a cube map", kAll, patched(ktx, 52, 6, 4), "only one 2D texture is read"},
        {"KTX 2", kAll, ktx20, "not a KTX 1.1 file"},
    };
    // Each refusal must log exactly one line, naming both its reason and "image data".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useExtensions(c.extensions);
        test::LogCapture capture;
        Image image;
        EXPECT_FALSE(image.initWithImageData(c.file.data(), static_cast<ssize_t>(c.file.size())));
        // Asserted first, so `lines()[0]` is never read from an empty capture.
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_NE(capture.lines()[0].find(c.message), std::string::npos) << capture.lines()[0];
        EXPECT_NE(capture.lines()[0].find("image data"), std::string::npos);
    }
}

// Every prefix of a valid file fails, each in a buffer exactly as long, so that any read past it
// shows under AddressSanitizer.
TEST_F(TextureContainers, EveryFileCutShortAtEveryLengthIsRefused) {
    struct Case {
        const char* name;
        const char* extensions;
        Bytes file;
    };
    const Case cases[] = {
        {"PVR 2 RGBA chain", kAll, test::pvr2File(4, 4, 0x12, sequence(84))},
        {"PVR 2 PVRTC decoded", kNoCompression, test::pvr2File(8, 8, 0x19, repeated(kPvrtcBlock, 16))},
        {"PVR 3 ETC1 with metadata", kAll,
         test::pvr3File(6, 8, 8, 2, repeated(kEtc1Block, 5), 0, Bytes(6, 1))},
        {"PVR 3 ETC1 decoded", kNoCompression, test::pvr3File(6, 8, 8, 2, repeated(kEtc1Block, 5))},
        {"PKM", kAll, test::pkmFile(6, 5, repeated(kEtc1Block, 4))},
        {"DDS kept", kAll, test::ddsFile("DXT5", 8, 8, 2, repeated(kDxt5Block, 5))},
        {"DDS decoded", kNoCompression, test::ddsFile("DXT1", 8, 8, 4, repeated(kDxt1Block, 7))},
        {"KTX decoded", kNoCompression,
         test::ktxFile(0x87EE, 8, 8, 2, {repeated(kAtcAlphaBlock, 4), kAtcAlphaBlock})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useExtensions(c.extensions);
        test::LogCapture capture;
        // Every strict prefix is tried, from the empty one to one byte short of the whole file.
        for (std::size_t length = 0; length < c.file.size(); ++length) {
            // A fresh vector exactly `length` long, so the heap buffer ends where the prefix ends.
            const Bytes prefix(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(length));
            Image image;
            EXPECT_FALSE(image.initWithImageData(prefix.data(), static_cast<ssize_t>(prefix.size())))
                << length;
        }
        // The whole file still loads, so each prefix failed only for being short.
        Image whole;
        EXPECT_TRUE(whole.initWithImageData(c.file.data(), static_cast<ssize_t>(c.file.size())));
    }
}

TEST_F(TextureContainers, TheNamedReadersSkipDetection) {
    useExtensions(kAll);
    const Bytes v2 = test::pvr2File(1, 1, 0x12, sequence(4));
    const Bytes v3 = test::pvr3File(kV3Rgba8888, 1, 1, 1, sequence(4));
    test::LogCapture capture;
    Image image;
    // The general PVR reader takes both versions. The version-specific readers each refuse the
    // other version, and the ETC reader refuses a PVR file.
    EXPECT_TRUE(image.initWithPVRData(v2.data(), static_cast<ssize_t>(v2.size())));
    EXPECT_TRUE(image.initWithPVRData(v3.data(), static_cast<ssize_t>(v3.size())));
    EXPECT_TRUE(image.initWithPVRv2Data(v2.data(), static_cast<ssize_t>(v2.size())));
    EXPECT_FALSE(image.initWithPVRv2Data(v3.data(), static_cast<ssize_t>(v3.size())));
    EXPECT_FALSE(image.initWithPVRv3Data(v2.data(), static_cast<ssize_t>(v2.size())));
    EXPECT_FALSE(image.initWithETCData(v2.data(), static_cast<ssize_t>(v2.size())));
    // A length of 0 is refused before any byte is read.
    EXPECT_FALSE(image.initWithATITCData(v2.data(), 0));
    // Each of the four refusals is logged exactly once.
    EXPECT_EQ(capture.count("not a PVR version 2 file"), 1);
    EXPECT_EQ(capture.count("not a PVR version 3 file"), 1);
    EXPECT_EQ(capture.count("as ETC: not a valid PKM header"), 1);
    EXPECT_EQ(capture.count("no bytes in image data"), 1);
}

} // namespace
} // namespace kovra
