// The generated bitmap fonts read back through the engine: every font of every folder loads into a
// label with all of printable ASCII, line heights follow the folder's scale, the overlay lies exactly
// on the main font's outline, the price font carries its own outline, and the output is the same on
// every run.
#include "tools/assetgen/FontAssets.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/AssetWriter.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/TempAssetRoot.h"
#include "tests/tools/assetgen/GeneratedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using assetgen::AssetWriter;
using assetgen::expectBlockedRootFails;
using assetgen::expectSameFiles;
using assetgen::kFontNames;
using assetgen::kResolutions;
using assetgen::writeFontAssets;

constexpr std::string_view kMainFont = kFontNames[0];
constexpr std::string_view kOverlayFont = kFontNames[1];
constexpr std::string_view kPriceFont = kFontNames[2];

// Sizes in each folder's pixels: the master sizes scaled by the folder.
struct FolderCase {
    std::string_view folder;
    int labelLineHeight;
    int priceLineHeight;
    float labelOutline; // how far the main font reaches beyond the overlay's face
};

constexpr FolderCase kFolderCases[] = {
    {"ipadhd", 112, 40, 9.0f},
    {"sixplus", 84, 30, 6.75f},
    {"hd", 56, 20, 4.5f},
    {"sd", 28, 10, 2.25f},
};

std::string printableAscii() {
    std::string text;
    for (char code = ' '; code <= '~'; ++code) {
        text.push_back(code);
    }
    return text;
}

std::string fontFile(std::string_view folder, std::string_view font, std::string_view extension) {
    return std::string(folder) + "/" + std::string(font) + std::string(extension);
}

// Every generated description and its page, with the line height its folder calls for.
struct FontCase {
    std::string path;
    std::string page;
    int lineHeight;
};

std::vector<FontCase> allFonts() {
    std::vector<FontCase> cases;
    for (const FolderCase& folder : kFolderCases) {
        for (std::string_view font : kFontNames) {
            const int lineHeight = font == kPriceFont ? folder.priceLineHeight : folder.labelLineHeight;
            cases.push_back(
                {fontFile(folder.folder, font, ".fnt"), fontFile(folder.folder, font, ".png"), lineHeight});
        }
    }
    return cases;
}

bool isPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

// The page's pixels are premultiplied.
const unsigned char* pixelAt(const Image& page, int x, int y) {
    return page.getData() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(page.getWidth()) +
                             static_cast<std::size_t>(x)) *
                                4;
}

int alphaAt(const Image& page, const Rect& rect, int dx, int dy) {
    return pixelAt(page, static_cast<int>(rect.origin.x) + dx, static_cast<int>(rect.origin.y) + dy)[3];
}

// Each side of a half-covered extent can be off by up to a pixel on thin, slanted strokes.
constexpr float kExtentSlack = 1.5f;

// The offsets in a glyph's rectangle of its pixels at least half covered; maxX < 0 when there are none.
struct Extent {
    int minX = std::numeric_limits<int>::max();
    int minY = std::numeric_limits<int>::max();
    int maxX = -1;
    int maxY = -1;
};

Extent halfCovered(const Image& page, const Rect& rect) {
    Extent extent;
    for (int dy = 0; dy < static_cast<int>(rect.size.height); ++dy) {
        for (int dx = 0; dx < static_cast<int>(rect.size.width); ++dx) {
            if (alphaAt(page, rect, dx, dy) >= 128) {
                extent = {std::min(extent.minX, dx), std::min(extent.minY, dy), std::max(extent.maxX, dx),
                          std::max(extent.maxY, dy)};
            }
        }
    }
    return extent;
}

// How many pixels of a glyph's rectangle pass the test, given their offsets in the rectangle.
template <class Test> int countPixels(const Rect& rect, Test test) {
    int count = 0;
    for (int dy = 0; dy < static_cast<int>(rect.size.height); ++dy) {
        for (int dx = 0; dx < static_cast<int>(rect.size.width); ++dx) {
            count += test(dx, dy) ? 1 : 0;
        }
    }
    return count;
}

// The fonts are generated once into an asset root of the suite's own; each test gets a director for
// the texture cache and forgets the parsed descriptions afterwards.
class FontAssetsTest : public test::SceneFixture {
protected:
    static void SetUpTestSuite() {
        s_assets = new test::TempAssetRoot("kovra-font-assets");
        AssetWriter writer(s_assets->path());
        s_generated = writeFontAssets(writer);
        s_written = new std::vector<std::string>(writer.written());
    }

    static void TearDownTestSuite() {
        delete s_written;
        delete s_assets;
    }

    void SetUp() override {
        ASSERT_TRUE(s_generated);
        test::SceneFixture::SetUp();
        FileUtils::getInstance()->setSearchPaths({});
    }

    void TearDown() override {
        test::SceneFixture::TearDown();
        FontFNT::purgeCachedData();
    }

    static const std::string& root() { return s_assets->path(); }

    // A description as the engine parsed it, and its page.
    struct LoadedFont {
        BMFontConfiguration* configuration = nullptr;
        Image page;

        const Rect& rectOf(uint32_t id) const { return configuration->getFontDefDictionary().at(id).rect; }
    };

    static bool load(const std::string& path, LoadedFont& font) {
        font.configuration = FNTConfigLoadFile(path);
        return font.configuration != nullptr &&
               font.page.initWithImageFile(font.configuration->getAtlasName());
    }

    // The two fonts of a label pair in one folder.
    struct Pair {
        LoadedFont main;
        LoadedFont overlay;
    };

    static bool loadPair(std::string_view folder, Pair& pair) {
        return load(fontFile(folder, kMainFont, ".fnt"), pair.main) &&
               load(fontFile(folder, kOverlayFont, ".fnt"), pair.overlay);
    }

    // A label of the main font and the overlay over it, tinted, centred in the window and drawn;
    // null when either cannot be made.
    std::optional<std::pair<Label*, Label*>> showPair(const std::string& text, const Color3B& outline,
                                                      const Color3B& face) {
        Label* main = Label::createWithBMFont(std::string(kMainFont) + ".fnt", text);
        Label* overlay = Label::createWithBMFont(std::string(kOverlayFont) + ".fnt", text);
        if (main == nullptr || overlay == nullptr) {
            return std::nullopt;
        }
        Scene* scene = Scene::create();
        for (Label* label : {main, overlay}) {
            label->setPosition(test::kHeadlessGLWidth / 2.0f, test::kHeadlessGLHeight / 2.0f);
            scene->addChild(label);
        }
        main->setColor(outline);
        overlay->setColor(face);
        runAndDraw(scene);
        return std::make_pair(main, overlay);
    }

    static test::TempAssetRoot* s_assets;
    static std::vector<std::string>* s_written;
    static bool s_generated;
};

test::TempAssetRoot* FontAssetsTest::s_assets = nullptr;
std::vector<std::string>* FontAssetsTest::s_written = nullptr;
bool FontAssetsTest::s_generated = false;

TEST_F(FontAssetsTest, WritesEveryFontAndItsPageInEveryFolder) {
    std::vector<std::string> expected;
    for (const assetgen::Resolution& resolution : kResolutions) {
        for (std::string_view font : kFontNames) {
            expected.push_back(fontFile(resolution.folder, font, ".fnt"));
            expected.push_back(fontFile(resolution.folder, font, ".png"));
        }
    }
    EXPECT_EQ(*s_written, expected);
}

// Every character a text can hold is drawn: nothing is dropped from the laid-out text, and each has
// an advance, so that a missing space cannot run words together.
TEST_F(FontAssetsTest, EveryFontLoadsIntoALabelWithAllOfPrintableAscii) {
    const std::string text = printableAscii();
    for (const FontCase& font : allFonts()) {
        SCOPED_TRACE(font.path);
        BMFontConfiguration* configuration = FNTConfigLoadFile(font.path);
        ASSERT_NE(configuration, nullptr);
        EXPECT_EQ(configuration->getCommonHeight(), font.lineHeight);
        EXPECT_EQ(configuration->getAtlasName(), font.page);
        EXPECT_EQ(configuration->getCharacterSet()->size(), text.size());
        EXPECT_TRUE(configuration->getKerningDictionary().empty());
        for (const char code : text) {
            const auto definition = configuration->getFontDefDictionary().find(static_cast<uint32_t>(code));
            ASSERT_NE(definition, configuration->getFontDefDictionary().end()) << code;
            EXPECT_GT(definition->second.xAdvance, 0) << code;
        }
        EXPECT_GE(configuration->getFontDefDictionary().at(' ').xAdvance, font.lineHeight / 5);

        Label* label = Label::createWithBMFont(font.path, text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getLaidOutString().size(), text.size());
        EXPECT_GT(label->getContentSize().width, 0.0f);
    }
}

// Pages are power-of-two sized, and every glyph's rectangle lies on its page.
TEST_F(FontAssetsTest, GlyphsLieOnPagesOfPowerOfTwoSides) {
    for (const FontCase& font : allFonts()) {
        SCOPED_TRACE(font.path);
        LoadedFont loaded;
        ASSERT_TRUE(load(font.path, loaded));
        const Image& page = loaded.page;
        EXPECT_TRUE(isPowerOfTwo(page.getWidth()));
        EXPECT_TRUE(isPowerOfTwo(page.getHeight()));
        for (const auto& [id, definition] : loaded.configuration->getFontDefDictionary()) {
            const Rect& rect = definition.rect;
            EXPECT_GE(rect.getMinX(), 0.0f) << id;
            EXPECT_GE(rect.getMinY(), 0.0f) << id;
            EXPECT_LE(rect.getMaxX(), static_cast<float>(page.getWidth())) << id;
            EXPECT_LE(rect.getMaxY(), static_cast<float>(page.getHeight())) << id;
        }
    }
}

// The coin sprite is laid over "C": it must be a real, drawn glyph in every font.
TEST_F(FontAssetsTest, TheLetterCIsDrawnInEveryFont) {
    for (const FontCase& font : allFonts()) {
        SCOPED_TRACE(font.path);
        LoadedFont loaded;
        ASSERT_TRUE(load(font.path, loaded));
        const Rect& rect = loaded.rectOf('C');
        EXPECT_GE(rect.size.height, static_cast<float>(font.lineHeight) / 2.0f);
        const int opaque =
            countPixels(rect, [&](int dx, int dy) { return alphaAt(loaded.page, rect, dx, dy) > 128; });
        EXPECT_GT(opaque, static_cast<int>(rect.size.width * rect.size.height) / 5);
    }
}

// The two labels of a pair are laid out alike and must coincide letter for letter.
TEST_F(FontAssetsTest, TheOverlayHasTheMainFontsMetrics) {
    for (const FolderCase& folder : kFolderCases) {
        SCOPED_TRACE(folder.folder);
        Pair pair;
        ASSERT_TRUE(loadPair(folder.folder, pair));
        const BMFontConfiguration& main = *pair.main.configuration;
        const BMFontConfiguration& overlay = *pair.overlay.configuration;
        EXPECT_EQ(overlay.getCommonHeight(), main.getCommonHeight());
        EXPECT_EQ(*overlay.getCharacterSet(), *main.getCharacterSet());
        for (const auto& [id, definition] : main.getFontDefDictionary()) {
            const _BMFontDef& other = overlay.getFontDefDictionary().at(id);
            EXPECT_EQ(other.rect.size, definition.rect.size) << id;
            EXPECT_EQ(other.xOffset, definition.xOffset) << id;
            EXPECT_EQ(other.yOffset, definition.yOffset) << id;
            EXPECT_EQ(other.xAdvance, definition.xAdvance) << id;
        }
    }
}

// The face lies in the middle of the outline it is drawn over: nowhere is the outline less covered
// than the face, and it shows beyond the face by its width on every side.
TEST_F(FontAssetsTest, TheOverlayFaceSitsInTheMiddleOfTheMainOutline) {
    for (const FolderCase& folder : kFolderCases) {
        SCOPED_TRACE(folder.folder);
        Pair pair;
        ASSERT_TRUE(loadPair(folder.folder, pair));
        for (const auto& [id, definition] : pair.main.configuration->getFontDefDictionary()) {
            const Rect& outlineRect = definition.rect;
            const Rect& faceRect = pair.overlay.rectOf(id);
            const int faceOutside = countPixels(outlineRect, [&](int dx, int dy) {
                return alphaAt(pair.overlay.page, faceRect, dx, dy) >
                       alphaAt(pair.main.page, outlineRect, dx, dy) + 1;
            });
            EXPECT_EQ(faceOutside, 0) << id;

            const Extent face = halfCovered(pair.overlay.page, faceRect);
            const Extent outline = halfCovered(pair.main.page, outlineRect);
            if (face.maxX < 0) {
                continue;
            }
            EXPECT_NEAR(face.minX - outline.minX, folder.labelOutline, kExtentSlack) << id;
            EXPECT_NEAR(face.minY - outline.minY, folder.labelOutline, kExtentSlack) << id;
            EXPECT_NEAR(outline.maxX - face.maxX, folder.labelOutline, kExtentSlack) << id;
            EXPECT_NEAR(outline.maxY - face.maxY, folder.labelOutline, kExtentSlack) << id;
        }
    }
}

// The price font is not tinted: across the middle of "C" its pixels go dark, white, then dark again
// where the stroke is crossed.
TEST_F(FontAssetsTest, ThePriceFontHasADarkOutlineAroundAWhiteFace) {
    LoadedFont price;
    ASSERT_TRUE(load(fontFile("ipadhd", kPriceFont, ".fnt"), price));
    const Rect& rect = price.rectOf('C');
    std::string strip; // 'd' dark, 'w' white, '-' between, per opaque pixel from the left edge
    for (int dx = 0; dx < static_cast<int>(rect.size.width); ++dx) {
        const unsigned char* pixel =
            pixelAt(price.page, static_cast<int>(rect.origin.x) + dx, static_cast<int>(rect.getMidY()));
        if (pixel[3] == 255) {
            strip.push_back(pixel[0] < 64 ? 'd' : (pixel[0] > 230 ? 'w' : '-'));
        }
    }
    SCOPED_TRACE(strip);
    const std::size_t white = strip.find('w');
    ASSERT_NE(white, std::string::npos);
    EXPECT_EQ(strip.front(), 'd');
    EXPECT_NE(strip.find('d', white), std::string::npos);
}

// Drawn the way the game draws a pair, the yellow face shows inside a dark outline along a row
// through the letters, and the laid-out letters of the two labels coincide.
TEST_F(FontAssetsTest, ThePairDrawsAFaceInsideItsOutline) {
    FileUtils::getInstance()->setSearchPaths({"hd"});
    const Color3B outline(20, 20, 160);
    const Color3B face(255, 227, 64);
    const auto labels = showPair("C 100", outline, face);
    ASSERT_TRUE(labels.has_value());
    const auto [main, overlay] = *labels;
    EXPECT_EQ(overlay->getContentSize(), main->getContentSize());
    for (int i = 0; i < main->getStringLength(); ++i) {
        EXPECT_EQ(overlay->getLetterInfo(i)->position, main->getLetterInfo(i)->position) << i;
    }

    // 'o' outline, 'f' face, '.' background; blends between them are left out.
    std::string row;
    for (int x = 0; x < test::kHeadlessGLWidth; ++x) {
        const Color4B pixel = test::readPixel(x, test::kHeadlessGLHeight / 2);
        if (pixel.r > 200 && pixel.g > 180 && pixel.b < 100) {
            row.push_back('f');
        } else if (pixel.b > 100 && pixel.r < 60) {
            row.push_back('o');
        } else if (pixel.r + pixel.g + pixel.b < 30) {
            row.push_back('.');
        }
    }
    SCOPED_TRACE(row);
    const std::size_t first = row.find_first_not_of('.');
    const std::size_t last = row.find_last_not_of('.');
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(row[first], 'o');
    EXPECT_EQ(row[last], 'o');
    EXPECT_NE(row.find("oof"), std::string::npos);
    EXPECT_EQ(row.find(".f"), std::string::npos);
    EXPECT_EQ(row.find("f."), std::string::npos);
}

TEST_F(FontAssetsTest, GeneratingTwiceGivesTheSameBytes) {
    AssetWriter again(root() + "again/");
    ASSERT_TRUE(writeFontAssets(again));
    ASSERT_EQ(again.written(), *s_written);
    expectSameFiles(*s_written, root(), root() + "again/");
}

TEST_F(FontAssetsTest, AnUnwritableRootFailsWithALogLine) {
    expectBlockedRootFails(root(), writeFontAssets);
}

} // namespace
} // namespace kovra
