// The double-coins timer's rules, row by row: the stored wait, the next wait, the timer keys' reading
// and the message after a bonus round.
#include "game/shell/BonusSchedule.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Stored waits are seconds times this multiple.
constexpr int m = kBonusWaitMultiple;

struct WaitRow {
    int bonusRounds;
    int stored;
    int wait;
};

// With no bonus rounds played the wait is 0, whatever is stored. Otherwise a stored value on the
// schedule reads as its hours, such as 7200 * m giving 7200. Values off the schedule, like 3600 *
// m - 1, 100 or a negative wait, fall back to 28800.
TEST(BonusScheduleTest, StoredWaitReadsWithinTheScheduleElseTheFallback) {
    const WaitRow rows[] = {
        {0, 3600 * m, 0},
        {0, 100, 0},
        {1, 3600 * m, 3600},
        {1, 3600 * m - 1, 28800},
        {1, 28800 * m + m - 1, 28800},
        {1, 28800 * m + m, 28800},
        {1, 7200 * m, 7200},
        {1, 100, 28800},
        {5, -3600 * m, 28800},
    };
    for (const WaitRow& row : rows) {
        EXPECT_EQ(bonusWait(row.bonusRounds, row.stored), row.wait) << row.bonusRounds << " " << row.stored;
    }
}

struct NextRow {
    int combinedRounds;
    int oldWait;
    std::optional<int> next;
};

// With 3 or 4 rounds played the wait returns to an hour. With 10 it doubles one step, up to 28800,
// after which there is no next wait. A wait off the schedule, such as 12345, also gives none.
TEST(BonusScheduleTest, TheWaitGrowsOneStepAndReturnsToAnHourWhileFewRoundsWerePlayed) {
    const NextRow rows[] = {
        {3, 28800, 3600},   {4, 14400, 3600},          {10, 3600, 7200},         {10, 7200, 14400},
        {10, 14400, 28800}, {10, 28800, std::nullopt}, {5, 12345, std::nullopt},
    };
    for (const NextRow& row : rows) {
        EXPECT_EQ(nextBonusWait(row.combinedRounds, row.oldWait), row.next)
            << row.combinedRounds << " " << row.oldWait;
    }
}

// Only plain decimal digits with an optional minus sign are read. A lone '+', a leading space,
// hex, a fraction, trailing letters, empty text and values too big for 64 bits all give 0.
TEST(BonusScheduleTest, TimerKeysReadAsDecimal64BitNumbersOrZero) {
    EXPECT_EQ(parseTimerSeconds("12345"), 12345);
    EXPECT_EQ(parseTimerSeconds("-40"), -40);
    EXPECT_EQ(parseTimerSeconds("12141852030"), 12141852030) << "seconds since 1970 times the multiple";
    EXPECT_EQ(parseTimerSeconds("99999999999999999999"), 0) << "overflow";
    for (const char* bad : {"", "12a", " 12", "0x10", "1.5", "+"}) {
        EXPECT_EQ(parseTimerSeconds(bad), 0) << bad;
    }
}

// The copy, divided by kBonusCheckMultiple, must equal the value. So 1000 * k + k - 1 still
// passes, while 1001 * k gives 0.
TEST(BonusScheduleTest, ACheckCopyMustMatchItsValue) {
    EXPECT_EQ(checkedTimerSeconds(1000, 1000 * kBonusCheckMultiple), 1000);
    EXPECT_EQ(checkedTimerSeconds(1000, 1000 * kBonusCheckMultiple + kBonusCheckMultiple - 1), 1000)
        << "the division truncates";
    EXPECT_EQ(checkedTimerSeconds(1000, 1001 * kBonusCheckMultiple), 0);
    EXPECT_EQ(checkedTimerSeconds(1712000000, 1712000000LL * kBonusCheckMultiple), 1712000000)
        << "beyond 32 bits";
    EXPECT_EQ(checkedTimerSeconds(0, 0), 0);
}

// The message shows whole hours, so 3600 gives "1 hour" and the plural starts at 2.
TEST(BonusScheduleTest, TheMessageCountsWholeHoursWithThePluralFromTwo) {
    EXPECT_EQ(nextBonusMessage(3600), "Next double coins\nround in 1 hour.");
    EXPECT_EQ(nextBonusMessage(7200), "Next double coins\nround in 2 hours.");
    EXPECT_EQ(nextBonusMessage(14400), "Next double coins\nround in 4 hours.");
    EXPECT_EQ(nextBonusMessage(28800), "Next double coins\nround in 8 hours.");
}

} // namespace
