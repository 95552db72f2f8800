// What the game relies on of the random engine: the standard engine, uniform integers over the closed
// ranges the game draws from, and uniform reals that never reach their upper bound.
#include "engine/core/RandomHelper.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace kovra {
namespace {

TEST(RandomContract, TheClosedRangesTheGameDrawsFromAreCoveredToBothEnds) {
    RandomHelper::seedForTesting(2024);
    const std::pair<int, int> ranges[] = {{1, 1000}, {1, 100}, {50, 100}, {1, 5}, {1, 4},
                                          {1, 3},    {0, 7},   {0, 360},  {0, 0}, {0, 5}};
    for (const auto& [low, high] : ranges) {
        SCOPED_TRACE(testing::Message() << low << ".." << high);
        std::set<int> seen;
        for (int draw = 0; draw < 40000; ++draw) {
            std::uniform_int_distribution<int> distribution(low, high);
            const int value = distribution(RandomHelper::getEngine());
            ASSERT_GE(value, low);
            ASSERT_LE(value, high);
            seen.insert(value);
        }
        EXPECT_EQ(*seen.begin(), low);
        EXPECT_EQ(*seen.rbegin(), high);
    }
}

TEST(RandomContract, RealsStayBelowTheirUpperBound) {
    RandomHelper::seedForTesting(7);
    const std::pair<float, float> ranges[] = {{0.0f, 1.0f}, {-1.0f, 1.0f}, {0.5f, 2.5f}};
    for (const auto& [low, high] : ranges) {
        for (int draw = 0; draw < 20000; ++draw) {
            const float value = RandomHelper::random_real(low, high);
            ASSERT_GE(value, low);
            ASSERT_LT(value, high);
        }
    }
    EXPECT_LT(RandomHelper::realFromDraw(0xFFFFFFFFu, 0.0f, 1.0f), 1.0f);
}

} // namespace
} // namespace kovra
