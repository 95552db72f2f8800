// A round's rules as data: what each weapon mode sets up, the grades of a hit, the points behind
// coins and thieves, the difficulty tiers and the wave sizes, and the round's timings.
#pragma once

#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

#include <array>
#include <climits>
#include <cstddef>
#include <string_view>

// ---- Weapon modes --------------------------------------------------------------------------------

struct WeaponRoundInfo {
    bool singleTarget;            // one target per shot: a second tap in the window is ignored
    std::string_view leaderboard; // the mode's leaderboard
    std::string_view bestKey;     // the save key of the mode's best score
    std::string_view enemyFire;   // the enemy's shot sound
    std::string_view enemyHit;    // the enemy hit sounds preloaded: "enemyHit" + this + 1 to 3
};

// By weapon mode, 0 Pistols to 4 Uzi.
inline constexpr std::array<WeaponRoundInfo, 5> kWeaponRounds{{
    {false, "kLeaderboardKVWB2Pistols", "s1", "enemyFirePistol", "Pistol"},
    {true, "kLeaderboardKVWB2Paintball", "s2", "enemyFirePaintball", "Paintball"},
    {true, "kLeaderboardKVWB2Shotgun", "s3", "enemyFireShotgun", "Pistol"},
    {false, "kLeaderboardKVWB2Lazorz", "s4", "enemyFireLazorz", "Lazorz"},
    {false, "kLeaderboardKVWB2Uzis", "s5", "enemyFireUzi", "Pistol"},
}};

// The mode's row; a mode outside 0 to 4 is multi-target with no leaderboard, key or sounds.
constexpr WeaponRoundInfo weaponRoundInfo(int mode) {
    if (mode < 0 || mode >= static_cast<int>(kWeaponRounds.size())) {
        return {false, "", "", "", ""};
    }
    return kWeaponRounds[static_cast<std::size_t>(mode)];
}

// The enemy hit sounds' names of every mode, each loaded only for the modes that use it.
inline constexpr std::array<std::string_view, 3> kEnemyHitSoundNames{"Pistol", "Paintball", "Lazorz"};
// Gunshots ("pistols1" to "pistols3"), enemy hit sounds and misses ("miss1" to "miss4") per variant.
inline constexpr int kGunshotVariants = 3;
inline constexpr int kEnemyHitVariants = 3;
inline constexpr int kMissSoundVariants = 4;

// ---- Grades --------------------------------------------------------------------------------------

struct Grade {
    std::string_view animation; // of the grade label
    int points;
};

// A reaction up to this many hundredths of a second earns the row's grade.
struct GradeRow {
    float upTo;
    Grade grade;
};
inline constexpr std::array<GradeRow, 3> kGrades{{
    {50.0f, {"perfect", 4}},
    {70.0f, {"great", 3}},
    {100.0f, {"good", 2}},
}};
inline constexpr Grade kSlowestGrade{"ok", 1};
// Reactions are frames times the frame's length, so 30 frames of 1/60 s come out a hair above 50
// hundredths in single precision; a limit takes what lies within this much above it.
inline constexpr float kGradeSlack = 0.001f;

// The grade of a reaction in hundredths of a second.
constexpr Grade gradeFor(float hundredths) {
    for (const GradeRow& row : kGrades) {
        if (hundredths <= row.upTo + kGradeSlack) {
            return row.grade;
        }
    }
    return kSlowestGrade;
}

// Where a hit's grade label shows, by the enemy's panel.
inline kovra::Vec2 gradeLabelPlace(int panel, const kovra::Size& size) {
    const float w = size.width;
    const float h = size.height;
    const float heights[] = {h - h / 6, h - h / 2 - h / 20, h / 6};
    const float x = panel >= 3 ? w - w / 4 : w / 4;
    return {x, heights[(panel % 3 + 3) % 3]};
}

// ---- Points, coins and thieves -------------------------------------------------------------------

// Every 100 points earn 5 coin units (coins times the round's multiplier).
inline constexpr int kPointsPerCoinAward = 100;
inline constexpr int kCoinUnitsPerAward = 5;
// The first extra thief comes at 2001 points, the next ones every further 1000.
inline constexpr int kFirstThiefPoints = 2001;
inline constexpr int kThiefPointsStep = 1000;
// A thief's coins drop, in coin units.
inline constexpr int kThiefCoinUnits = 5;

// ---- Waves and tiers -----------------------------------------------------------------------------

struct Tier {
    int mostKills; // the row holds up to this many kills
    float spawnInterval;
    int doubleSpawnPercent;
    float thiefPercent;
    int extraThieves;
    float moveTime;
    float fireDelay;
};

inline constexpr std::array<Tier, 6> kTiers{{
    {10, 0.5f, 20, 0.0f, 0, 0.2f, 1.5f},
    {25, 0.46f, 20, 4.0f, 1, 0.18f, 1.5f},
    {50, 0.42f, 25, 3.0f, 1, 0.16f, 1.5f},
    {100, 0.38f, 26, 3.0f, 1, 0.14f, 1.5f},
    {150, 0.34f, 33, 2.0f, 2, 0.12f, 1.5f},
    {INT_MAX, 0.3f, 40, 1.0f, 3, 0.08f, 1.5f},
}};

constexpr const Tier& tierFor(int kills) {
    for (const Tier& tier : kTiers) {
        if (kills <= tier.mostKills) {
            return tier;
        }
    }
    return kTiers.back();
}

inline constexpr int kFirstWaveSize = 25;
// The size of the wave after the one numbered so: 1 gives 50, 2 and on 100 (the first wave is 25).
constexpr int nextWaveSize(int waveNumber) {
    return waveNumber <= 0 ? kFirstWaveSize : waveNumber == 1 ? 50 : 100;
}

inline constexpr float kTierStepSeconds = 1.0f;
// Between waves the round waits this long plus up to as long again.
inline constexpr float kWavePauseSeconds = 1.0f;

// ---- Timings -------------------------------------------------------------------------------------

// A second tap within this time makes a two-target shot.
inline constexpr float kShotWindowSeconds = 0.02f;
inline constexpr float kShotgunReloadDelay = 1.0f;
inline constexpr float kRoundStartDelay = 0.1f; // set-up to the "READY?" banner
inline constexpr float kFirstWaveDelay = 1.5f;  // the banner to the first wave
inline constexpr float kIntroEndDelay = 1.5f;   // the intro's closing text to the banner
inline constexpr float kIntroSecondStageDelay = 0.5f;
inline constexpr float kSceneChangeDelay = 0.25f; // a restart or quit press to the change
inline constexpr float kDishonourDelay = 0.25f;   // the Shotgun's shame gesture after the third miss
inline constexpr float kMissDecalFadeSeconds = 0.5f;
inline constexpr int kMissesAllowed = 3; // the third miss ends shooting
// Counting from 0, every third restart or quit shows a loaded interstitial.
inline constexpr int kScenesBetweenInterstitials = 2;
