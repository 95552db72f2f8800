// The rules of a round's end, row by row: the panel's texts, the coin line's layout, the round popup,
// the video offer and the provider rotation, and the share texts.
#include "game/rounds/GameOverRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The text shows a hundredth of the average to two places: 45.678 reads "0.46 secs", 150 reads
// "1.50 secs", and the mean of 20 and 40 is 30, read as "0.30 secs". An empty list and an average
// of zero both read N/A.
TEST(GameOverRules, AverageReactionText) {
    EXPECT_EQ(averageReactionText(averageReaction({})), "N/A");
    EXPECT_EQ(averageReactionText(0.0f), "N/A");
    EXPECT_EQ(averageReactionText(45.678f), "0.46 secs");
    EXPECT_EQ(averageReactionText(averageReaction({20.0f, 40.0f})), "0.30 secs");
    EXPECT_EQ(averageReactionText(150.0f), "1.50 secs");
}

// The layout goes by the score string's character count. The edge rows mark the three bands: "0"
// is one character, "10" and "999" are plain, and from "1000" on the line is shrunk.
TEST(GameOverRules, CoinLineLayoutByScoreLength) {
    EXPECT_EQ(coinLineLayout("0"), CoinLineLayout::OneCharacter);
    EXPECT_EQ(coinLineLayout("10"), CoinLineLayout::Plain);
    EXPECT_EQ(coinLineLayout("999"), CoinLineLayout::Plain);
    EXPECT_EQ(coinLineLayout("1000"), CoinLineLayout::Shrunk);
    EXPECT_EQ(coinLineLayout("123456"), CoinLineLayout::Shrunk);
}

// Unset fields keep their defaults. The rows show the order of precedence. Lifetime round 1 gives
// RoundComplete even with a bonus round due. Round 3 gives PreBonus over a due post-bonus popup. A
// due bonus round gives PreBonus at rounds 5 and 12. A due post-bonus popup alone gives PostBonus.
// At round 11, NiceScore needs more than 1000 points. Rounds 2, 10 and 40 give none.
TEST(GameOverRules, TheRoundPopupIsTheFirstCaseThatHolds) {
    struct Row {
        RoundPopupInputs in;
        RoundPopup expected;
    };
    const Row rows[] = {
        {{.lifetimeRounds = 1}, RoundPopup::RoundComplete},
        {{.lifetimeRounds = 1, .bonusRoundDue = true}, RoundPopup::RoundComplete},
        {{.lifetimeRounds = 3}, RoundPopup::PreBonus},
        {{.lifetimeRounds = 3, .postBonusPopupDue = true}, RoundPopup::PreBonus},
        {{.lifetimeRounds = 2}, RoundPopup::None},
        {{.lifetimeRounds = 5, .bonusRoundDue = true, .postBonusPopupDue = true}, RoundPopup::PreBonus},
        {{.lifetimeRounds = 5, .postBonusPopupDue = true, .score = 5000}, RoundPopup::PostBonus},
        {{.lifetimeRounds = 11, .score = 1001}, RoundPopup::NiceScore},
        {{.lifetimeRounds = 11, .score = 1000}, RoundPopup::None},
        {{.lifetimeRounds = 10, .score = 5000}, RoundPopup::None},
        {{.lifetimeRounds = 40, .shareReminded = true, .score = 5000}, RoundPopup::None},
        {{.lifetimeRounds = 12, .bonusRoundDue = true, .score = 5000}, RoundPopup::PreBonus},
    };
    // The message prints every input of the row, so a failing row can be found in the table.
    for (const Row& row : rows) {
        EXPECT_EQ(chooseRoundPopup(row.in), row.expected)
            << "rounds " << row.in.lifetimeRounds << ", due " << row.in.bonusRoundDue << ", post "
            << row.in.postBonusPopupDue << ", reminded " << row.in.shareReminded << ", score "
            << row.in.score;
    }
}

// The points limit is strict (751 passes, 750 does not) and the rounds limit inclusive (5 passes,
// 4 does not).
TEST(GameOverRules, TheVideoOfferNeedsFiveRoundsAndMoreThan750Points) {
    EXPECT_TRUE(videoOfferDue(5, 751));
    EXPECT_TRUE(videoOfferDue(9, 5000));
    EXPECT_FALSE(videoOfferDue(5, 750));
    EXPECT_FALSE(videoOfferDue(4, 5000));
}

// Each row gives the first provider, whether each of three providers plays, the providers tried in
// order, the last index stored and whether any played. The stored index always ends one past the
// last provider tried, modulo 3. From 1, with only 2 playing, 1 and 2 are tried and 0 is stored.
// When none plays, the round goes twice from the start: from 2 the last try is 1, so 0 is stored.
TEST(GameOverRules, ProviderRotation) {
    struct Row {
        int start;
        std::vector<bool> plays; // by provider
        std::vector<int> attempts;
        int finalIndex;
        bool played;
    };
    const Row rows[] = {
        {2, {false, false, false}, {2, 0, 1, 2, 0, 1}, 0, false},
        {0, {false, false, false}, {0, 1, 2, 0, 1, 2}, 1, false},
        {1, {false, false, true}, {1, 2}, 0, true},
        {0, {true, true, true}, {0}, 1, true},
        {2, {true, false, false}, {2, 0}, 1, true},
    };
    // The play callback logs each provider and answers from the row's table; the store callback
    // logs each index stored.
    for (const Row& row : rows) {
        std::vector<int> attempts;
        std::vector<int> stored;
        const bool played = tryVideoProviders(
            row.start,
            [&](int provider) {
                attempts.push_back(provider);
                return row.plays[static_cast<std::size_t>(provider)];
            },
            [&](int provider) { stored.push_back(provider); });
        EXPECT_EQ(attempts, row.attempts) << "from " << row.start;
        // The store callback must run even when nothing plays; only its last value is checked.
        ASSERT_FALSE(stored.empty());
        EXPECT_EQ(stored.back(), row.finalIndex) << "from " << row.start;
        EXPECT_EQ(played, row.played);
    }
}

// Thousands are grouped with commas, and the minus sign stays outside the groups, across the whole
// int range down to its minimum. The share text prints the same kind of score without grouping.
TEST(GameOverRules, PointsAndShareTexts) {
    EXPECT_EQ(pointsText(0), "0 pts.");
    EXPECT_EQ(pointsText(999), "999 pts.");
    EXPECT_EQ(pointsText(1000), "1,000 pts.");
    EXPECT_EQ(pointsText(100000), "100,000 pts.");
    EXPECT_EQ(pointsText(1234567), "1,234,567 pts.");
    EXPECT_EQ(pointsText(2147483647), "2,147,483,647 pts.");
    EXPECT_EQ(pointsText(-999), "-999 pts.");
    EXPECT_EQ(pointsText(-1000), "-1,000 pts.");
    EXPECT_EQ(pointsText(-2147483647 - 1), "-2,147,483,648 pts.");
    EXPECT_EQ(shareText(1234567, "Uzi"), "I just scored 1234567 points in Uzi mode! #KovraWirebody2");
    EXPECT_EQ(shareText(0, "Pistols"), "I just scored 0 points in Pistols mode! #KovraWirebody2");
    EXPECT_EQ(videoRewardText(25), "Got 25 coins!");
}

} // namespace
