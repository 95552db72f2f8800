// The round's rule tables row by row: weapons, grades with their frame-made reactions, grade places,
// tiers by kills, wave sizes and the coin texts.
#include "game/rounds/RoundRules.h"
#include "game/rounds/RoundNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Modes 0 to 4 each map to their own leaderboard, best-score key and enemy fire name, but the hit
// name is shared: modes 0, 2 and 4 all use "Pistol". Mode 5 and mode -1 lie outside the table and
// must give empty strings with singleTarget false.
TEST(RoundRules, WeaponModes) {
    struct Row {
        int mode;
        bool single;
        const char* board;
        const char* key;
        const char* fire;
        const char* hit;
    };
    for (const Row& row :
         {Row{0, false, "kLeaderboardKVWB2Pistols", "s1", "enemyFirePistol", "Pistol"},
          Row{1, true, "kLeaderboardKVWB2Paintball", "s2", "enemyFirePaintball", "Paintball"},
          Row{2, true, "kLeaderboardKVWB2Shotgun", "s3", "enemyFireShotgun", "Pistol"},
          Row{3, false, "kLeaderboardKVWB2Lazorz", "s4", "enemyFireLazorz", "Lazorz"},
          Row{4, false, "kLeaderboardKVWB2Uzis", "s5", "enemyFireUzi", "Pistol"},
          Row{5, false, "", "", "", ""}, Row{-1, false, "", "", "", ""}}) {
        SCOPED_TRACE(row.mode);
        const WeaponRoundInfo info = weaponRoundInfo(row.mode);
        EXPECT_EQ(info.singleTarget, row.single);
        EXPECT_EQ(info.leaderboard, row.board);
        EXPECT_EQ(info.bestKey, row.key);
        EXPECT_EQ(info.enemyFire, row.fire);
        EXPECT_EQ(info.enemyHit, row.hit);
    }
}

// Each grade's upper limit is inclusive. For example, 50 is still perfect and 50.01 is great; 70
// is great and 70.5 is good; 100 is good and 100.01 is ok. The ok grade has no upper limit, as 900
// shows. Points step down from 4 to 1 across the four grades.
TEST(RoundRules, GradesByReaction) {
    struct Row {
        float hundredths;
        const char* grade;
        int points;
    };
    for (const Row& row : {Row{0.0f, "perfect", 4}, Row{50.0f, "perfect", 4}, Row{50.01f, "great", 3},
                           Row{70.0f, "great", 3}, Row{70.5f, "good", 2}, Row{100.0f, "good", 2},
                           Row{100.01f, "ok", 1}, Row{101.0f, "ok", 1}, Row{900.0f, "ok", 1}}) {
        SCOPED_TRACE(row.hundredths);
        EXPECT_EQ(gradeFor(row.hundredths).animation, row.grade);
        EXPECT_EQ(gradeFor(row.hundredths).points, row.points);
    }
}

// A reaction is frames times the frame's length, as the enemy counts it: 30, 42 and 60 frames of a
// 60 Hz step are exactly on the limits and keep the better grade; one frame more does not.
TEST(RoundRules, FrameCountedReactionsOnTheLimitsKeepTheBetterGrade) {
    // One frame is about 1.667 hundredths. So 31 frames come to about 51.67 and grade great, 43
    // frames about 71.67 and grade good, and 61 frames about 101.67 and grade ok.
    const float step = 1.0f / 60.0f;
    struct Row {
        float frames;
        const char* grade;
    };
    for (const Row& row : {Row{30, "perfect"}, Row{31, "great"}, Row{42, "great"}, Row{43, "good"},
                           Row{60, "good"}, Row{61, "ok"}}) {
        SCOPED_TRACE(row.frames);
        // The float product is formed just as the enemy forms it, so a result that lands a hair
        // off 50, 70 or 100 must still keep the better grade.
        const float seconds = row.frames * step;
        EXPECT_EQ(gradeFor(seconds * 100.0f).animation, row.grade);
    }
}

// On a 1200 by 600 screen, panels 0 to 2 sit at a quarter of the width and panels 3 to 5 at three
// quarters. The heights are 500, 270 and 100 for the top, side and bottom rows.
TEST(RoundRules, GradeLabelsStandOverTheirPanels) {
    const kovra::Size size(1200, 600);
    const kovra::Vec2 expected[] = {{300, 500}, {300, 270}, {300, 100}, {900, 500}, {900, 270}, {900, 100}};
    for (int panel = 0; panel < 6; ++panel) {
        EXPECT_EQ(gradeLabelPlace(panel, size), expected[panel]) << panel;
    }
}

// Each tier boundary is checked from both sides: 10/11, 25/26, 50/51, 100/101 and 150/151. Row
// 100000 shows the last tier has no upper limit. Only the first tier has no thieves, and fireDelay
// stays 1.5 in every tier.
TEST(RoundRules, TiersByKills) {
    struct Row {
        int kills;
        float interval;
        int doublePercent;
        float thiefPercent;
        int extra;
        float move;
    };
    for (const Row& row :
         {Row{0, 0.5f, 20, 0, 0, 0.2f}, Row{10, 0.5f, 20, 0, 0, 0.2f}, Row{11, 0.46f, 20, 4, 1, 0.18f},
          Row{25, 0.46f, 20, 4, 1, 0.18f}, Row{26, 0.42f, 25, 3, 1, 0.16f}, Row{50, 0.42f, 25, 3, 1, 0.16f},
          Row{51, 0.38f, 26, 3, 1, 0.14f}, Row{100, 0.38f, 26, 3, 1, 0.14f}, Row{101, 0.34f, 33, 2, 2, 0.12f},
          Row{150, 0.34f, 33, 2, 2, 0.12f}, Row{151, 0.3f, 40, 1, 3, 0.08f},
          Row{100000, 0.3f, 40, 1, 3, 0.08f}}) {
        SCOPED_TRACE(row.kills);
        const Tier& tier = tierFor(row.kills);
        EXPECT_FLOAT_EQ(tier.spawnInterval, row.interval);
        EXPECT_EQ(tier.doubleSpawnPercent, row.doublePercent);
        EXPECT_FLOAT_EQ(tier.thiefPercent, row.thiefPercent);
        EXPECT_EQ(tier.extraThieves, row.extra);
        EXPECT_FLOAT_EQ(tier.moveTime, row.move);
        EXPECT_FLOAT_EQ(tier.fireDelay, 1.5f);
    }
}

// nextWaveSize takes the number of the wave just finished. After wave 1 the next wave has 50,
// after wave 2 it has 100, and later waves stay at 100.
TEST(RoundRules, WavesGrowTo100) {
    EXPECT_EQ(kFirstWaveSize, 25);
    EXPECT_EQ(nextWaveSize(1), 50);
    EXPECT_EQ(nextWaveSize(2), 100);
    EXPECT_EQ(nextWaveSize(7), 100);
}

// A count of 1 takes "coin" and every larger count takes "coins".
TEST(RoundNames, CoinAwardTexts) {
    EXPECT_EQ(coinAwardText(1), "Got 1 coin!");
    EXPECT_EQ(coinAwardText(2), "Got 2 coins!");
    EXPECT_EQ(coinAwardText(5), "Got 5 coins!");
    EXPECT_EQ(coinAwardText(10), "Got 10 coins!");
}

} // namespace
