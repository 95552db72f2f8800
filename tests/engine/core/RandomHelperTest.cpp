// Tests of the process-wide random engine: seeding for tests, the drawing formulas and their ranges.
#include "engine/core/RandomHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace kovra {
namespace {

constexpr int kDraws = 2000;

// Every test starts from a known state, whatever other tests drew before.
class RandomHelperTest : public testing::Test {
protected:
    // Seeding before every test gives each test the same starting state, whatever order the tests
    // run in and whatever earlier tests drew from the shared engine.
    void SetUp() override { RandomHelper::seedForTesting(7); }
};

// The loop interleaves all three drawing functions, giving 150 values from the one shared engine,
// so the repeat check covers them all. A double holds each int and float result exactly, so equal
// sequences compare equal.
std::vector<double> drawMixedSequence() {
    std::vector<double> draws;
    for (int i = 0; i < 50; ++i) {
        draws.push_back(RandomHelper::random_int(0, 1000));
        draws.push_back(RandomHelper::random_real(-1.0f, 1.0f));
        draws.push_back(rand_0_1());
    }
    return draws;
}

TEST_F(RandomHelperTest, SeedingRepeatsTheSequence) {
    RandomHelper::seedForTesting(1234);
    const std::vector<double> first = drawMixedSequence();
    RandomHelper::seedForTesting(1234);
    EXPECT_EQ(drawMixedSequence(), first);
    // A seed one apart must give a different sequence, so the seed really reaches the engine.
    RandomHelper::seedForTesting(1235);
    EXPECT_NE(drawMixedSequence(), first);
}

// The engine is the standard mt19937: seeded with its default seed, its first output is fixed.
TEST_F(RandomHelperTest, EngineIsTheStandardMersenneTwister) {
    // Both calls return the same object, so every draw in the process comes from this one engine.
    EXPECT_EQ(&RandomHelper::getEngine(), &RandomHelper::getEngine());
    RandomHelper::seedForTesting(5489);
    EXPECT_EQ(RandomHelper::getEngine()(), 3499211612u);
}

TEST_F(RandomHelperTest, RealDrawScalesOneEngineOutput) {
    RandomHelper::seedForTesting(5489);
    // random_real maps one 32-bit output u to min + (max - min) * u / 2^32. With u = 3499211612
    // this is about -1 + 2 * 0.8147 = 0.6294. The double overload is used here, so no float
    // rounding blurs the check.
    EXPECT_DOUBLE_EQ(RandomHelper::random_real(-1.0, 1.0), -1.0 + 2.0 * (3499211612.0 / 4294967296.0));
}

TEST_F(RandomHelperTest, RealDrawsStayInRange) {
    bool sawNegative = false;
    bool sawPositive = false;
    for (int i = 0; i < kDraws; ++i) {
        const float value = RandomHelper::random_real(-1.0f, 1.0f);
        ASSERT_GE(value, -1.0f);
        ASSERT_LT(value, 1.0f);
        sawNegative |= value < 0.0f;
        sawPositive |= value > 0.0f;
    }
    EXPECT_TRUE(sawNegative && sawPositive);
}

// The largest outputs scale to just below 1, which float arithmetic rounds up to 1: the upper bound
// is still never reached.
TEST_F(RandomHelperTest, RealDrawsNeverReachTheUpperBound) {
    struct Case {
        std::uint32_t draw;
        float min;
        float max;
    };
    // 0xFFFFFFFF / 2^32 is 1 - 2^-32, and 0xFFFFFF80 gives 1 - 2^-25. Scaled as a float, both
    // become exactly max. The test expects realFromDraw to return the float just below max in
    // these cases instead.
    const Case cases[] = {{0xFFFFFFFFu, 0.0f, 1.0f},
                          {0xFFFFFF80u, 0.0f, 1.0f},
                          {0xFFFFFFFFu, -1.0f, 1.0f},
                          {0xFFFFFFFFu, 50.0f, 100.0f},
                          {0xFFFFFFFFu, 0.0f, 360.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.draw << " in " << c.min << ".." << c.max);
        const float value = RandomHelper::realFromDraw(c.draw, c.min, c.max);
        EXPECT_LT(value, c.max);
        EXPECT_EQ(value, std::nextafter(c.max, c.min));
    }
    // Draw 0 gives exactly min.
    EXPECT_EQ(RandomHelper::realFromDraw(0u, 2.0f, 3.0f), 2.0f);
    // An empty range, where min equals max, gives min itself and not the float below it.
    EXPECT_EQ(RandomHelper::realFromDraw(0xFFFFFFFFu, 4.0f, 4.0f), 4.0f);
    // The double overload near 1e9, where a step of 1 is still representable, also stays below
    // max.
    EXPECT_LT(RandomHelper::realFromDraw(0xFFFFFFFFu, 1e9, 1e9 + 1.0), 1e9 + 1.0);
}

struct IntRangeCase {
    int min;
    int max;
};

TEST_F(RandomHelperTest, IntDrawsIncludeBothBounds) {
    // {7, 7} has a single value. In {5, 3} the bounds are reversed, and both ends must still be
    // reached inclusively, which is why low and high are taken with min and max.
    for (const IntRangeCase& range : std::vector<IntRangeCase>{{3, 5}, {-2, 2}, {7, 7}, {5, 3}}) {
        SCOPED_TRACE(testing::Message() << range.min << ".." << range.max);
        const int low = std::min(range.min, range.max);
        const int high = std::max(range.min, range.max);
        std::set<int> seen;
        for (int i = 0; i < kDraws; ++i) {
            seen.insert(RandomHelper::random_int(range.min, range.max));
        }
        EXPECT_EQ(*seen.begin(), low);
        EXPECT_EQ(*seen.rbegin(), high);
        // With 2000 draws, every value of these ranges of at most five values must appear, not
        // just the two ends.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(high - low + 1));
    }
}

TEST_F(RandomHelperTest, FreeFunctionsStayInRange) {
    for (int i = 0; i < kDraws; ++i) {
        // The int overload includes both bounds, while the float overload, rand_0_1 and
        // rand_minus1_1 exclude their upper bound.
        const int whole = random(10, 12);
        ASSERT_GE(whole, 10);
        ASSERT_LE(whole, 12);
        const float real = random(2.0f, 3.0f);
        ASSERT_GE(real, 2.0f);
        ASSERT_LT(real, 3.0f);
        const float unit = rand_0_1();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LT(unit, 1.0f);
        const float signedUnit = rand_minus1_1();
        ASSERT_GE(signedUnit, -1.0f);
        ASSERT_LT(signedUnit, 1.0f);
    }
}

} // namespace
} // namespace kovra
