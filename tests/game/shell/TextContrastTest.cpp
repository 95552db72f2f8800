// The contrast of a text with its ground: the ratio's range, and the shade that reaches a ratio.
#include "game/shell/TextContrast.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

constexpr Color3B kLightBody{220, 224, 232}; // a popup's body

// A colour that reads already stays; on a dark background a colour is lightened, towards white, as far
// as the ratio needs; one that cannot reach the ratio ends at black or white.
TEST(TextContrast, AShadeMovesAwayFromItsBackgroundAsFarAsTheRatioNeeds) {
    const Color3B deepBlue{30, 54, 156};
    EXPECT_EQ(shadeWithContrast(deepBlue, kLightBody, kLeastSmallTextContrast), deepBlue);
    const Color3B navy{52, 57, 85};
    const Color3B red{251, 3, 15};
    const Color3B shade = shadeWithContrast(red, navy, 3.5f);
    EXPECT_GE(contrastRatio(shade, navy), 3.5f);
    EXPECT_LT(contrastRatio(shade, navy), 3.7f);
    // Mixed with white, every component keeps its share of the way to white.
    EXPECT_GT(shade.g, red.g);
    EXPECT_NEAR((255.0f - shade.g) / (255.0f - red.g), (255.0f - shade.b) / (255.0f - red.b), 0.02f);
    EXPECT_EQ(shadeWithContrast(red, Color3B::WHITE, 30.0f), Color3B::BLACK);
    EXPECT_EQ(shadeWithContrast(red, navy, 30.0f), Color3B::WHITE);
}

TEST(TextContrast, ContrastRunsFromOneForEqualColoursToTwentyOneForBlackOnWhite) {
    EXPECT_FLOAT_EQ(contrastRatio({120, 40, 200}, {120, 40, 200}), 1.0f);
    EXPECT_NEAR(contrastRatio(Color3B::BLACK, Color3B::WHITE), 21.0f, 0.01f);
    EXPECT_FLOAT_EQ(contrastRatio(Color3B::WHITE, {52, 87, 233}),
                    contrastRatio({52, 87, 233}, Color3B::WHITE));
}

// On the backdrop a colour that reads stays, and one too dark is lightened just enough.
TEST(TextContrast, AColourOnTheBackdropIsLightenedUntilItReadsAsSmallText) {
    EXPECT_EQ(readableOnBackdrop(Color3B::WHITE), Color3B::WHITE);
    for (const Color3B colour : {Color3B{251, 3, 15}, Color3B{2, 170, 232}, Color3B{20, 187, 2}}) {
        const Color3B shade = readableOnBackdrop(colour);
        EXPECT_GE(contrastRatio(shade, kBackdropLightest), kLeastSmallTextContrast);
        EXPECT_LT(contrastRatio(shade, kBackdropLightest), kLeastSmallTextContrast + 0.3f);
    }
}

} // namespace
} // namespace kovra::test
