// Outline fonts and their atlases: faces and the shared byte cache, glyph bitmaps (spaces, missing
// glyphs, outlines, glyphs larger than a page), kerning, the page packing (rows, pages, distance
// fields, no overlaps), fixed glyph collections and the atlas cache's names.
#include "engine/scene/FontFreeType.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontAtlasCache.h"
#include "engine/scene/Label.h"
#include "tests/engine/scene/FontFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

// Exercises FontFreeType faces and the FontAtlas pages built from them, using the DejaVu face that
// FontFixture supplies. Faces come straight from FontFreeType::create and are dropped when the
// current autorelease pool is cleared. Atlases come from FontAtlasCache through HeldAtlas, which
// hands each one back when its scope ends. The packing checks read every letter definition back
// from the atlas and compare the rectangles on each page pair by pair. Several tests read the
// shared byte count or the log between steps, so the order of their calls matters.
constexpr float kPageSide = FontAtlas::PAGE_SIDE;

// Printable ASCII, Latin-1, some Greek, and letters with stacked accents that are taller than
// the face's line height: enough glyphs to fill pages at large sizes.
std::u16string manyGlyphs() {
    std::u16string text;
    // The first range, '!' to '~', gives 94 units.
    for (char16_t unit = u'!'; unit <= u'~'; ++unit) {
        text += unit;
    }
    // The next range adds 64 Latin-1 letters.
    for (char16_t unit = u'\u00C0'; unit <= u'\u00FF'; ++unit) {
        text += unit;
    }
    // U+0391 to U+03A9 is 25 units.
    for (char16_t unit = u'\u0391'; unit <= u'\u03A9'; ++unit) {
        text += unit;
    }
    // U+1E00 to U+1E3F adds another 64.
    for (char16_t unit = u'\u1E00'; unit <= u'\u1E3F'; ++unit) {
        text += unit;
    }
    // The result is 94 + 64 + 25 + 64 + 5 = 252 units, all in the BMP, so each char16_t is one
    // whole character.
    return text + u"\u0134\u046E\u0489\u06B3\u06B7";
}

// One holder of an atlas from the cache, given back at the end of the scope.
class HeldAtlas {
public:
    // The pointer may be null when the cache cannot build the atlas, so tests check get() before
    // they use it.
    explicit HeldAtlas(const _ttfConfig& config) : _atlas(FontAtlasCache::getFontAtlasTTF(config)) {}
    ~HeldAtlas() { FontAtlasCache::releaseFontAtlas(_atlas); }
    // Copying is deleted so that each getFontAtlasTTF call is matched by exactly one
    // releaseFontAtlas.
    HeldAtlas(const HeldAtlas&) = delete;
    HeldAtlas& operator=(const HeldAtlas&) = delete;

    FontAtlas* operator->() const { return _atlas; }
    FontAtlas* get() const { return _atlas; }

    // A missing definition records a non-fatal failure that names the unit as an integer, and the
    // definition is returned as the call left it.
    FontLetterDefinition letter(char16_t unit) const {
        FontLetterDefinition definition;
        EXPECT_TRUE(_atlas->getLetterDefinitionForChar(unit, definition)) << static_cast<int>(unit);
        return definition;
    }

private:
    FontAtlas* _atlas;
};

class FontFreeTypeTest : public test::FontFixture {
protected:
    void SetUp() override {
        FontFixture::SetUp();
        // Only the file path is kept; every test opens this one file at its own size.
        face = dejaVuConfig(12).fontFilePath;
        // Every test needs the face, so an empty path stops the test here.
        ASSERT_FALSE(face.empty());
    }

    static _ttfConfig config(int size, bool distanceField = false, int outline = 0) {
        return dejaVuConfig(size, distanceField, outline);
    }

    // Each face uses the DYNAMIC collection with no custom glyph list. EXPECT_NE is used rather
    // than ASSERT_NE so callers can still check the pointer themselves.
    FontFreeType* font(int size, bool distanceField = false, int outline = 0) const {
        FontFreeType* created =
            FontFreeType::create(face, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
        EXPECT_NE(created, nullptr);
        return created;
    }

    // Every drawn glyph of the text lies inside its page and overlaps no other glyph there.
    static void expectPackedApart(const HeldAtlas& atlas, const std::u16string& text) {
        std::vector<FontLetterDefinition> drawn;
        for (char16_t unit : text) {
            const FontLetterDefinition letter = atlas.letter(unit);
            // Letters without pixels, such as spaces or glyphs left blank, have width 0 and take
            // no rectangle, so they are left out of the overlap check.
            if (letter.validDefinition && letter.width > 0) {
                drawn.push_back(letter);
            }
        }
        // Every pair is compared once. For the 252 units of manyGlyphs that is about 31,000 pairs.
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const FontLetterDefinition& a = drawn[i];
            SCOPED_TRACE(static_cast<int>(a.letterCharUTF16));
            EXPECT_GE(a.U, 0);
            EXPECT_GE(a.V, 0);
            EXPECT_LE(a.U + a.width, kPageSide);
            EXPECT_LE(a.V + a.height, kPageSide);
            // Each textureID must name a page that the atlas actually holds.
            EXPECT_NE(atlas->getTexture(a.textureID), nullptr);
            for (std::size_t j = i + 1; j < drawn.size(); ++j) {
                const FontLetterDefinition& b = drawn[j];
                // Two rectangles overlap only on the same page and only where both their half-open
                // spans intersect, so glyphs whose edges touch (a.U + a.width == b.U) are not
                // counted.
                const bool overlap = a.textureID == b.textureID && a.U < b.U + b.width &&
                                     b.U < a.U + a.width && a.V < b.V + b.height && b.V < a.V + a.height;
                EXPECT_FALSE(overlap) << "with " << static_cast<int>(b.letterCharUTF16);
            }
        }
    }

    std::string face;
};

// ---- faces and their bytes ----

TEST_F(FontFreeTypeTest, AFileThatIsMissingOrNoFontGivesNoFontAndKeepsNoShare) {
    // The file exists but holds text, so it fails as a font rather than as a missing file.
    write("garbage.ttf", "this is no font");
    test::LogCapture capture;
    // Three separate failures are tried: a missing file, an unreadable file and a size of 0.
    EXPECT_EQ(FontFreeType::create("missing.ttf", 12, GlyphCollection::DYNAMIC, nullptr), nullptr);
    EXPECT_EQ(FontFreeType::create("garbage.ttf", 12, GlyphCollection::DYNAMIC, nullptr), nullptr);
    EXPECT_EQ(FontFreeType::create(face, 0, GlyphCollection::DYNAMIC, nullptr), nullptr);
    // Each bad file is named in exactly one log line; the size-0 case's log is not checked.
    EXPECT_EQ(capture.count("missing.ttf"), 1);
    EXPECT_EQ(capture.count("garbage.ttf"), 1);
    // A failed create leaves no share of the byte cache behind. The real face also reads 0 here
    // because no font of it is alive.
    EXPECT_EQ(FontFreeType::getFontDataReferenceCount("missing.ttf"), 0u);
    EXPECT_EQ(FontFreeType::getFontDataReferenceCount("garbage.ttf"), 0u);
    EXPECT_EQ(FontFreeType::getFontDataReferenceCount(face), 0u);
}

TEST_F(FontFreeTypeTest, FacesOfOneFileShareItsBytes) {
    FontFreeType* small = font(12);
    FontFreeType* large = font(30);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    // The count is per live face, not per file: two sizes of one file give 2.
    EXPECT_EQ(FontFreeType::getFontDataReferenceCount(face), 2u);
    EXPECT_LT(small->getFontMaxHeight(), large->getFontMaxHeight());
    // Clearing the pool drops both faces, and with them the last shares of the bytes.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(FontFreeType::getFontDataReferenceCount(face), 0u);
}

TEST_F(FontFreeTypeTest, FreeTypeIsShutDownOnlyOnceNoFontIsAlive) {
    FontFreeType* alive = font(20);
    // The extra retain keeps this face alive after the pool is cleared below.
    alive->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    {
        test::LogCapture capture;
        // Shutting down while a face is alive logs "still in use" once. The face keeps working
        // afterwards, as the bitmap call below shows.
        FontFreeType::shutdownFreeType();
        EXPECT_EQ(capture.count("still in use"), 1);
    }
    GlyphBitmap glyph;
    EXPECT_TRUE(alive->getGlyphBitmap(u'A', glyph));
    alive->release();

    test::LogCapture capture;
    // After the last release, shutdown logs nothing.
    FontFreeType::shutdownFreeType();
    EXPECT_EQ(capture.count("still in use"), 0);
    ASSERT_TRUE(font(20)->getGlyphBitmap(u'A', glyph)) << "the next font initialises it again";
    EXPECT_FALSE(glyph.pixels.empty());
}

// ---- glyphs ----

TEST_F(FontFreeTypeTest, ASpaceHasAnAdvanceButNoPixelsAndAMissingUnitHasNothing) {
    FontFreeType* plain = font(20);
    GlyphBitmap glyph;
    EXPECT_TRUE(plain->getGlyphBitmap(u' ', glyph));
    EXPECT_TRUE(glyph.pixels.empty());
    // A space has no pixels but still has an advance, so layout still moves the pen past it.
    EXPECT_GT(glyph.xAdvance, 0);
    // The glyph still holds the space's values here, so the zero checks show that a failed call
    // clears xAdvance and rect.
    EXPECT_FALSE(plain->getGlyphBitmap(u'\uFFFF', glyph));
    EXPECT_EQ(glyph.xAdvance, 0);
    EXPECT_EQ(glyph.rect, Rect::ZERO);

    HeldAtlas atlas(config(20));
    ASSERT_NE(atlas.get(), nullptr);
    // The call still returns true with a missing unit in the text.
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u" \uFFFFA"));
    const FontLetterDefinition space = atlas.letter(u' ');
    EXPECT_TRUE(space.validDefinition);
    EXPECT_EQ(space.width, 0);
    EXPECT_GT(space.xAdvance, 0);
    EXPECT_FALSE(atlas.letter(u'\uFFFF').validDefinition);
    EXPECT_EQ(atlas.letter(u'A').U, 2) << "each unit without pixels took one pixel of the row";
}

TEST_F(FontFreeTypeTest, AnOutlineOfTwoAddsFourToAdvancesAndLineHeight) {
    GlyphBitmap plainGlyph;
    GlyphBitmap outlinedGlyph;
    ASSERT_TRUE(font(30)->getGlyphBitmap(u'A', plainGlyph));
    ASSERT_TRUE(font(30, false, 2)->getGlyphBitmap(u'A', outlinedGlyph));
    // An outline of 2 pads 2 pixels on each side, so the advance grows by 4.
    EXPECT_EQ(outlinedGlyph.xAdvance, plainGlyph.xAdvance + 4);
    // Outlined bitmaps hold two bytes per pixel.
    ASSERT_EQ(outlinedGlyph.pixels.size(),
              static_cast<std::size_t>(outlinedGlyph.width) * outlinedGlyph.height * 2);
    // The width check allows one pixel less than the 4 added to the advance.
    EXPECT_GE(outlinedGlyph.width, plainGlyph.width + 3);

    int outlineOnly = 0;
    int glyphOverOutline = 0;
    // The loop treats the first byte of each pair as the outline and the second as the glyph. It
    // counts pixels covered only by the outline, and pixels where the glyph lies over it.
    for (std::size_t pixel = 0; pixel < outlinedGlyph.pixels.size(); pixel += 2) {
        outlineOnly += outlinedGlyph.pixels[pixel] > 200 && outlinedGlyph.pixels[pixel + 1] == 0 ? 1 : 0;
        glyphOverOutline +=
            outlinedGlyph.pixels[pixel] > 200 && outlinedGlyph.pixels[pixel + 1] > 200 ? 1 : 0;
    }
    EXPECT_GT(outlineOnly, 20);
    EXPECT_GT(glyphOverOutline, 20);

    HeldAtlas plain(config(30));
    HeldAtlas outlined(config(30, false, 2));
    // The outline size is part of the atlas cache key, so the two configs get distinct atlases.
    EXPECT_NE(plain.get(), outlined.get());
    EXPECT_EQ(outlined->getCommonLineHeight(), plain->getCommonLineHeight() + 4);
}

TEST_F(FontFreeTypeTest, KerningIsThePairBeforeEachUnit) {
    FontFreeType* plain = font(40);
    // The vector has one entry per unit, and entry i is the kerning of the pair (i − 1, i). That
    // makes entry 0 always 0, with "AVA" giving the pairs A–V and V–A at 1 and 2.
    const std::vector<int> kernings = plain->getHorizontalKerningForTextUTF16(u"AVA");
    ASSERT_EQ(kernings.size(), 3u);
    EXPECT_EQ(kernings[0], 0);
    EXPECT_LT(kernings[1], 0);
    EXPECT_EQ(kernings[1], plain->getHorizontalKerningForChars(u'A', u'V'));
    EXPECT_LT(kernings[2], 0);
    // One unit gives {0} and empty text gives an empty vector.
    EXPECT_EQ(plain->getHorizontalKerningForTextUTF16(u"A"), std::vector<int>{0});
    EXPECT_TRUE(plain->getHorizontalKerningForTextUTF16(u"").empty());
    // A pair with a unit the face lacks has no kerning.
    EXPECT_EQ(plain->getHorizontalKerningForChars(u'A', u'\uFFFF'), 0);
}

TEST_F(FontFreeTypeTest, GlyphsLargerThanAPageAreLeftBlankWithOneLogLine) {
    // At size 900, 'W' and 'M' exceed a page side while '.' still fits.
    HeldAtlas atlas(config(900));
    ASSERT_NE(atlas.get(), nullptr);
    test::LogCapture capture;
    atlas->prepareLetterDefinitions(u"WM.");
    for (char16_t unit : {u'W', u'M'}) {
        const FontLetterDefinition letter = atlas.letter(unit);
        EXPECT_TRUE(letter.validDefinition);
        EXPECT_EQ(letter.width, 0);
        // Blank glyphs keep their full advance, so text around them is still spaced.
        EXPECT_GT(letter.xAdvance, 400);
    }
    EXPECT_GT(atlas.letter(u'.').width, 0) << "a glyph that fits is drawn";
    // Both oversized glyphs produce only one log line between them.
    EXPECT_EQ(capture.count("larger than an atlas page"), 1);
}

// ---- packing ----

TEST_F(FontFreeTypeTest, GlyphsFillRowsThenPagesWithoutOverlapping) {
    // At size 72, the 252 units need at least three pages.
    HeldAtlas atlas(config(72));
    ASSERT_NE(atlas.get(), nullptr);
    const std::u16string text = manyGlyphs();
    atlas->prepareLetterDefinitions(text);
    ASSERT_GE(atlas->getTextures().size(), 3u);
    expectPackedApart(atlas, text);

    const FontLetterDefinition first = atlas.letter(text[0]);
    EXPECT_EQ(first.U, 0);
    EXPECT_EQ(first.V, 0);
    bool sawSecondRow = false;
    bool sawSecondPage = false;
    for (char16_t unit : text) {
        const FontLetterDefinition letter = atlas.letter(unit);
        // The first letter on page 0 below the top row starts at U = 0, at least one line height
        // down, so rows are at least a line high.
        if (!sawSecondRow && letter.textureID == 0 && letter.V > 0) {
            sawSecondRow = true;
            EXPECT_EQ(letter.U, 0);
            EXPECT_GE(letter.V, atlas->getCommonLineHeight());
        }
        // The first letter on page 1 starts at that page's origin, so a new page begins a new row
        // at the top.
        if (!sawSecondPage && letter.textureID == 1) {
            sawSecondPage = true;
            EXPECT_EQ(letter.U, 0);
            EXPECT_EQ(letter.V, 0);
        }
    }
    EXPECT_TRUE(sawSecondRow);
    EXPECT_TRUE(sawSecondPage);

    // Known glyphs are not rendered again.
    const std::size_t pages = atlas->getTextures().size();
    // A second call with the same text must add no pages.
    atlas->prepareLetterDefinitions(text);
    EXPECT_EQ(atlas->getTextures().size(), pages);
}

TEST_F(FontFreeTypeTest, DistanceFieldGlyphsAreSixPixelsLargerAndStillDoNotOverlap) {
    HeldAtlas atlas(config(18, true));
    ASSERT_NE(atlas.get(), nullptr);
    HeldAtlas otherSize(config(64, true));
    // The sizes 18 and 64 map to the same atlas object, so the size is not part of a
    // distance-field atlas's key.
    EXPECT_EQ(atlas.get(), otherSize.get()) << "distance fields are rendered at one size";

    GlyphBitmap glyph;
    // The raw bitmap is rendered at the distance-field size; the atlas letter must be the spread
    // larger on every side.
    ASSERT_TRUE(font(Label::DistanceFieldFontSize, true)->getGlyphBitmap(u'H', glyph));
    const std::u16string text = manyGlyphs();
    atlas->prepareLetterDefinitions(text);
    const FontLetterDefinition letter = atlas.letter(u'H');
    EXPECT_EQ(letter.width, glyph.width + 2 * FontFreeType::DistanceMapSpread);
    EXPECT_EQ(letter.height, glyph.height + 2 * FontFreeType::DistanceMapSpread);
    // The offset shifts by one spread, so the drawn glyph stays where the unspread bitmap was.
    EXPECT_EQ(letter.offsetX, glyph.rect.origin.x + FontFreeType::DistanceMapSpread);
    expectPackedApart(atlas, text);
}

TEST_F(FontFreeTypeTest, AFixedCollectionIsRenderedUpFront) {
    _ttfConfig nehe = config(16);
    nehe.glyphs = GlyphCollection::NEHE;
    HeldAtlas atlas(nehe);
    ASSERT_NE(atlas.get(), nullptr);
    // The NEHE collection is rendered when the atlas is created, without any
    // prepareLetterDefinitions call. It gives 95 letters, the same count as '!'..'~' plus the
    // space.
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 95u);
    EXPECT_TRUE(atlas.letter(u'~').validDefinition);

    HeldAtlas dynamic(config(16));
    // The dynamic holder therefore gets the atlas with those 95 letters already in it.
    EXPECT_EQ(dynamic.get(), atlas.get()) << "the collection is not part of the atlas's name";
}

} // namespace
} // namespace kovra
