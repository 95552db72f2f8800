// The save checksum as a function of the covered values, and the wrapping addition of the save.
#include "game/shell/SaveFile.h"

#include "game/shell/SaveKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The test assumes the two offer keys are the last two of kChecksumCoveredKeys, so a reset save
// holds zero in every slot but those.
std::vector<std::int32_t> resetCoveredValues() {
    std::vector<std::int32_t> values(kChecksumCoveredKeys.size(), 0);
    values[values.size() - 2] = kFacebookOfferUnclaimed;
    values[values.size() - 1] = kTwitterOfferUnclaimed;
    return values;
}

TEST(SaveChecksum, OrderDoesNotMatterButTheNumberOfKeysDoes) {
    std::vector<std::int32_t> values = resetCoveredValues();
    values[3] = 1200;
    values[10] = 57;
    const SaveChecksum signature = computeSaveChecksum(values);
    // Reversing keeps the sum and the count, and the signature must not change.
    std::reverse(values.begin(), values.end());
    EXPECT_EQ(computeSaveChecksum(values), signature);
    // Appending a zero leaves the sum as it was but raises the count, so the count itself enters
    // the checksum.
    values.push_back(0);
    EXPECT_NE(computeSaveChecksum(values), signature);
    // Dropping the appended zero and the last covered value leaves one key fewer than the reset
    // save.
    values.resize(values.size() - 2);
    EXPECT_NE(computeSaveChecksum(values), signature);
}

// Any edit that moves the mean changes both values; smaller edits pass unseen (tamper detection only).
TEST(SaveChecksum, EveryEditThatMovesTheMeanIsSeenInBothValues) {
    const std::vector<std::int32_t> reset = resetCoveredValues();
    const SaveChecksum signature = computeSaveChecksum(reset);
    for (std::size_t key = 0; key < reset.size(); ++key) {
        SCOPED_TRACE(kChecksumCoveredKeys[key]);
        std::vector<std::int32_t> edited = reset;
        // Adding the number of covered keys to one value raises the mean by exactly one. With n
        // keys, +n moves the sum by n and the mean by 1.
        edited[key] += static_cast<std::int32_t>(reset.size());
        const SaveChecksum changed = computeSaveChecksum(edited);
        EXPECT_NE(changed.first, signature.first);
        EXPECT_NE(changed.second, signature.second);
    }
    std::vector<std::int32_t> small = reset;
    // A rise of 1 moves the sum by 1, less than one step of the mean, and the signature is
    // expected to stay the same. Index 10 needs at least 11 covered keys.
    small[10] += 1;
    EXPECT_EQ(computeSaveChecksum(small), signature);
}

TEST(SaveChecksum, HugeAndNegativeValuesWrapWithoutUndefinedBehaviour) {
    // Filling with INT_MAX, then mixing in INT_MIN and -1, makes the sums overflow. Computing
    // twice checks that the result is the same each time.
    std::vector<std::int32_t> values(kChecksumCoveredKeys.size(), INT_MAX);
    values[0] = INT_MIN;
    values[1] = -1;
    const SaveChecksum first = computeSaveChecksum(values);
    EXPECT_EQ(computeSaveChecksum(values), first);
    // An empty list must give the value-initialised pair.
    EXPECT_EQ(computeSaveChecksum({}), SaveChecksum{});
}

TEST(SaveChecksum, WrappingAddition) {
    struct Case {
        int a;
        int b;
        int sum;
    };
    const Case cases[] = {
        {2, 3, 5}, {-5, 3, -2}, {INT_MAX, 1, INT_MIN}, {INT_MIN, -1, INT_MAX}, {INT_MAX, INT_MAX, -2}};
    for (const Case& c : cases) {
        EXPECT_EQ(wrappingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
    }
}

} // namespace
