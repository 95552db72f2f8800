// The capitals' height read from the generated fonts' pages: DejaVu Sans Bold's capitals stand 0.73 of
// the em (84 master pixels, 42 in the "hd" folder); the outline font draws them with its outline, 9
// master pixels around the face. The price font's em is 32 master pixels, its light face ringed by a
// dark outline of 2.5.
#include "game/shell/FontCapitals.h"

#include "engine/scene/Label.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

class FontCapitalsTest : public GameTest {
protected:
    void SetUp() override { game.launch(); }
};

TEST_F(FontCapitalsTest, TheFacesCapitalsAreTheirInkAndTheOutlineFontsAddTheOutline) {
    constexpr float kFaceCapitals = 0.73f * 42.0f;
    constexpr float kOutline = 9.0f / 2;
    Label* face = Label::createWithBMFont("mainFontOverlay.fnt", "x");
    Label* outlined = Label::createWithBMFont("mainFont.fnt", "x");
    ASSERT_NE(face, nullptr);
    ASSERT_NE(outlined, nullptr);
    EXPECT_NEAR(capitalHeight(face), kFaceCapitals, 1.0f);
    EXPECT_NEAR(capitalHeight(outlined), kFaceCapitals + 2 * kOutline, 1.5f);
    // The scale is the caller's: the height is the label's own.
    face->setScale(0.5f);
    EXPECT_NEAR(capitalHeight(face), kFaceCapitals, 1.0f);
}

// What a player reads of a price is its light face: the dark outline around it is not the letter.
TEST_F(FontCapitalsTest, ThePriceFontsCapitalsAreItsFaceInsideTheDarkOutline) {
    constexpr float kFaceCapitals = 0.73f * 16.0f;
    Label* price = Label::createWithBMFont("pricefontCurrencies.fnt", "100");
    ASSERT_NE(price, nullptr);
    EXPECT_NEAR(capitalHeight(price), kFaceCapitals, 1.0f);
}

// A system font's letters are drawn whole into one picture: its face's H at the label's size, DejaVu
// Sans's 0.73 of the em.
TEST_F(FontCapitalsTest, ASystemFontLabelsCapitalsAreItsFacesAtItsSize) {
    Label* plain = Label::createWithSystemFont("Hello", "DejaVu Sans", 20.0f);
    ASSERT_NE(plain, nullptr);
    EXPECT_NEAR(capitalHeight(plain), 0.73f * 20.0f, 0.5f);
}

} // namespace
} // namespace kovra::test
