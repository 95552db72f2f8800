// Labels on outline fonts, drawn on the headless surface: glyphs where the layout puts them in the
// text colour, the outline around them, the shadow at its offset, the glow of a distance field,
// kerning, and glyphs from later atlas pages.
#include "engine/core/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontFreeType.h"
#include "engine/scene/Label.h"
#include "tests/engine/scene/FontFixture.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra {
namespace {

// Window offset in pixels of the label's bottom-left corner. showAtCorner passes these values to
// showWithCornerAt, and pixelAt adds the same ones, so both sides must use this one pair or every
// read lands beside the glyph.
constexpr int kLeft = 20;
constexpr int kBottom = 20;

// Any channel of 10 or more fails the test, so a faint fringe counts as not black.
bool isBlack(const Color4B& pixel) {
    return pixel.r < 10 && pixel.g < 10 && pixel.b < 10;
}

// The threshold is loose rather than an exact 255, because sampling at a glyph's centre can read a
// value that falls short of full white.
bool isWhite(const Color4B& pixel) {
    return pixel.r > 200 && pixel.g > 200 && pixel.b > 200;
}

class OutlineFontLabelTest : public test::FontFixture {
protected:
    // EXPECT_NE is used here rather than ASSERT_NE, because gtest's ASSERT macros can only be used
    // in functions returning void. A failed creation is therefore recorded, and null is still
    // returned to the caller.
    static Label* label(const std::string& text, int size = 40, bool distanceField = false) {
        Label* created = Label::createWithTTF(dejaVuConfig(size, distanceField), text);
        EXPECT_NE(created, nullptr);
        return created;
    }

    void showAtCorner(Label* shown) { showWithCornerAt(shown, kLeft, kBottom); }

    // The window pixel under a point of the label's space (scale 1 unless given).
    static Color4B pixelAt(const Vec2& point, float scale = 1.0f) {
        // static_cast truncates toward zero. For example, label point (12.7, 5.2) at scale 1 reads
        // window pixel (32, 25). A distance-field label passes its node scale so that label-space
        // points map to the window.
        return test::readPixel(kLeft + static_cast<int>(point.x * scale),
                               kBottom + static_cast<int>(point.y * scale));
    }

    // The position is the letter's left edge and top edge, since half the height is subtracted.
    // For example, position (10, 40) with size 8 × 30 gives the centre (14, 25).
    static Vec2 centreOf(const Label::LetterInfo& letter) {
        return Vec2(letter.position.x + letter.contentSize.width / 2,
                    letter.position.y - letter.contentSize.height / 2);
    }

    // This is only meaningful after showAtCorner or frame has drawn something.
    ssize_t drawCalls() const { return director->getRenderer()->getDrawnBatches(); }
};

TEST_F(OutlineFontLabelTest, GlyphsAreDrawnInTheTextColourWhereTheLayoutPutsThem) {
    Label* text = label("I I");
    text->setTextColor(Color4B(255, 255, 255, 255));
    showAtCorner(text);
    // Both letters come from one atlas page and are drawn with one batch.
    EXPECT_EQ(drawCalls(), 1);
    const Label::LetterInfo* first = text->getLetterInfo(0);
    // The space between the two letters has its own letter entry at index 1. It has a valid
    // definition of zero width, checked below, so indices 0 and 2 are the two visible letters.
    const Label::LetterInfo* space = text->getLetterInfo(1);
    const Label::LetterInfo* second = text->getLetterInfo(2);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(isWhite(pixelAt(centreOf(*first))));
    EXPECT_TRUE(isWhite(pixelAt(centreOf(*second))));
    // This reads three pixels left of the first glyph's left edge, which must be background.
    EXPECT_TRUE(isBlack(pixelAt(centreOf(*first) - Vec2(first->contentSize.width / 2 + 3, 0))));
    // This is the midpoint of the two letters' left edges, moved two pixels right, on the first
    // letter's middle row.
    EXPECT_TRUE(isBlack(pixelAt(Vec2((first->position.x + second->position.x) / 2 + 2, centreOf(*first).y))))
        << "nothing between the letters";
    EXPECT_TRUE(space->def.validDefinition);
    EXPECT_EQ(space->def.width, 0);

    // Only the colour changes here, so the letter entries fetched above are still used for the
    // reads after this frame.
    text->setTextColor(Color4B(0, 0, 255, 255));
    frame();
    const Color4B blue = pixelAt(centreOf(*first));
    EXPECT_TRUE(blue.b > 200 && blue.r < 30 && blue.g < 30);
}

TEST_F(OutlineFontLabelTest, AnOutlineSurroundsTheGlyphsInTheEffectColour) {
    Label* text = label("I");
    // The outline size of 2 is kept in the TTF config, and disableEffect must set it back to 0.
    text->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_EQ(text->getTTFConfig().outlineSize, 2);
    showAtCorner(text);
    const Label::LetterInfo* letter = text->getLetterInfo(0);
    ASSERT_NE(letter, nullptr);
    const Vec2 centre = centreOf(*letter);
    EXPECT_TRUE(isWhite(pixelAt(centre)));
    // One pixel inside the letter box's left edge is expected to be outline red, not text white.
    // This shows that the outline lies within the box.
    const Color4B ring = pixelAt(Vec2(letter->position.x + 1, centre.y));
    EXPECT_TRUE(ring.r > 150 && ring.g < 100 && ring.b < 100) << int(ring.r) << "," << int(ring.g);
    // Three pixels outside the box, the 2-pixel outline must already have ended.
    EXPECT_TRUE(isBlack(pixelAt(Vec2(letter->position.x - 3, centre.y))));

    text->disableEffect();
    // This also checks that disableEffect clears the outline from the config that the layout
    // reads, not only the colour.
    EXPECT_EQ(text->getTTFConfig().outlineSize, 0);
    frame();
    // The letter entry is looked up again here rather than through the earlier pointer.
    EXPECT_TRUE(isWhite(pixelAt(centreOf(*text->getLetterInfo(0)))));
}

TEST_F(OutlineFontLabelTest, AShadowIsDrawnBehindTheLettersAtItsOffset) {
    Label* text = label("I");
    // An offset of (10, -10) puts the shadow 10 pixels right of the letters and 10 pixels below
    // them.
    text->enableShadow(Color4B(0, 255, 0, 255), Size(10, -10));
    showAtCorner(text);
    const Vec2 centre = centreOf(*text->getLetterInfo(0));
    EXPECT_TRUE(isWhite(pixelAt(centre)));
    const Color4B shadow = pixelAt(centre + Vec2(10, -10));
    EXPECT_TRUE(shadow.g > 200 && shadow.r < 30 && shadow.b < 30);
    // The mirrored offset must stay black, which shows that the offset's sign is applied as given.
    EXPECT_TRUE(isBlack(pixelAt(centre + Vec2(-10, 10))));
}

TEST_F(OutlineFontLabelTest, AGlowLightsTheEdgesOfADistanceFieldLabel) {
    // Pixels along the letter's middle row that are yellow, not grey: the glow.
    const auto glowingPixels = [this](Label* shown) {
        showAtCorner(shown);
        // The node itself is scaled from the field's size to the label's.
        const float scale = 40.0f / static_cast<float>(Label::DistanceFieldFontSize);
        const Label::LetterInfo* letter = shown->getLetterInfo(0);
        const Vec2 centre = centreOf(*letter);
        EXPECT_TRUE(isWhite(pixelAt(centre, scale)));
        int yellow = 0;
        // This steps half a label unit at a time across the letter box on its middle row. Several
        // samples can therefore fall on one window pixel after scaling.
        for (float x = letter->position.x; x < letter->position.x + letter->contentSize.width; x += 0.5f) {
            const Color4B pixel = pixelAt(Vec2(x, centre.y), scale);
            // A pixel counts as yellow when red and green are lit and blue is under half of red.
            // Yellow (255, 255, 0) counts, but grey (128, 128, 128) fails because 256 is not under
            // 128.
            yellow += pixel.r > 15 && pixel.g > 15 && pixel.b * 2 < pixel.r ? 1 : 0;
        }
        return yellow;
    };
    Label* plain = label("I", 40, true);
    // The node's reported scale stays 1, even though it is drawn scaled.
    EXPECT_EQ(plain->getScaleX(), 1.0f) << "the distance field's own scale is hidden";
    EXPECT_EQ(glowingPixels(plain), 0);

    Label* glowing = label("I", 40, true);
    glowing->enableGlow(Color4B(255, 255, 0, 255));
    EXPECT_GT(glowingPixels(glowing), 0);
}

TEST_F(OutlineFontLabelTest, AKernedPairMovesTheSecondLetter) {
    Label* text = label("AV");
    const Label::LetterInfo* a = text->getLetterInfo(0);
    const Label::LetterInfo* v = text->getLetterInfo(1);
    ASSERT_NE(v, nullptr);
    auto* font = static_cast<FontFreeType*>(text->getFontAtlas()->getFont());
    // Only a negative kerning pair makes the equation below show that kerning moved the second
    // letter closer.
    const int kerning = font->getHorizontalKerningForChars(u'A', u'V');
    EXPECT_LT(kerning, 0);
    // The pen position is the letter position minus offsetX. For example, A at 2 with offsetX 1
    // and xAdvance 27, V offsetX 0, and kerning -2 put V at 2 - 1 + 27 + 0 - 2 = 26.
    EXPECT_EQ(v->position.x, a->position.x - a->def.offsetX + static_cast<float>(a->def.xAdvance) +
                                 v->def.offsetX + static_cast<float>(kerning));
}

TEST_F(OutlineFontLabelTest, GlyphsOnLaterPagesAreDrawnToo) {
    std::string many;
    // This adds the 94 printable characters from '!' to '~'. The Greek capitals are added next,
    // and at 96 px all of them together fill more than one atlas page.
    for (char c = '!'; c <= '~'; ++c) {
        many += c;
    }
    many += "\u0391\u0392\u0393\u0394\u0395\u0396\u0397\u0398\u0399";
    Label* filler = label(many, 96);
    // The returned size is unused. This call is made only for its effect: the text is laid out and
    // its glyphs are put into the atlas before the pages are counted.
    filler->getContentSize();
    FontAtlas* atlas = filler->getFontAtlas();
    ASSERT_GE(atlas->getTextures().size(), 2u);
    FontLetterDefinition iota;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'\u0399', iota));
    // A texture ID of 1 or more means the iota lies on a page after the first.
    ASSERT_GE(iota.textureID, 1);

    Label* text = label("\u0399", 96);
    // Labels of the same config share one atlas, so the iota is already on its later page when
    // this label is laid out.
    ASSERT_EQ(text->getFontAtlas(), atlas);
    showAtCorner(text);
    EXPECT_EQ(drawCalls(), 1) << "only the page that holds letters draws";
    EXPECT_TRUE(isWhite(pixelAt(centreOf(*text->getLetterInfo(0)))));
}

} // namespace
} // namespace kovra
