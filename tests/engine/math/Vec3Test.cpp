// Vec3: normalising, products and the in-place forms.
#include "engine/math/Vec3.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra {
namespace {

// The zero vector must come back unchanged rather than divided by a zero length. The second vector
// is already unit length (0.1296 + 0.2304 + 0.64 = 1), so exact equality shows normalize leaves it
// alone.
TEST(Vec3Test, NormalizeKeepsUnitAndZeroVectorsAsTheyAre) {
    const std::vector<Vec3> inputs = {Vec3(0.0f, 0.0f, 0.0f), Vec3(0.36f, 0.48f, 0.8f),
                                      Vec3(0.0f, -1.0f, 0.0f)};
    for (const Vec3& input : inputs) {
        // Prints the input vector so a failure shows which case it came from.
        SCOPED_TRACE(testing::Message() << input.x << "," << input.y << "," << input.z);
        Vec3 v = input;
        v.normalize();
        EXPECT_EQ(input.x, v.x);
        EXPECT_EQ(input.y, v.y);
        EXPECT_EQ(input.z, v.z);
    }
}

TEST(Vec3Test, NormalizeScalesToUnitLength) {
    // The length of (2, -3, 6) is sqrt(4 + 9 + 36) = 7, so each component is divided by 7.
    const Vec3 v = Vec3(2.0f, -3.0f, 6.0f).getNormalized();
    EXPECT_FLOAT_EQ(2.0f / 7.0f, v.x);
    EXPECT_FLOAT_EQ(-3.0f / 7.0f, v.y);
    EXPECT_FLOAT_EQ(6.0f / 7.0f, v.z);
}

TEST(Vec3Test, CrossFollowsTheRightHandRuleAndMayOverwriteAnInput) {
    struct Case {
        Vec3 a;
        Vec3 b;
        Vec3 expected;
    };
    // Third case: (2·6 − 3·5, 3·4 − 1·6, 1·5 − 2·4) = (−3, 6, −3).
    const std::vector<Case> cases = {
        {Vec3::UNIT_X, Vec3::UNIT_Y, Vec3::UNIT_Z},
        {Vec3::UNIT_Y, Vec3::UNIT_X, -Vec3::UNIT_Z},
        {Vec3(1.0f, 2.0f, 3.0f), Vec3(4.0f, 5.0f, 6.0f), Vec3(-3.0f, 6.0f, -3.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << "," << c.a.z);
        Vec3 product;
        Vec3::cross(c.a, c.b, &product);
        EXPECT_EQ(c.expected, product);
        Vec3 aliased = c.a;
        // The output is the first input here. The result stays right only if cross reads every
        // input component before it writes any of them.
        Vec3::cross(aliased, c.b, &aliased);
        EXPECT_EQ(c.expected, aliased);
    }
}

TEST(Vec3Test, ArithmeticAndMeasures) {
    const Vec3 a(1.0f, 2.0f, 3.0f);
    const Vec3 b(4.0f, 6.0f, 8.0f);
    Vec3 difference;
    // subtract(b, a) gives b − a = (3, 4, 5). That makes dot(a, b) = 4 + 12 + 24 = 40 and the
    // squared length 9 + 16 + 25 = 50.
    Vec3::subtract(b, a, &difference);
    EXPECT_EQ(Vec3(3.0f, 4.0f, 5.0f), difference);
    EXPECT_FLOAT_EQ(40.0f, Vec3::dot(a, b));
    EXPECT_FLOAT_EQ(50.0f, difference.lengthSquared());

    // (1,2,3) + (4,6,8) = (5,8,11), then minus a gives (4,6,8), then halving gives (2,3,4).
    Vec3 v = a;
    v.add(b);
    v.subtract(a);
    v.scale(0.5f);
    EXPECT_EQ(Vec3(2.0f, 3.0f, 4.0f), v);
    EXPECT_EQ(Vec3(5.0f, 8.0f, 11.0f), a + b);
    EXPECT_EQ(Vec3(2.0f, 4.0f, 6.0f), 2.0f * a);
}

} // namespace
} // namespace kovra
