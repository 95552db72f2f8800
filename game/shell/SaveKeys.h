// The save data's keys in the key-value store: what a reset writes, what the checksum covers, and the
// checksum's constants. Values and order are part of the save format: changing them invalidates every
// save.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One value a reset writes.
struct SaveResetValue {
    enum class Kind { Integer, Boolean };

    std::string_view key;
    Kind kind;
    int value; // 0 or 1 for booleans
};

// Unclaimed markers of the two free-coin offers: a claim writes 50 to 100 over them.
inline constexpr int kFacebookOfferUnclaimed = 7341;
inline constexpr int kTwitterOfferUnclaimed = 9127;

inline constexpr std::string_view kFacebookOfferKey = "of1";
inline constexpr std::string_view kTwitterOfferKey = "of2";
inline constexpr std::string_view kFormatKey = "v1";
inline constexpr std::string_view kCoinsKey = "c1";
inline constexpr std::string_view kChecksumKeys[2] = {"c2", "c3"};
inline constexpr std::string_view kCoinsEarnedKey = "l6";
inline constexpr std::string_view kMusicKey = "music";
inline constexpr std::string_view kEffectsKey = "sfx";

// The keys of match placings 1 to 4; a stored value above the limit reads as 0.
inline constexpr std::array<std::string_view, 4> kMatchPlaceKeys{"l8", "l9", "l10", "l11"};
inline constexpr int kMatchPlaceLimit = 99999;
inline constexpr std::string_view kAlertsKey = "alerts";
// The bonus-round timer: the boot clock and the internet time when the last bonus round ended, their
// check copies, the next wait (times the wait multiple) and the bonus rounds played.
inline constexpr std::string_view kBonusEndClockKey = "st1";
inline constexpr std::string_view kBonusEndTimeKey = "st2";
inline constexpr std::string_view kBonusEndClockCheckKey = "st3";
inline constexpr std::string_view kBonusEndTimeCheckKey = "st4";
inline constexpr std::string_view kBonusWaitKey = "st5";
inline constexpr std::string_view kBonusRoundsKey = "l7";
inline constexpr std::string_view kSingleRoundsKey = "l2";
inline constexpr std::string_view kOnlineRoundsKey = "l3";

// The equipped items ("e") and new-item masks ("n") in the order shoes, glasses, face, hair, hat,
// torso, weapon.
inline constexpr std::array<std::string_view, 7> kEquippedKeys{"e4", "e3", "e2", "e6", "e1", "e5", "e7"};
inline constexpr std::array<std::string_view, 7> kNewItemMaskKeys{"n4", "n3", "n2", "n6", "n1", "n5", "n7"};

// The lifetime statistics, which no reset touches.
inline constexpr std::array<std::string_view, 11> kLifetimeKeys{"l1", "l2", "l3", "l4",  "l5", "l6",
                                                                "l7", "l8", "l9", "l10", "l11"};
// Flags a reset leaves too: the share reminder shown, and the versus mode unlocked.
inline constexpr std::string_view kShareRemindKey = "shareRemind";
inline constexpr std::string_view kMultiUnlockedKey = "multiUnlocked";

// Whether the save keeps the key for the game: what a reset writes, the lifetime statistics and the
// flags above. A save that would pass its bound leaves other keys out, never these.
bool isGameSaveKey(const std::string& key);

// Everything a reset writes, in the order it writes it. The lifetime statistics ("l" keys),
// "shareRemind" and "multiUnlocked" are never reset.
const std::array<SaveResetValue, 61>& saveResetValues();

// The keys the checksum covers, in reading order.
inline constexpr std::array<std::string_view, 34> kChecksumCoveredKeys{
    "s1", "s2",  "s3", "s4",  "s5", "s6",  "s7",  "s8",  "s9",  "s10", "c1", "e5",
    "e2", "e3",  "e1", "e6",  "e4", "e7",  "o5",  "o2",  "o3",  "o1",  "o6", "o4",
    "o7", "o12", "o9", "o10", "o8", "o13", "o11", "o14", "of1", "of2",
};

// The checksum's constants: the multiplier is far larger than the divisors, so that every change of
// the mean changes both values.
inline constexpr std::uint32_t kChecksumMultiplier = 7919;
inline constexpr std::uint32_t kChecksumFirstDivisor = 3;
inline constexpr std::uint32_t kChecksumSecondDivisor = 7;
inline constexpr std::uint32_t kChecksumFactor = 13;
