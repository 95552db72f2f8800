// The popup's rule tables against the game's numbers: tint partners, shrinking texts, and the
// buttons of each configuration.
#include "game/shell/PopupRules.h"

#include "game/shell/TextContrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace kovra::test {
namespace {

// The first eight tints each map to a fixed partner. Any other tint has every component halved
// with the remainder dropped, so 200,100,50 gives 100,50,25, 255 gives 127, and 1,0,3 gives 0,0,1.
TEST(PopupRules, EachFixedTintHasItsPartnerAndAnyOtherIsHalved) {
    const std::vector<std::pair<Color3B, Color3B>> cases{
        {{13, 217, 2}, {9, 153, 2}},
        {{252, 144, 3}, {178, 120, 1}},
        {{255, 227, 64}, {168, 144, 1}},
        {{52, 87, 233}, {160, 177, 244}},
        {{148, 47, 254}, {199, 145, 254}},
        {{85, 119, 252}, {30, 54, 156}},
        {{176, 55, 253}, {102, 2, 155}},
        {{104, 242, 255}, {1, 167, 182}},
        {{200, 100, 50}, {100, 50, 25}},
        {{255, 255, 255}, {127, 127, 127}},
        {{1, 0, 3}, {0, 0, 1}},
    };
    for (const auto& [tint, partner] : cases) {
        const Color3B found = tintPartner(tint);
        EXPECT_EQ(found, partner) << int(tint.r) << "," << int(tint.g) << "," << int(tint.b) << " gave "
                                  << int(found.r) << "," << int(found.g) << "," << int(found.b);
    }
}

// Every tint the game gives a popup, and two plain ones: the title reads on its band.
TEST(PopupRules, ATitleStandsOutFromTheBandOfItsTint) {
    const Color3B white = Color3B::WHITE;
    struct Row {
        Color3B tint;
        Color3B face;
        Color3B outline;
    };
    // Light tints get a dark face with a white outline, and dark ones a white face with a dark
    // outline. Each dark shade here is about three tenths of its tint, truncated: 52,87,233 gives
    // 15,26,69, and white gives 76,76,76. For black, the dark outline is black itself.
    const std::vector<Row> rows{
        {{13, 217, 2}, {3, 65, 0}, white},     {{252, 144, 3}, {75, 43, 0}, white},
        {{255, 227, 64}, {76, 68, 19}, white}, {{52, 87, 233}, white, {15, 26, 69}},
        {{148, 47, 254}, white, {44, 14, 76}}, {{85, 119, 252}, white, {25, 35, 75}},
        {{176, 55, 253}, white, {52, 16, 75}}, {{104, 242, 255}, {31, 72, 76}, white},
        {{63, 212, 234}, {18, 63, 70}, white}, {{249, 160, 20}, {74, 48, 6}, white},
        {{0, 0, 0}, white, {0, 0, 0}},         {{255, 255, 255}, {76, 76, 76}, white},
    };
    for (const Row& row : rows) {
        const TitleShades shades = titleShades(row.tint);
        const std::string tint =
            std::to_string(row.tint.r) + "," + std::to_string(row.tint.g) + "," + std::to_string(row.tint.b);
        EXPECT_EQ(shades.face, row.face) << tint;
        EXPECT_EQ(shades.outline, row.outline) << tint;
        // Only the face is checked against the tint; the outline is pinned by value alone.
        EXPECT_GE(contrastRatio(shades.face, row.tint), kLeastTitleContrast) << tint;
    }
}

// Every tint the game gives a popup: the message's face is the shade of the tint nearest to it that
// reads on the body, in the same hue; its outline, the lighter of the tint and its partner, lightened
// where needed to stand apart from the face.
TEST(PopupRules, AMessageTakesTheShadeOfItsTintThatReadsOnTheBodyAndALightOutline) {
    // The tints the title test covers, without plain black and white.
    const std::vector<Color3B> tints{{13, 217, 2},   {252, 144, 3},  {255, 227, 64}, {52, 87, 233},
                                     {148, 47, 254}, {85, 119, 252}, {176, 55, 253}, {104, 242, 255},
                                     {63, 212, 234}, {249, 160, 20}};
    // Darkened alike, every component keeps its share of the largest.
    const auto darkerOf = [](Color3B shade, Color3B colour) {
        // Proportional scaling is checked by cross-multiplying a·top against b·shadeTop, which
        // avoids division. The 2·top slack lets each component sit up to two units off the exact
        // scaled value. For tint 52,87,233, a shade topping at 116 needs red near 52·116/233,
        // about 25.9.
        const int top = std::max({colour.r, colour.g, colour.b});
        const int shadeTop = std::max({shade.r, shade.g, shade.b});
        for (const auto& [a, b] : {std::pair{shade.r, colour.r}, {shade.g, colour.g}, {shade.b, colour.b}}) {
            if (std::abs(a * top - b * shadeTop) > 2 * top) {
                return false;
            }
        }
        return true;
    };
    // Lightened alike, every component goes the same share of its way to white.
    const auto lighterOf = [](Color3B shade, Color3B colour) {
        const std::array<std::pair<float, float>, 3> parts{
            {{shade.r, colour.r}, {shade.g, colour.g}, {shade.b, colour.b}}};
        // The smallest tint component has the longest way to white, so the share measured on it is
        // the most precise. For tint 104,242,255 with an outline red of 180, the share is 76/151,
        // about 0.5, so green must land near 242 + 13·0.5 = 248.5, and blue stays 255.
        const auto widest = std::min_element(
            parts.begin(), parts.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
        const float share = (widest->first - widest->second) / (255.0f - widest->second);
        return std::all_of(parts.begin(), parts.end(), [share](const auto& part) {
            return std::abs(part.second + (255.0f - part.second) * share - part.first) <= 1.5f;
        });
    };
    for (const Color3B tint : tints) {
        const std::string name =
            std::to_string(tint.r) + "," + std::to_string(tint.g) + "," + std::to_string(tint.b);
        const MessageShades shades = messageShades(tint);
        EXPECT_GE(contrastRatio(shades.face, kPopupBody), kLeastSmallTextContrast) << name;
        // The upper bound keeps the face from being darker than needed: it must clear the
        // small-text contrast by less than half a point.
        EXPECT_LT(contrastRatio(shades.face, kPopupBody), kLeastSmallTextContrast + 0.5f)
            << name << ": darker than needed";
        EXPECT_TRUE(darkerOf(shades.face, tint)) << name;
        EXPECT_GE(contrastRatio(shades.outline, shades.face), kLeastOutlineContrast) << name;
        // Either base is accepted, so the test need not work out which of the tint and its partner
        // is lighter.
        EXPECT_TRUE(lighterOf(shades.outline, tint) || lighterOf(shades.outline, tintPartner(tint))) << name;
    }
}

TEST(PopupRules, CaptionsShrinkByTheirLengthInBytes) {
    // The cases sit at each band's edges: up to 16 bytes keeps full size, 17 to 20 shrinks to
    // three quarters, 21 to 30 to 0.6, and 31 or more to 0.55.
    const std::vector<std::pair<std::size_t, float>> cases{{0, 1.0f},  {16, 1.0f}, {17, 0.75f}, {20, 0.75f},
                                                           {21, 0.6f}, {30, 0.6f}, {31, 0.55f}, {200, 0.55f}};
    for (const auto& [bytes, factor] : cases) {
        EXPECT_FLOAT_EQ(captionShrink(bytes), factor) << bytes;
    }
}

TEST(PopupRules, OneLineMessagesLongerThan28BytesShrink) {
    EXPECT_FLOAT_EQ(messageShrink(std::string(28, 'a')), 1.0f);
    EXPECT_FLOAT_EQ(messageShrink(std::string(29, 'a')), 0.9f);
    // 41 bytes in all, but only 20 per line when split by a line break, keeps full size. The next
    // case is fifteen two-byte characters, 30 bytes, so it shrinks.
    EXPECT_FLOAT_EQ(messageShrink(std::string(20, 'a') + "\n" + std::string(20, 'b')), 1.0f);
    // Bytes, not letters.
    EXPECT_FLOAT_EQ(messageShrink("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                                  "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"),
                    0.9f);
}

TEST(PopupRules, EachConfigurationPlacesAndTagsItsButtons) {
    struct Row {
        ButtonPlacement placement;
        int okTag;
        int noTag;
        bool options;
        bool hourglass;
        bool largeIcon;
    };
    using P = ButtonPlacement;
    // Rows are indexed by configuration number 0 to 9. For example, 3 places no buttons but shows
    // the hourglass, 4 pairs its buttons with option frames, and 6 and 7 are the large-icon ones.
    const std::vector<Row> expected{
        {P::Centre, 0, 0, false, false, false}, {P::Pair, 1, 0, false, false, false},
        {P::Centre, 1, 0, false, false, false}, {P::None, 0, 0, false, true, false},
        {P::Pair, 1, 2, true, false, false},    {P::None, 0, 0, false, false, false},
        {P::Centre, 0, 0, false, false, true},  {P::Pair, 1, 2, false, false, true},
        {P::Pair, 1, 0, false, false, false},   {P::Pair, 1, 0, false, false, false},
    };
    for (int config = 0; config < 10; ++config) {
        SCOPED_TRACE(config);
        const PopupButtons& buttons = popupButtons(config);
        const Row& row = expected[static_cast<std::size_t>(config)];
        EXPECT_EQ(buttons.placement, row.placement);
        EXPECT_EQ(buttons.okTag, row.okTag);
        // The no tag only matters for a pair, so other placements leave it unchecked.
        if (row.placement == P::Pair) {
            EXPECT_EQ(buttons.noTag, row.noTag);
        }
        EXPECT_EQ(buttons.optionFrames, row.options);
        EXPECT_EQ(buttons.hourglass, row.hourglass);
        EXPECT_EQ(buttons.largeIcon, row.largeIcon);
    }
    // Out-of-range configurations, 10 above and -1 below, return the very entry for 0, compared by
    // address.
    EXPECT_EQ(&popupButtons(10), &popupButtons(0));
    EXPECT_EQ(&popupButtons(-1), &popupButtons(0));
}

} // namespace
} // namespace kovra::test
