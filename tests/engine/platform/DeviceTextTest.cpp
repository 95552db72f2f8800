// System-font text: faces by name with the fallback, the size a text needs (lines, wrapping), and
// the bitmap: its size with dimensions and stroke, alignment in the box, premultiplied pixels, the
// fallback face's output for unknown names, and the refusals.
#include "engine/platform/DeviceText.h"
#include "engine/platform/Device.h"
#include "engine/platform/SystemFont.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace kovra {
namespace {

// The tests open this face at kSize for measuring, and definition() draws with it, so measured and
// drawn sizes describe the same face and size.
constexpr const char* kFace = "DejaVu Sans";
constexpr int kSize = 20;

// Columns and rows [left, right) × [top, bottom) that hold any ink.
struct InkBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Holds what getTextureDataForText returns along with its three out values. Width and height start
// at -1, so a refused draw that leaves the out values alone shows up as -1. premultiplied starts
// false, so a true value can only have been set by the call.
struct Drawn {
    Data data;
    int width = -1;
    int height = -1;
    bool premultiplied = false;

    // Pixels are 4 bytes each, in rows of exactly `width` pixels with no padding. For example, x =
    // 2, y = 1 and width = 10 give byte (10 + 2) × 4 = 48. The index is computed in size_t so that
    // large bitmaps do not overflow int. x and y must lie inside the bitmap.
    const unsigned char* pixel(int x, int y) const {
        return data.getBytes() + (static_cast<std::size_t>(y) * width + x) * 4;
    }

    InkBox ink() const {
        // Starts inverted, with left = width and right = 0, so the first inked pixel sets all four
        // edges. If nothing has alpha, left stays at or past right, which is an empty box. A lone
        // inked pixel at (3, 5) gives {3, 5, 4, 6}.
        InkBox box{width, height, 0, 0};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (pixel(x, y)[3] != 0) {
                    box = InkBox{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                                 std::max(box.bottom, y + 1)};
                }
            }
        }
        return box;
    }
};

// Only the name, size and box are set; every other field keeps its default. Size::ZERO means no
// box, so the bitmap takes the text's own size.
FontDefinition definition(const Size& dimensions = Size::ZERO, const char* face = kFace) {
    FontDefinition text;
    text._fontName = face;
    text._fontSize = kSize;
    text._dimensions = dimensions;
    return text;
}

Drawn draw(const char* text, const FontDefinition& font,
           Device::TextAlign align = Device::TextAlign::TOP_LEFT) {
    Drawn drawn;
    // Drawn's fields are passed as the out values, so whatever the call leaves unwritten keeps
    // Drawn's starting values.
    drawn.data =
        Device::getTextureDataForText(text, font, align, drawn.width, drawn.height, drawn.premultiplied);
    return drawn;
}

class DeviceTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = SystemFont::create(kFace, kSize);
        // An ASSERT failing in SetUp ends the test, so no later font-> call runs on null.
        ASSERT_NE(font, nullptr);
    }

    // What one line of the text measures, from the face's own advances and kerning.
    float lineWidth(const std::u32string& text) const {
        // Advances and kerning are summed in 64ths of a pixel and rounded up only once at the end.
        // For example, 640 + 704 − 64 = 1280 gives 20. The tests expect _calculateStringSize to
        // produce exactly this width for a line.
        long width = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            width += font->getAdvance(text[i]) + (i > 0 ? font->getKerning(text[i - 1], text[i]) : 0);
        }
        return std::ceil(static_cast<float>(width) / 64.0f);
    }

    Size measure(const std::string& text, const Size& constraint = Size::ZERO) const {
        // A Size::ZERO constraint means no width limit, so nothing wraps.
        return _calculateStringSize(text, *font, constraint);
    }

    std::unique_ptr<SystemFont> font;
};

// ---- faces ----

TEST_F(DeviceTextTest, FacesAreFoundByFamilyAndUnknownNamesFallBackWithOneLogLine) {
    const std::string fallback = SystemFont::findFontFile(SystemFont::FALLBACK_FAMILY);
    EXPECT_NE(fallback.find("DejaVuSans.ttf"), std::string::npos) << fallback;
    EXPECT_NE(SystemFont::findFontFile("DejaVu Serif").find("DejaVuSerif.ttf"), std::string::npos);
    EXPECT_NE(SystemFont::findFontFile("DejaVu Serif:bold").find("DejaVuSerif-Bold.ttf"), std::string::npos);
    // The last path component without its extension names the family.
    EXPECT_NE(SystemFont::findFontFile("fonts/DejaVu Sans Mono.ttf").find("DejaVuSansMono.ttf"),
              std::string::npos);

    // Capture starts after the lookups that succeed. The two log lines expected below are
    // therefore the only ones, one per missing name, even though "Face Nobody Has" is asked for
    // twice.
    test::LogCapture capture;
    EXPECT_EQ(SystemFont::findFontFile("Face Nobody Has"), fallback);
    EXPECT_EQ(SystemFont::findFontFile("Face Nobody Has"), fallback);
    // In the path form, only the family taken from the last component appears in the log line.
    EXPECT_EQ(SystemFont::findFontFile("fonts/Another Missing Face.ttf"), fallback);
    EXPECT_EQ(capture.count("Face Nobody Has"), 1);
    EXPECT_EQ(capture.count("Another Missing Face"), 1);
    EXPECT_EQ(capture.lines().size(), 2u);
}

// A face file of the game's own that vanished while it ran is named as a broken install, though it is
// asked for before it is opened; the text falls back as for any face not found.
TEST_F(DeviceTextTest, AListedFaceFileThatVanishedIsNamedAsABrokenInstall) {
    const test::TempAssetRoot assets("kovra-listed-face");
    // The face is written, listed as part of the install and then deleted, so the lookup finds it
    // listed but absent from disk.
    assets.write("fonts/Vanished Face.ttf", "a face");
    assets.listInInstall({"fonts/Vanished Face.ttf"});
    std::filesystem::remove(assets.fullPath("fonts/Vanished Face.ttf"));
    test::LogCapture capture;
    EXPECT_EQ(SystemFont::findFontFile("fonts/Vanished Face.ttf"),
              SystemFont::findFontFile(SystemFont::FALLBACK_FAMILY));
    EXPECT_EQ(capture.count("The game's own file " + assets.fullPath("fonts/Vanished Face.ttf") +
                            " is missing; the install is broken"),
              1);
}

TEST_F(DeviceTextTest, SizesThatAreNotPositiveOpenNoFace) {
    test::LogCapture capture;
    EXPECT_EQ(SystemFont::create(kFace, 0), nullptr);
    EXPECT_EQ(SystemFont::create(kFace, -4), nullptr);
    // Each refused size logs one line containing "font size".
    EXPECT_EQ(capture.count("font size"), 2);
}

// ---- measuring ----

TEST_F(DeviceTextTest, TextSizeCountsLinesAndTheWidestLine) {
    const float line = static_cast<float>(font->getLineHeight());
    // Empty text has no line at all, so even the height is zero.
    EXPECT_EQ(measure(""), Size::ZERO);
    EXPECT_EQ(measure("Hello"), Size(lineWidth(U"Hello"), line));
    EXPECT_EQ(measure("AVA"), Size(lineWidth(U"AVA"), line));
    // This confirms that the face kerns A against V, so the "AVA" check above really depends on
    // measuring with kerning.
    EXPECT_LT(lineWidth(U"AV"), lineWidth(U"A") + lineWidth(U"V")) << "the pair kerns";
    // The width is that of the widest line, "World", and each line adds one line height.
    EXPECT_EQ(measure("Hi\nWorld"), Size(lineWidth(U"World"), 2 * line));
    EXPECT_EQ(measure("Hello\n"), Size(lineWidth(U"Hello"), line)) << "a final line break adds no line";
    // The empty middle line still counts, which makes three lines.
    EXPECT_EQ(measure("a\n\nb"), Size(std::max(lineWidth(U"a"), lineWidth(U"b")), 3 * line));
    // Text that is not valid UTF-8 measures as nothing at all rather than as part of itself.
    EXPECT_EQ(measure("\xff\xfe"), Size::ZERO) << "not UTF-8";
}

TEST_F(DeviceTextTest, LinesWrapBetweenWordsAndInsideAWordOnlyWhenItAloneIsTooWide) {
    const float line = static_cast<float>(font->getLineHeight());
    // This width fits exactly two words and a space. "aaa aaa aaa" therefore becomes "aaa aaa" and
    // "aaa", while one pixel less puts each word on its own line. A zero width sets no limit.
    const float twoWords = lineWidth(U"aaa aaa");
    EXPECT_EQ(measure("aaa aaa aaa", Size(twoWords, 100)), Size(twoWords, 2 * line));
    EXPECT_EQ(measure("aaa aaa aaa", Size(twoWords, -1)), Size(twoWords, 2 * line))
        << "the height never limits";
    EXPECT_EQ(measure("aaa aaa aaa", Size(twoWords - 1, 100)), Size(lineWidth(U"aaa"), 3 * line));
    EXPECT_EQ(measure("aaa aaa aaa", Size(0, 100)), Size(lineWidth(U"aaa aaa aaa"), line));
    // The first line is only as wide as "aaa", so the run of spaces at the wrap counts on neither
    // line.
    EXPECT_EQ(measure("aaa   aaa", Size(lineWidth(U"aaa a"), 100)), Size(lineWidth(U"aaa"), 2 * line))
        << "the spaces where a line wraps take no room";

    // The single word is wider than the limit, so it is broken inside. The test expects each piece
    // to fit and three lines in total.
    const Size broken = measure("abcdefgh", Size(lineWidth(U"abc"), 100));
    EXPECT_LE(broken.width, lineWidth(U"abc"));
    EXPECT_EQ(broken.height, 3 * line);
    // Even a limit narrower than one letter puts one letter on each line.
    EXPECT_EQ(measure("WWW", Size(1, 100)), Size(lineWidth(U"W"), 3 * line));
}

// ---- the bitmap ----

TEST_F(DeviceTextTest, WithoutDimensionsTheBitmapIsTheTextsSize) {
    const Drawn drawn = draw("Hello", definition());
    ASSERT_FALSE(drawn.data.isNull());
    const Size expected = measure("Hello");
    EXPECT_EQ(drawn.width, static_cast<int>(expected.width));
    EXPECT_EQ(drawn.height, static_cast<int>(expected.height));
    // RGBA with no row padding: width × height × 4 bytes.
    EXPECT_EQ(drawn.data.getSize(), static_cast<ssize_t>(drawn.width) * drawn.height * 4);
    EXPECT_TRUE(drawn.premultiplied);
    const InkBox ink = drawn.ink();
    // Up to three pixels of glyph bearing are allowed at each end.
    EXPECT_LE(ink.left, 3);
    EXPECT_GE(ink.right, drawn.width - 3);
    EXPECT_LT(ink.top, ink.bottom);
}

TEST_F(DeviceTextTest, DimensionsAlignTheTextInsideTheirBox) {
    const int line = font->getLineHeight();
    // In each case the one line of "Hi" sits in a 200 × 100 box. Its top is 0, (100 − line) / 2 or
    // 100 − line, by integer division. The ink may start from 1 pixel before to 4 pixels after the
    // text's left edge, for bearings. For example, a width of 18 centred gives (200 − 18) / 2 = 91
    // and an allowed range of 90 to 95.
    const int width = static_cast<int>(measure("Hi").width);
    struct Case {
        Device::TextAlign align;
        int lineTop;    // of the line box in the bitmap
        int inkLeftMin; // where the glyphs may start, give or take their bearings
        int inkLeftMax;
    };
    const Case cases[] = {
        {Device::TextAlign::TOP_LEFT, 0, 0, 4},
        {Device::TextAlign::CENTER, (100 - line) / 2, (200 - width) / 2 - 1, (200 - width) / 2 + 4},
        {Device::TextAlign::BOTTOM_RIGHT, 100 - line, 200 - width - 1, 200 - width + 4},
        {Device::TextAlign::LEFT, (100 - line) / 2, 0, 4},
    };
    for (const Case& c : cases) {
        // The alignment is traced as its integer value.
        SCOPED_TRACE(static_cast<int>(c.align));
        const Drawn drawn = draw("Hi", definition(Size(200, 100)), c.align);
        ASSERT_EQ(drawn.width, 200);
        ASSERT_EQ(drawn.height, 100);
        const InkBox ink = drawn.ink();
        // The ink must stay inside the line box and begin within half an ascender of its top, so
        // text placed low in its line fails.
        EXPECT_GE(ink.top, c.lineTop);
        EXPECT_LE(ink.bottom, c.lineTop + line);
        EXPECT_LE(ink.top, c.lineTop + font->getAscender() / 2) << "capitals reach near the line's top";
        EXPECT_GE(ink.left, c.inkLeftMin);
        EXPECT_LE(ink.left, c.inkLeftMax);
    }
}

// A stroke of 2.5 rounds up to 3 on each side, adding 6 to each dimension.
TEST_F(DeviceTextTest, AStrokeGrowsEachSideByItsSizeRoundedUpAndLiesUnderTheFill) {
    FontDefinition stroked = definition();
    // A white fill over a red stroke lets opaque pixels be told apart: red with no green is stroke
    // alone, and full green can only come from the fill.
    stroked._fontFillColor = Color3B(255, 255, 255);
    stroked._strokeEnabled = true;
    stroked._strokeColor = Color3B(255, 0, 0);
    stroked._strokeSize = 2.5f;
    const Drawn plain = draw("Hello", definition());
    const Drawn drawn = draw("Hello", stroked);
    ASSERT_FALSE(drawn.data.isNull());
    EXPECT_EQ(drawn.width, plain.width + 6);
    EXPECT_EQ(drawn.height, plain.height + 6);

    int strokeOnly = 0;
    int fillOver = 0;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const unsigned char* pixel = drawn.pixel(x, y);
            // Only opaque pixels are counted, where premultiplied bytes equal the colour itself.
            strokeOnly += pixel[3] == 255 && pixel[0] == 255 && pixel[1] == 0 ? 1 : 0;
            fillOver += pixel[3] == 255 && pixel[1] == 255 ? 1 : 0;
        }
    }
    EXPECT_GT(strokeOnly, 20) << "red around the glyphs";
    EXPECT_GT(fillOver, 20) << "white glyphs over the stroke";
    // The glyphs keep their place inside the padding: an opaque pixel of the plain text is white
    // three pixels further right and down.
    const InkBox ink = plain.ink();
    bool checked = false;
    // This finds the first fully opaque pixel of the plain text. In the stroked bitmap, that pixel
    // moved 3 right and 3 down must be fill, showing that the fill sits at the padding offset on
    // top of the stroke.
    for (int x = ink.left; x < ink.right && !checked; ++x) {
        for (int y = ink.top; y < ink.bottom && !checked; ++y) {
            if (plain.pixel(x, y)[3] == 255) {
                EXPECT_EQ(drawn.pixel(x + 3, y + 3)[1], 255);
                checked = true;
            }
        }
    }
    EXPECT_TRUE(checked);
}

TEST_F(DeviceTextTest, EveryPixelIsPremultiplied) {
    // Fill, stroke, wrapping and centring together cover every kind of pixel the drawer writes.
    FontDefinition font = definition(Size(120, 80));
    font._fontFillColor = Color3B(200, 100, 50);
    font._strokeEnabled = true;
    font._strokeColor = Color3B(10, 250, 90);
    font._strokeSize = 1.5f;
    const Drawn drawn = draw("Wrapped text here", font, Device::TextAlign::CENTER);
    ASSERT_FALSE(drawn.data.isNull());
    int partial = 0;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const unsigned char* pixel = drawn.pixel(x, y);
            // ASSERT stops at the first bad pixel instead of reporting thousands.
            ASSERT_LE(pixel[0], pixel[3]);
            ASSERT_LE(pixel[1], pixel[3]);
            ASSERT_LE(pixel[2], pixel[3]);
            // Partly transparent pixels are where premultiplying shows. With only alpha 0 and 255,
            // the check above would hardly test anything.
            partial += pixel[3] > 0 && pixel[3] < 255 ? 1 : 0;
        }
    }
    EXPECT_GT(partial, 0) << "anti-aliased edges";
}

TEST_F(DeviceTextTest, AnUnknownFontDrawsExactlyWhatTheFallbackDraws) {
    // Capture covers both draws, so the name must be logged once, not once per lookup.
    test::LogCapture capture;
    const Drawn unknown = draw("Fallback", definition(Size::ZERO, "Typeface That Is Not Installed"));
    const Drawn fallback = draw("Fallback", definition(Size::ZERO, SystemFont::FALLBACK_FAMILY));
    ASSERT_FALSE(unknown.data.isNull());
    EXPECT_EQ(unknown.width, fallback.width);
    EXPECT_EQ(unknown.height, fallback.height);
    // The bitmaps are compared byte for byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(unknown.data.getBytes()), unknown.data.getSize()),
              std::string(reinterpret_cast<const char*>(fallback.data.getBytes()), fallback.data.getSize()));
    EXPECT_EQ(capture.count("Typeface That Is Not Installed"), 1);
}

TEST_F(DeviceTextTest, WhatCannotBeDrawnGivesEmptyDataAndLeavesTheOutValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FontDefinition noSize = definition();
    noSize._fontSize = 0;
    FontDefinition hugeStroke = definition();
    hugeStroke._strokeEnabled = true;
    hugeStroke._strokeSize = 1e9f;
    struct Case {
        const char* name;
        const char* text;
        FontDefinition font;
    };
    // "W" is wide, and 2000 of them on one line go past the largest bitmap the drawer accepts.
    const std::string wide(2000, 'W');
    const Case cases[] = {
        {"null text", nullptr, definition()},
        {"invalid UTF-8", "ab\xc3", definition()},
        {"no size", "ab", noSize},
        {"huge box", "ab", definition(Size(1e9f, 1e9f))},
        {"box past 16 bits", "ab", definition(Size(40000, 10))},
        {"text wider than a texture", wide.c_str(), definition()},
        {"huge stroke", "ab", hugeStroke},
        {"no text, no box", "", definition()},
    };
    // Each refusal must return null data and leave the out values at Drawn's starting -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn drawn = draw(c.text, c.font);
        EXPECT_TRUE(drawn.data.isNull());
        EXPECT_EQ(drawn.width, -1);
        EXPECT_EQ(drawn.height, -1);
    }
    // A box that is not a number is no box.
    const Drawn drawn = draw("ab", definition(Size(nan, -5)));
    EXPECT_EQ(drawn.width, static_cast<int>(measure("ab").width));
}

} // namespace
} // namespace kovra
