// The double-coins timer's numbers and its small rules: the wait schedule, the check and wait multiples
// of the save's timer keys, and reading those keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "st3" and "st4" hold "st1" and "st2" times this; a pair that does not match counts as no time.
inline constexpr std::int64_t kBonusCheckMultiple = 7;
// "st5" holds the wait in seconds times this.
inline constexpr int kBonusWaitMultiple = 3;
// The waits between bonus rounds, growing one step after each bonus round.
inline constexpr std::array<int, 4> kBonusWaits{3600, 7200, 14400, 28800};
// The wait when "st5" holds no valid one (its reset value among them).
inline constexpr int kBonusFallbackWait = 28800;
// After this many rounds in all, or fewer, the wait goes back to the first step.
inline constexpr int kBonusShortWaitRounds = 4;
// timeUntilBonus while no bonus round has ended on this save.
inline constexpr std::int64_t kNoBonusTime = 9999999999;
// The second reminder follows the first by two days.
inline constexpr std::int64_t kSecondReminderDelay = 172800;

// getWaitTime: 0 while no bonus round was played; else "st5" over the wait multiple when it lies
// within the schedule, else the fallback.
int bonusWait(int bonusRoundsPlayed, int storedWait);
// The wait that follows a bonus round; empty when "st5" stays as it is (the last step or the
// fallback).
std::optional<int> nextBonusWait(int combinedRounds, int oldWait);
// A timer key's decimal text as a 64-bit number; 0 for anything else (overflow included).
std::int64_t parseTimerSeconds(std::string_view text);
// The value when its check copy matches it (check divided by the multiple, truncating), else 0.
std::int64_t checkedTimerSeconds(std::int64_t value, std::int64_t check);
// "Next double coins\nround in N hour(s)."
std::string nextBonusMessage(int wait);
