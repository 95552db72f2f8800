// Vec2: normalising, tolerant comparison, angles, rotation and the derived vectors.
#include "engine/math/Vec2.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <vector>

namespace kovra {
namespace {

using test::kPi;

void expectNear(const Vec2& expected, const Vec2& actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
}

TEST(Vec2Test, NormalizeKeepsUnitAndZeroVectorsAsTheyAre) {
    struct Case {
        Vec2 input;
        Vec2 expected;
    };
    const std::vector<Case> cases = {
        {Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f)},
        {Vec2(0.6f, 0.8f), Vec2(0.6f, 0.8f)}, // squared length is exactly 1
        {Vec2(-1.0f, 0.0f), Vec2(-1.0f, 0.0f)},
        {Vec2(1e-38f, 0.0f), Vec2(1e-38f, 0.0f)}, // its squared length underflows to zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input.x << "," << c.input.y);
        Vec2 v = c.input;
        // Components are compared with exact float equality, so normalize must leave these inputs
        // unchanged bit for bit.
        v.normalize();
        EXPECT_EQ(c.expected.x, v.x);
        EXPECT_EQ(c.expected.y, v.y);
    }
}

TEST(Vec2Test, NormalizeScalesToUnitLength) {
    // (-1e-18)^2 = 1e-36 is still a normal float, above about 1.18e-38, so this tiny vector is
    // scaled instead of being left alone.
    const std::vector<Vec2> inputs = {Vec2(3.0f, 4.0f), Vec2(-1e-18f, 0.0f), Vec2(0.0f, -7.0f)};
    for (const Vec2& input : inputs) {
        SCOPED_TRACE(testing::Message() << input.x << "," << input.y);
        const Vec2 unit = input.getNormalized();
        EXPECT_NEAR(1.0f, unit.length(), 1e-6f);
        // A cross product near zero means the two vectors are parallel, and the positive dot
        // product below rules out the opposite direction.
        EXPECT_NEAR(0.0f, unit.cross(input) / input.length(), 1e-6f); // same direction
        EXPECT_GT(unit.dot(input), 0.0f);
    }
}

TEST(Vec2Test, EqualsUsesTheFloatEpsilon) {
    struct Case {
        Vec2 a;
        Vec2 b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {Vec2(0.0f, 0.0f), Vec2(1e-7f, 0.0f), true},  {Vec2(0.0f, 0.0f), Vec2(2e-7f, 0.0f), false},
        {Vec2(0.0f, 0.0f), Vec2(0.0f, -1e-7f), true}, {Vec2(0.0f, 0.0f), Vec2(0.0f, -2e-7f), false},
        {Vec2(5.0f, 5.0f), Vec2(5.0f, 5.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.x << "," << c.b.y);
        // Both call orders are checked, so equals must be symmetric: within 1e-7 counts as equal,
        // and 2e-7 does not.
        EXPECT_EQ(c.equal, c.a.equals(c.b));
        EXPECT_EQ(c.equal, c.b.equals(c.a));
    }
}

TEST(Vec2Test, FuzzyEqualsIncludesTheVariance) {
    const Vec2 a(1.0f, 1.0f);
    // The bound is inclusive and is applied to each component: a difference of 0.5 passes, 0.6
    // fails, and a variance of 0 rejects even 1e-3.
    EXPECT_TRUE(a.fuzzyEquals(Vec2(1.5f, 0.5f), 0.5f));
    EXPECT_FALSE(a.fuzzyEquals(Vec2(1.5f, 0.4f), 0.5f));
    EXPECT_FALSE(a.fuzzyEquals(Vec2(1.0f, 1.0f + 1e-3f), 0.0f));
}

TEST(Vec2Test, AnglesAreCounterClockwiseFromTheXAxis) {
    EXPECT_FLOAT_EQ(kPi / 2, Vec2(0.0f, 3.0f).getAngle());
    EXPECT_FLOAT_EQ(kPi, Vec2(-1.0f, 0.0f).getAngle());
    // The two-argument form is the signed angle from this vector to the other: (1, 0) to (0, 5) is
    // +pi/2, and (2, 0) to (0, -1) is -pi/2. The zero vector gives 0.
    EXPECT_FLOAT_EQ(kPi / 2, Vec2(1.0f, 0.0f).getAngle(Vec2(0.0f, 5.0f)));
    EXPECT_FLOAT_EQ(-kPi / 2, Vec2(2.0f, 0.0f).getAngle(Vec2(0.0f, -1.0f)));
    EXPECT_FLOAT_EQ(0.0f, Vec2(0.0f, 0.0f).getAngle(Vec2(1.0f, 0.0f)));
    expectNear(Vec2(0.0f, 1.0f), Vec2::forAngle(kPi / 2));
}

TEST(Vec2Test, RotationsTurnAroundThePivot) {
    Vec2 v(2.0f, 1.0f);
    // Taken relative to the pivot (1, 1), the point (2, 1) is (1, 0); a quarter turn makes it (0,
    // 1), and adding the pivot back gives (1, 2). rotate changes v in place, while rotateByAngle
    // returns a new vector.
    v.rotate(Vec2(1.0f, 1.0f), kPi / 2);
    expectNear(Vec2(1.0f, 2.0f), v);
    expectNear(Vec2(-1.0f, 0.0f), Vec2(1.0f, 0.0f).rotateByAngle(Vec2::ZERO, kPi));
    // Complex multiplication by (0, 2): a quarter turn and twice the length.
    expectNear(Vec2(-2.0f, 2.0f), Vec2(1.0f, 1.0f).rotate(Vec2(0.0f, 2.0f)));
}

TEST(Vec2Test, ClampKeepsComponentsWithinBounds) {
    struct Case {
        Vec2 input;
        Vec2 min;
        Vec2 max;
        Vec2 expected;
    };
    const std::vector<Case> cases = {
        {Vec2(5.0f, -5.0f), Vec2(0.0f, 0.0f), Vec2(1.0f, 1.0f), Vec2(1.0f, 0.0f)},
        {Vec2(0.5f, 0.25f), Vec2(0.0f, 0.0f), Vec2(1.0f, 1.0f), Vec2(0.5f, 0.25f)},
        {Vec2(0.5f, 0.5f), Vec2(1.0f, 1.0f), Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f)}, // reversed bounds: max wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input.x << "," << c.input.y);
        EXPECT_EQ(c.expected, c.input.getClampPoint(c.min, c.max));
    }
}

TEST(Vec2Test, DerivedVectors) {
    const Vec2 a(2.0f, 3.0f);
    const Vec2 b(4.0f, -1.0f);
    // The midpoint of (2, 3) and (4, -1) is (3, 1). The projection onto (5, 0) is (10 / 25) * (5,
    // 0) = (2, 0). getPerp gives (-y, x) and getRPerp gives (y, -x). The cross product is 2*-1 -
    // 3*4 = -14, and the distance is sqrt(2^2 + 4^2).
    EXPECT_EQ(Vec2(3.0f, 1.0f), a.getMidpoint(b));
    EXPECT_EQ(a, a.lerp(b, 0.0f));
    EXPECT_EQ(b, a.lerp(b, 1.0f));
    EXPECT_EQ(Vec2(2.0f, 0.0f), a.project(Vec2(5.0f, 0.0f)));
    EXPECT_EQ(Vec2(-3.0f, 2.0f), a.getPerp());
    EXPECT_EQ(Vec2(3.0f, -2.0f), a.getRPerp());
    EXPECT_FLOAT_EQ(-14.0f, a.cross(b));
    EXPECT_FLOAT_EQ(5.0f, a.dot(b));
    EXPECT_FLOAT_EQ(std::sqrt(20.0f), a.distance(b));
}

TEST(Vec2Test, Operators) {
    Vec2 v(1.0f, 2.0f);
    // (1, 2) + (1, 1) = (2, 3), times 2 is (4, 6), minus (2, 2) is (2, 4), and divided by 2 is
    // back to (1, 2).
    v += Vec2(1.0f, 1.0f);
    v *= 2.0f;
    v -= Vec2(2.0f, 2.0f);
    v /= 2.0f;
    EXPECT_EQ(Vec2(1.0f, 2.0f), v);
    EXPECT_EQ(Vec2(-2.0f, -4.0f), -(2.0f * v));
    EXPECT_EQ(Vec2(0.5f, 1.0f), v / 2.0f);
    EXPECT_NE(v, Vec2::ZERO);
    EXPECT_TRUE(Vec2::ZERO.isZero());
}

TEST(Vec2Test, LessThanOrdersByXThenY) {
    std::vector<Vec2> points = {Vec2(1.0f, 5.0f), Vec2(0.0f, 9.0f), Vec2(1.0f, -5.0f), Vec2(0.0f, 1.0f)};
    // std::sort needs a strict weak ordering, so x is compared first, then y, and equal points are
    // not less than each other.
    std::sort(points.begin(), points.end());
    const std::vector<Vec2> expected = {Vec2(0.0f, 1.0f), Vec2(0.0f, 9.0f), Vec2(1.0f, -5.0f),
                                        Vec2(1.0f, 5.0f)};
    EXPECT_EQ(expected, points);
    EXPECT_FALSE(Vec2(1.0f, 1.0f) < Vec2(1.0f, 1.0f));
}

TEST(Vec2Test, AnchorConstants) {
    struct Case {
        Vec2 anchor;
        Vec2 expected;
    };
    // Anchors lie in the unit square with y pointing up, so top is y = 1 and right is x = 1.
    const std::vector<Case> cases = {
        {Vec2::ANCHOR_MIDDLE, Vec2(0.5f, 0.5f)},        {Vec2::ANCHOR_BOTTOM_LEFT, Vec2(0.0f, 0.0f)},
        {Vec2::ANCHOR_TOP_LEFT, Vec2(0.0f, 1.0f)},      {Vec2::ANCHOR_BOTTOM_RIGHT, Vec2(1.0f, 0.0f)},
        {Vec2::ANCHOR_TOP_RIGHT, Vec2(1.0f, 1.0f)},     {Vec2::ANCHOR_MIDDLE_RIGHT, Vec2(1.0f, 0.5f)},
        {Vec2::ANCHOR_MIDDLE_LEFT, Vec2(0.0f, 0.5f)},   {Vec2::ANCHOR_MIDDLE_TOP, Vec2(0.5f, 1.0f)},
        {Vec2::ANCHOR_MIDDLE_BOTTOM, Vec2(0.5f, 0.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.anchor);
    }
}

} // namespace
} // namespace kovra
