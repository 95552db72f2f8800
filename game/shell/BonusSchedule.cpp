// The double-coins timer's rules.
#include "game/shell/BonusSchedule.h"

#include <algorithm>
#include <charconv>

int bonusWait(int bonusRoundsPlayed, int storedWait) {
    if (bonusRoundsPlayed < 1) {
        return 0;
    }
    // The division truncates: 10800 and 10801 both give 3600. Only the range is checked, so an
    // in-between value such as 5000 is kept. Anything outside 3600–28800 gives 28800.
    const int wait = storedWait / kBonusWaitMultiple;
    return wait < kBonusWaits.front() || wait > kBonusWaits.back() ? kBonusFallbackWait : wait;
}

std::optional<int> nextBonusWait(int combinedRounds, int oldWait) {
    // With four rounds or fewer the wait goes back to the first step, whatever the old wait was.
    if (combinedRounds <= kBonusShortWaitRounds) {
        return kBonusWaits.front();
    }
    // The last step is excluded from the search. Finding 7200 returns 14400, while 28800 or an
    // unlisted wait returns nothing.
    const auto step = std::find(kBonusWaits.begin(), kBonusWaits.end() - 1, oldWait);
    if (step == kBonusWaits.end() - 1) {
        return std::nullopt;
    }
    return *(step + 1);
}

std::int64_t parseTimerSeconds(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, trailing characters or overflow give 0. A leading minus is accepted.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::int64_t checkedTimerSeconds(std::int64_t value, std::int64_t check) {
    // Because the division truncates, value 5 passes with any check from 35 to 41.
    return value == check / kBonusCheckMultiple ? value : 0;
}

std::string nextBonusMessage(int wait) {
    constexpr int kSecondsPerHour = 3600;
    // Hours are truncated: 5400 gives "1 hour." and 7200 gives "2 hours.".
    return "Next double coins\nround in " + std::to_string(wait / kSecondsPerHour) + " hour" +
           (wait >= 2 * kSecondsPerHour ? "s" : "") + ".";
}
