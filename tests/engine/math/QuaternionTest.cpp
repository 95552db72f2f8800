// Quaternion: reading rotations out of matrices on every branch of the trace method.
#include "engine/math/Quaternion.h"
#include "engine/math/Mat4.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace kovra {
namespace {

using test::kPi;

// The rotation matrix of a unit quaternion, written out independently of the code under test.
Mat4 matrixOf(const Quaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return Mat4(1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0, //
                2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0, //
                2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), 0, //
                0, 0, 0, 1);
}

TEST(QuaternionTest, DefaultIsTheIdentity) {
    const Quaternion q;
    EXPECT_EQ(Quaternion(0, 0, 0, 1), q);
    EXPECT_TRUE(q.isIdentity());
    EXPECT_EQ(Quaternion::identity(), q);
}

TEST(QuaternionTest, FromRotationMatrixRoundTripsOnEveryBranch) {
    struct Case {
        Vec3 axis;
        float angle;
    };
    // Half turns have a trace of zero and take the largest-diagonal branches.
    const std::vector<Case> cases = {
        {Vec3(1, 0, 0), 0.7f}, {Vec3(0, 1, 1), 2.0f}, {Vec3(1, 0, 0), kPi},  {Vec3(0, 1, 0), kPi},
        {Vec3(0, 0, 1), kPi},  {Vec3(1, 1, 0), 3.1f}, {Vec3(0, 1, 3), 3.0f}, {Vec3(2, 0, 1), -3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.axis.x << "," << c.axis.y << "," << c.axis.z << " by " << c.angle);
        Quaternion expected;
        Quaternion::createFromAxisAngle(c.axis, c.angle, &expected);
        Quaternion actual;
        Quaternion::createFromRotationMatrix(matrixOf(expected), &actual);
        // q and -q are the same rotation.
        const float sign = (actual.x * expected.x + actual.y * expected.y + actual.z * expected.z +
                            actual.w * expected.w) < 0
                               ? -1.0f
                               : 1.0f;
        EXPECT_NEAR(expected.x, sign * actual.x, 1e-5f);
        EXPECT_NEAR(expected.y, sign * actual.y, 1e-5f);
        EXPECT_NEAR(expected.z, sign * actual.z, 1e-5f);
        EXPECT_NEAR(expected.w, sign * actual.w, 1e-5f);
    }
}

TEST(QuaternionTest, FromSingularMatrixLeavesTheOutputAlone) {
    const Quaternion untouched(0.5f, 0.5f, 0.5f, 0.5f);
    Quaternion q = untouched;
    Quaternion::createFromRotationMatrix(Mat4::ZERO, &q);
    EXPECT_EQ(untouched, q);
}

} // namespace
} // namespace kovra
