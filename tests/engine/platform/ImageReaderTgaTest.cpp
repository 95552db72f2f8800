// TGA through Image and its helpers: both row orders against the same picture as a PNG, the
// identification field and colour map skipped, each depth's layout, run-length packets bounded by
// the picture, and what is refused.
#include "engine/platform/ImageReaderTga.h"

#include "engine/platform/ImageWriter.h"
#include "tests/support/DecodedFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TextureFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kovra {
namespace {

using test::Bytes;
using test::concat;
using test::tgaFile;

// Descriptor bit marking the top row as stored first; without it rows run bottom up. The low bits
// give the count of attribute (alpha) bits, as the | 8 and | 1 below use.
constexpr uint8_t kTopFirst = 0x20;

// 3 × 2 RGB, top row first.
const Bytes kPicture = {200, 10, 20, 30, 220, 40, 50, 60, 230, 1, 2, 3, 100, 110, 120, 250, 240, 230};

// The picture's rows in the given order, each pixel BGR.
Bytes storedRows(bool bottomFirst) {
    Bytes out;
    for (int row = 0; row < 2; ++row) {
        // With two rows, 1 - row takes source row 1 first when storing bottom up.
        const int source = bottomFirst ? 1 - row : row;
        for (int x = 0; x < 3; ++x) {
            // Each source pixel is 3 bytes: row 1, x 2 starts at byte (1 × 3 + 2) × 3 = 15.
            const unsigned char* p = &kPicture[(source * 3 + x) * 3];
            // Stored blue, green, red, as TGA keeps true colour.
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
    }
    return out;
}

using Decoded = test::DecodedFile;
using test::decodeFile;

// Reads the decoded 16-bit pixels as native half-words; an odd trailing byte would be dropped.
std::vector<uint16_t> halfWords(const Bytes& bytes) {
    std::vector<uint16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

TEST(ImageReaderTga, BothRowOrdersComeOutAsThePngDoes) {
    const Bytes png = encodePng(kPicture.data(), 3, 2, 3);
    const Decoded fromPng = decodeFile(png);
    ASSERT_TRUE(fromPng.ok);
    Bytes withColourMap =
        tgaFile(2, 3, 2, 24, kTopFirst, concat({Bytes(6, 0xEE), storedRows(false)}), Bytes(5, 'i'));
    withColourMap[1] = 1; // a colour map of 2 entries of 24 bits, which true-colour pixels do not use
    // Header offset 5 holds the map's entry count as two little-endian bytes: 2 entries of 24 bits
    // are the 6 bytes placed before the pixels.
    test::putLE(withColourMap, 5, 2, 2);
    withColourMap[7] = 24;
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"bottom row first", tgaFile(2, 3, 2, 24, 0, storedRows(true))},
        {"top row first", tgaFile(2, 3, 2, 24, kTopFirst, storedRows(false))},
        {"an identification field", tgaFile(2, 3, 2, 24, 0, storedRows(true), Bytes(7, 'x'))},
        {"an identification field and a colour map", withColourMap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded tga = decodeFile(c.file);
        ASSERT_TRUE(tga.ok);
        EXPECT_EQ(tga.fileType, Image::Format::TGA);
        EXPECT_EQ(tga.format, PixelFormat::RGB888);
        EXPECT_FALSE(tga.premultiplied);
        EXPECT_EQ(tga.pixels, fromPng.pixels);
    }
}

TEST(ImageReaderTga, EachDepthHasItsLayout) {
    // Two 32-bit pixels stored blue, green, red, alpha; the second has alpha 0 yet keeps its
    // colour, so nothing is premultiplied.
    const Decoded rgba = decodeFile(tgaFile(2, 2, 1, 32, kTopFirst | 8, {1, 2, 3, 40, 5, 6, 7, 0}));
    ASSERT_TRUE(rgba.ok);
    EXPECT_EQ(rgba.format, PixelFormat::RGBA8888);
    EXPECT_EQ(rgba.pixels, (Bytes{3, 2, 1, 40, 7, 6, 5, 0})); // straight alpha

    // Grey, bottom row first: the stored rows {10, 20} then {30, 40} come out in the other order.
    const Decoded grey = decodeFile(tgaFile(3, 2, 2, 8, 0, {10, 20, 30, 40}));
    ASSERT_TRUE(grey.ok);
    EXPECT_EQ(grey.format, PixelFormat::I8);
    EXPECT_EQ(grey.pixels, (Bytes{30, 40, 10, 20}));

    // A1R5G5B5 little-endian to R5G5B5A1: red with its alpha bit clear, then green with it set.
    const Bytes arrgb = {0x00, 0x7C, 0xE0, 0x83};
    const Decoded withAlpha = decodeFile(tgaFile(2, 2, 1, 16, kTopFirst | 1, arrgb));
    ASSERT_TRUE(withAlpha.ok);
    EXPECT_EQ(withAlpha.format, PixelFormat::RGB5A1);
    // 0x7C00 has red at 31 and no alpha bit, giving 31 << 11 = 0xF800; 0x83E0 has green at 31 and
    // the alpha bit, giving 31 << 6 | 1 = 0x07C1.
    EXPECT_EQ(halfWords(withAlpha.pixels), (std::vector<uint16_t>{0xF800, 0x07C1}));
    // Without an attribute bit the top bit means nothing and every pixel is opaque.
    const Decoded opaque = decodeFile(tgaFile(10, 2, 1, 16, kTopFirst, {0x81, 0x00, 0x7C}));
    ASSERT_TRUE(opaque.ok);
    EXPECT_EQ(halfWords(opaque.pixels), (std::vector<uint16_t>{0xF801, 0xF801}));
}

TEST(ImageReaderTga, RunLengthPacketsFillThePictureAndNoMore) {
    const Bytes red = {0, 0, 255};
    const Bytes blue = {255, 0, 0};
    struct Case {
        const char* name;
        Bytes packets;
        bool ok;
    };
    // The picture is 4 × 2, 8 pixels. A header with the high bit set repeats one pixel (low 7 bits
    // + 1) times; otherwise that many raw pixels follow. The first case gives 3 + 1 + 4 = 8, the
    // raw blue pixel fourth. A last run longer than what remains stops at the picture's end; 3 + 1
    // + 2 = 6 falls short, as does a raw packet of 5 that holds 2.
    const Case cases[] = {
        {"a run, a raw pixel and a run", concat({{0x82}, red, {0x00}, blue, {0x83}, red}), true},
        {"a raw packet of four", concat({{0x03}, red, red, red, blue, {0x83}, red}), true},
        {"a last run of 128 pixels where 4 remain", concat({{0x82}, red, {0x00}, blue, {0xFF}, red}), true},
        {"packets that end early", concat({{0x82}, red, {0x00}, blue, {0x81}, red}), false},
        {"a raw packet cut short", concat({{0x82}, red, {0x04}, blue, red}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture capture;
        const Decoded decoded = decodeFile(tgaFile(10, 4, 2, 24, kTopFirst, c.packets));
        ASSERT_EQ(decoded.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(capture.count("cannot decode image data as TGA: the pixel data falls short"), 1);
            continue;
        }
        ASSERT_EQ(decoded.pixels.size(), 4u * 2 * 3);
        for (int i = 0; i < 8; ++i) {
            // Only the fourth pixel, from the raw packet, is blue; stored BGR {0, 0, 255} decodes
            // as red {255, 0, 0}.
            const Bytes expected = i == 3 ? Bytes{0, 0, 255} : Bytes{255, 0, 0};
            EXPECT_EQ(Bytes(decoded.pixels.begin() + i * 3, decoded.pixels.begin() + i * 3 + 3), expected)
                << i;
        }
    }
}

TEST(ImageReaderTga, WhatIsNotReadIsRefused) {
    // Header byte 0 is the identification field's length; 200 bytes run past the file's end.
    Bytes idPastTheEnd = tgaFile(2, 1, 1, 24, 0, {1, 2, 3});
    idPastTheEnd[0] = 200;
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    // Type 1 is colour-mapped, 11 run-length grey, 2 true colour and 3 grey; the 17-byte header is
    // one short of TGA's 18. In the last case the two packets of 128 pixels hold 256 of the
    // 268,435,456 declared.
    const Case cases[] = {
        {"colour-mapped", tgaFile(1, 2, 1, 8, 0, {0, 0}), "is a colour-mapped TGA, which is not supported"},
        {"run-length grey", tgaFile(11, 2, 1, 8, 0, {0x81, 7}), "is in no known image format"},
        {"8-bit true colour", tgaFile(2, 2, 1, 8, 0, {1, 2}), "is in no known image format"},
        {"32-bit grey", tgaFile(3, 1, 1, 32, 0, {1, 2, 3, 4}), "is in no known image format"},
        {"a header of 17 bytes", Bytes(17, 2), "is in no known image format"},
        {"no pixels a side", tgaFile(2, 0, 1, 24, 0, {}), "is in no known image format"},
        {"raw pixels cut short", tgaFile(2, 2, 1, 24, 0, {1, 2, 3, 4, 5}), "the pixel data falls short"},
        {"an identification field past the end", idPastTheEnd, "the pixel data falls short"},
        // Checked before the 1 GiB of pixels would be allocated.
        {"16384 x 16384 run-length pixels from two packets",
         tgaFile(10, 16384, 16384, 32, 0, {0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4}),
         "the pixel data falls short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture capture;
        EXPECT_FALSE(decodeFile(c.file).ok);
        // The message shows the first logged line when the count differs; the emptiness check
        // keeps lines()[0] from being read when nothing was logged.
        EXPECT_EQ(capture.count(c.message), 1) << (capture.lines().empty() ? "" : capture.lines()[0]);
    }
}

TEST(ImageReaderTga, TheRecordHelpers) {
    // A null buffer of no bytes gives no record.
    EXPECT_EQ(tgaLoadBuffer(nullptr, 0), nullptr);
    // Grey, 1 pixel wide and 3 high, stored bottom row first.
    const Bytes file = tgaFile(3, 1, 3, 8, 0, {1, 2, 3});
    const std::unique_ptr<sImageTGA> tga = tgaLoadBuffer(file.data(), file.size());
    ASSERT_NE(tga, nullptr);
    EXPECT_EQ(tga->status, TgaStatus::Decoded);
    EXPECT_FALSE(tga->flipped);
    // The loaded record already holds the rows top first, {3, 2, 1}, and is not marked flipped.
    EXPECT_EQ(Bytes(tga->pixels.data, tga->pixels.data + 3), (Bytes{3, 2, 1}));
    // Reverses the rows in place, giving back the stored order.
    tgaFlipImage(tga.get());
    EXPECT_EQ(Bytes(tga->pixels.data, tga->pixels.data + 3), (Bytes{1, 2, 3}));

    Image image;
    test::LogCapture capture;
    // Takes the record's pixel buffer: its data pointer is null afterwards, so the same record
    // cannot be used twice.
    EXPECT_TRUE(image.initWithTGAData(tga.get()));
    EXPECT_EQ(tga->pixels.data, nullptr);
    EXPECT_EQ(image.getFileType(), Image::Format::TGA);
    EXPECT_FALSE(image.initWithTGAData(tga.get()));
    EXPECT_FALSE(image.initWithTGAData(nullptr));
    // One line for the emptied record and one for null.
    EXPECT_EQ(capture.count("holds no decoded TGA"), 2);
}

} // namespace
} // namespace kovra
