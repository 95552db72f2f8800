// The enemy's rules as data: its timeline, how long its deaths and their effects last, the paint
// colours, and the thief's drop odds.
#pragma once

#include "engine/math/Color.h"

#include <array>
#include <cstddef>

// ---- Size and place ------------------------------------------------------------------------------

// A figure's height as a share of the screen height (0.33 x 0.96).
inline constexpr double kEnemyHeightShare = 0.33 * 0.96;
// The top and bottom rows stand this share of the screen height in from their edge (0.02 x 0.33,
// 0.33 taken as a float as the layout always did).
inline constexpr double kEnemyRowInset = 0.02 * static_cast<double>(0.33f);
// Enemies wait this many widths of their box outside their screen edge.
inline constexpr float kEnemyStartOutside = 1.5f;

// ---- Timeline ------------------------------------------------------------------------------------

// What a new enemy starts with; the wave logic sets the tier's values.
inline constexpr float kInitialMoveTime = 0.5f;
inline constexpr float kInitialFireDelay = 1.5f;
// "entry" starts this long before arrival, "aim" this long before the shot.
inline constexpr float kEntryLead = 0.2f;
inline constexpr float kAimLead = 1.0f;
// A thief idles this long after arriving, then steps back.
inline constexpr float kThiefIdleSeconds = 1.1666666f;
// The celebration after "fire" starts this long after it; there are four, the fourth played once on
// the top and side rows.
inline constexpr float kCelebrationDelay = 0.5f;
inline constexpr int kCelebrationCount = 4;

// ---- Deaths --------------------------------------------------------------------------------------

// Death variants per phase ("shotEntry1" to "shotEntry3", "shotAim1" to "shotAim3") and hit sounds
// per weapon ("enemyHitPistol1" to "enemyHitPistol3").
inline constexpr int kDeathVariants = 3;
inline constexpr int kHitSoundVariants = 3;

struct DeathTiming {
    float fadeDelay;  // the death figure shows this long, then fades
    float resetDeath; // the death effect is cleared this long after the kill
};
inline constexpr DeathTiming kGunmanDeath{0.2f, 0.31f};
inline constexpr DeathTiming kThiefDeath{1.0f, 1.2f};
inline constexpr float kDeathFadeSeconds = 0.1f;
// A dead thief stays out (and cannot be shot again) this long.
inline constexpr float kThiefResetDelay = 1.25f;
// Hit sounds come this long after the kill (after the Lazorz death starts, for Lazorz).
inline constexpr float kHitSoundDelay = 0.05f;
// A Lazorz kill freezes the enemy this long before its death plays, at this speed.
inline constexpr float kLazorzDeathDelay = 0.05f;
inline constexpr float kLazorzDeathTimeScale = 1.75f;
// The enemy's own Lazorz beam flies this long to the figure's glasses.
inline constexpr float kEnemyBeamSeconds = 0.1f;
// Uzi deaths: five particles, one every 0.05 s from the kill.
inline constexpr int kUziParticleCount = 5;
inline constexpr float kUziParticleInterval = 0.05f;
// A paint splatter stays, then fades, then goes.
inline constexpr float kSplatterHoldSeconds = 15.0f;
inline constexpr float kSplatterFadeSeconds = 10.0f;
inline constexpr int kSplatterFrames = 5; // "splatter1.png" to "splatter5.png"
inline constexpr float kSplatterSmallest = 0.6f;
inline constexpr float kSplatterLargest = 1.05f;

// Paintball colours, drawn uniformly.
inline constexpr std::array<kovra::Color3B, 8> kPaintColours{{
    {0, 252, 243},
    {0, 160, 252},
    {0, 255, 0},
    {24, 183, 11},
    {226, 128, 0},
    {162, 3, 254},
    {254, 3, 227},
    {238, 219, 5},
}};

// Z orders under the enemy (and, for beams, its parent).
inline constexpr int kSplatterZ = -50;
inline constexpr int kUziParticleZ = -10;
inline constexpr int kHitParticleZ = -10;
inline constexpr int kPaintHitParticleZ = 2;
inline constexpr int kBeamZ = -1;

// ---- Thief drops ---------------------------------------------------------------------------------

enum class ThiefDrop { Coins = 0, Item = 1, RareItem = 2 };

// The roll is uniform in 1 to kDropRollRange; at most kRareDropRolls of them drop a rare item and at
// most kItemDropRolls an item.
inline constexpr int kDropRollRange = 1000;
inline constexpr int kRareDropRolls = 5;
inline constexpr int kItemDropRolls = 15;
// Coins a thief drops, times the round's coin multiplier.
inline constexpr int kThiefCoins = 5;
// The drop's sound and text come this long after the kill.
inline constexpr float kDropShowDelay = 0.7f;

// One item per round at most: once one was won every thief drops coins; an empty list drops none.
constexpr ThiefDrop thiefDrop(int roll, int itemsWon, int rareItemsWon, std::size_t itemCount,
                              std::size_t rareItemCount) {
    if (itemsWon > 0 || rareItemsWon > 0) {
        return ThiefDrop::Coins;
    }
    if (roll <= kRareDropRolls && rareItemCount != 0) {
        return ThiefDrop::RareItem;
    }
    if (roll <= kItemDropRolls && itemCount != 0) {
        return ThiefDrop::Item;
    }
    return ThiefDrop::Coins;
}
