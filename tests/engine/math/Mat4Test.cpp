// Mat4: layout, products, builders, inversion, transforms and decomposition; and the raw kernels.
#include "engine/math/Mat4.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace kovra {
namespace {

using test::kPi;

// The default tolerance of 1e-5 absorbs trig and division rounding. The element index in a failure
// message refers to column-major storage.
void expectMatrixNear(const Mat4& expected, const Mat4& actual, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(expected.m[i], actual.m[i], tolerance) << "element " << i;
    }
}

// A matrix that no builder produces, to see whether an output was written at all.
Mat4 sentinel() {
    Mat4 m;
    for (int i = 0; i < 16; ++i) {
        // The values 100 to 115 fill all 16 entries.
        m.m[i] = 100.0f + static_cast<float>(i);
    }
    return m;
}

// These helpers wrap the static builders, which write through an out pointer, so that a test can
// use the result as an expression.
Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

Mat4 scaling(float x, float y, float z) {
    Mat4 m;
    Mat4::createScale(x, y, z, &m);
    return m;
}

Mat4 rotationX(float angle) {
    Mat4 m;
    Mat4::createRotationX(angle, &m);
    return m;
}

Mat4 rotationY(float angle) {
    Mat4 m;
    Mat4::createRotationY(angle, &m);
    return m;
}

Mat4 rotationZ(float angle) {
    Mat4 m;
    Mat4::createRotationZ(angle, &m);
    return m;
}

Mat4 perspective(float fieldOfView, float aspect, float zNear, float zFar) {
    // The output starts as the sentinel, so a test can tell whether createPerspective wrote to it
    // at all.
    Mat4 m = sentinel();
    Mat4::createPerspective(fieldOfView, aspect, zNear, zFar, &m);
    return m;
}

TEST(Mat4Test, LayoutIsColumnMajorWithRowByRowArguments) {
    const Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const float columnMajor[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    // Storage is column-major: m[1] is row 1, column 0, which is 5 among the row-by-row arguments.
    EXPECT_EQ(Mat4(columnMajor), m);
    // The translation sits in the last column, which is storage elements 12 to 14.
    EXPECT_EQ(translation(10, 20, 30), Mat4(1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1));
    EXPECT_TRUE(Mat4().isIdentity());
    EXPECT_EQ(Mat4::IDENTITY, Mat4());
}

TEST(Mat4Test, ProductAppliesTheRightHandFactorFirst) {
    // Scale, then translate: the point (1, 0, 0) goes to (2, 0, 0), then to (12, 0, 0).
    const Mat4 m = translation(10, 0, 0) * scaling(2, 2, 2);
    Vec3 p(1, 0, 0);
    m.transformPoint(&p);
    EXPECT_EQ(Vec3(12, 0, 0), p);

    // translate() multiplies on the right, so its offset is scaled by the existing matrix.
    Mat4 n = scaling(2, 2, 2);
    n.translate(1, 0, 0);
    Vec3 origin;
    n.transformPoint(&origin);
    EXPECT_EQ(Vec3(2, 0, 0), origin);
}

TEST(Mat4Test, MultiplyAllowsTheOutputToBeAnInput) {
    const Mat4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Mat4 b = translation(1, 2, 3) * rotationZ(0.3f);
    Mat4 expectedSquare;
    // The copy Mat4(a) keeps the two inputs distinct from each other. Row 0 times column 0 is 1*1
    // + 2*5 + 3*9 + 4*13 = 90.
    Mat4::multiply(a, Mat4(a), &expectedSquare);
    EXPECT_EQ(Mat4(90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600),
              expectedSquare);

    Mat4 squared = a;
    // Here the same object is the operand and the output.
    squared.multiply(squared);
    EXPECT_EQ(expectedSquare, squared);

    Mat4 left = a;
    // The output is also the left operand here, and below it is the right operand; both must still
    // produce a * b.
    Mat4::multiply(left, b, &left);
    EXPECT_EQ(a * b, left);
    Mat4 right = b;
    Mat4::multiply(a, right, &right);
    EXPECT_EQ(a * b, right);

    Mat4 scaled = a;
    // The scalar overload scales all 16 elements.
    scaled.multiply(0.5f);
    EXPECT_EQ(Mat4(0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 5.5f, 6, 6.5f, 7, 7.5f, 8), scaled);
}

TEST(Mat4Test, BuildersMatchHandComputedMatrices) {
    const float c = std::cos(0.5f);
    const float s = std::sin(0.5f);
    // The field of view is given in degrees, so 60 halves to pi/6; d is its cotangent, the y scale
    // of the projection.
    const float d = 1.0f / std::tan(kPi / 6);
    Mat4 ortho;
    // The x scale is 2 / (480 - 0) and the x offset is -(480 + 0) / 480 = -1. The z scale is -2 /
    // (1024 + 1024) = -1/1024, and the z offset is 0 because near and far are symmetric.
    Mat4::createOrthographicOffCenter(0, 480, 0, 320, -1024, 1024, &ortho);
    Mat4 centred;
    Mat4::createOrthographic(480, 320, -1024, 1024, &centred);
    Mat4 lookAt;
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 5, 0), &lookAt);
    Mat4 lookAlongX;
    // The eye is at (10, 0, 0), facing the origin with y up. The expected z row (1, 0, 0, -10)
    // sends the eye itself to z = 10 - 10 = 0.
    Mat4::createLookAt(10, 0, 0, 0, 0, 0, 0, 1, 0, &lookAlongX);

    struct Case {
        std::string name;
        Mat4 actual;
        Mat4 expected;
    };
    const std::vector<Case> cases = {
        {"orthographic 480x320", ortho,
         Mat4(2.0f / 480, 0, 0, -1, 0, 2.0f / 320, 0, -1, 0, 0, -1.0f / 1024, 0, 0, 0, 0, 1)},
        {"centred orthographic", centred,
         Mat4(2.0f / 480, 0, 0, 0, 0, 2.0f / 320, 0, 0, 0, 0, -1.0f / 1024, 0, 0, 0, 0, 1)},
        {"perspective 60 degrees", perspective(60, 1.5f, 10, 1000),
         Mat4(d / 1.5f, 0, 0, 0, 0, d, 0, 0, 0, 0, -1010.0f / 990, -20000.0f / 990, 0, 0, -1, 0)},
        {"rotation x", rotationX(0.5f), Mat4(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1)},
        {"rotation y", rotationY(0.5f), Mat4(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1)},
        {"rotation z", rotationZ(0.5f), Mat4(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"scale", scaling(2, 3, 4), Mat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1)},
        {"look at from +z", lookAt, translation(0, 0, -10)},
        {"look at from +x", lookAlongX, Mat4(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, -10, 0, 0, 0, 1)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        expectMatrixNear(test.expected, test.actual);
    }
}

TEST(Mat4Test, RotationsTurnCounterClockwiseAboutTheirAxis) {
    Vec3 p(1, 0, 0);
    rotationZ(kPi / 2).transformPoint(&p);
    // (1, 0, 0) turned a quarter turn about z lands on (0, 1, 0). The checks use a tolerance
    // because cos(pi/2) is not exactly zero in float.
    EXPECT_NEAR(0.0f, p.x, 1e-6f);
    EXPECT_NEAR(1.0f, p.y, 1e-6f);

    Mat4 m;
    // Each rotate call multiplies on the right, so applying X, then Y, then Z builds X * Y * Z.
    m.rotateX(0.4f);
    m.rotateY(0.5f);
    m.rotateZ(0.6f);
    expectMatrixNear(rotationX(0.4f) * rotationY(0.5f) * rotationZ(0.6f), m, 1e-6f);
}

TEST(Mat4Test, PerspectiveWithoutAFiniteSlopeWritesNothing) {
    // These give half angles of 0, 90, 180 and -90 degrees, where the tangent is zero or
    // unbounded; the output must keep every sentinel value.
    for (const float fieldOfView : {0.0f, 180.0f, 360.0f, -180.0f}) {
        SCOPED_TRACE(fieldOfView);
        EXPECT_EQ(sentinel(), perspective(fieldOfView, 1.5f, 1, 100));
    }
}

TEST(Mat4Test, DegenerateBuildersAssert) {
    Mat4 m;
    // Each call has a zero-width range: near equals far, left equals right, or bottom equals top.
    // EXPECT_DEBUG_DEATH requires an abort only in debug builds; in release builds the call just
    // runs.
    EXPECT_DEBUG_DEATH(Mat4::createPerspective(60, 1, 5, 5, &m), "");
    EXPECT_DEBUG_DEATH(Mat4::createOrthographicOffCenter(1, 1, 0, 1, 0, 1, &m), "");
    EXPECT_DEBUG_DEATH(Mat4::createOrthographicOffCenter(0, 1, 2, 2, 0, 1, &m), "");
    EXPECT_DEBUG_DEATH(Mat4::createOrthographic(480, 320, 3, 3, &m), "");
}

TEST(Mat4Test, DeterminantAndTranspose) {
    // The determinant of a diagonal scale is 2 * 3 * 4 = 24. Below, the translation leaves the
    // determinant unchanged, so the y scale of -2 sets it alone.
    EXPECT_FLOAT_EQ(24.0f, scaling(2, 3, 4).determinant());
    EXPECT_FLOAT_EQ(-2.0f, (translation(5, 6, 7) * scaling(1, -2, 1)).determinant());
    // Every row is an arithmetic progression, so the rows are linearly dependent and the
    // determinant is 0.
    EXPECT_FLOAT_EQ(0.0f, Mat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16).determinant());
    // Only x and w mix, so the determinant is 2 * -3.5 - 1 * 1 = -8.
    EXPECT_FLOAT_EQ(-8.0f, Mat4(2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, -3.5f).determinant());

    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    m.transpose();
    EXPECT_EQ(Mat4(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16), m);
}

TEST(Mat4Test, InverseTimesMatrixIsTheIdentity) {
    struct Case {
        std::string name;
        Mat4 m;
    };
    const std::vector<Case> cases = {
        {"identity", Mat4::IDENTITY},
        {"translation", translation(10, -20, 30)},
        {"scale", scaling(2, 0.5f, 4)},
        {"rotated and moved", translation(3, 4, 5) * rotationY(1.1f) * rotationX(0.3f) * scaling(1, 2, 3)},
        {"mirrored", translation(-7, 0, 2) * scaling(-1, 1, 1)},
        {"perspective", perspective(60, 1.5f, 10, 1000)},
        {"general", Mat4(2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, -3.5f)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Mat4 inverted = test.m;
        // inverse() reports success and replaces the matrix in place. getInversed, checked below,
        // must return the same result as a new matrix.
        ASSERT_TRUE(inverted.inverse());
        expectMatrixNear(Mat4::IDENTITY, inverted * test.m);
        expectMatrixNear(Mat4::IDENTITY, test.m * inverted);
        EXPECT_EQ(inverted, test.m.getInversed());
    }
}

TEST(Mat4Test, SingularMatrixIsLeftUnchanged) {
    const std::vector<Mat4> singular = {Mat4::ZERO, scaling(1, 1, 0),
                                        Mat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)};
    for (const Mat4& m : singular) {
        Mat4 copy = m;
        // On failure inverse() returns false and leaves the matrix unchanged; getInversed then
        // returns the matrix as it was.
        EXPECT_FALSE(copy.inverse());
        EXPECT_EQ(m, copy);
        EXPECT_EQ(m, m.getInversed());
    }
}

TEST(Mat4Test, TransformPointIgnoresWAndTransformVectorKeepsIt) {
    const Mat4 move = translation(10, 20, 30);
    Vec3 p(1, 2, 3);
    // transformPoint uses w = 1, so the translation is added: (1 + 10, 2 + 20, 3 + 30).
    move.transformPoint(&p);
    EXPECT_EQ(Vec3(11, 22, 33), p);

    // No division by w, even where the projection sets it.
    Vec3 projected;
    // With a 90 degree field, aspect 1, near 1 and far 3, the cotangent is 1 and the z row is (0,
    // 0, -2, -3). So z = -2 * -2 - 3 = 1, and w would be 2 without being used.
    perspective(90, 1, 1, 3).transformPoint(Vec3(1, 1, -2), &projected);
    EXPECT_NEAR(1.0f, projected.x, 1e-6f);
    EXPECT_NEAR(1.0f, projected.y, 1e-6f);
    EXPECT_NEAR(1.0f, projected.z, 1e-6f);

    Vec4 direction(1, 2, 3, 0);
    // With w = 0 the translation column drops out, so the direction comes back unchanged.
    move.transformVector(&direction);
    EXPECT_EQ(Vec4(1, 2, 3, 0), direction);
    Vec4 point;
    move.transformVector(Vec4(1, 2, 3, 1), &point);
    EXPECT_EQ(Vec4(11, 22, 33, 1), point);
    Vec4 clip;
    perspective(90, 1, 1, 3).transformVector(Vec4(1, 1, -2, 1), &clip);
    // The w row (0, 0, -1, 0) gives w = -(-2) = 2.
    EXPECT_NEAR(2.0f, clip.w, 1e-6f);
}

float quaternionDistance(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation.
    const float same =
        std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w);
    const float opposite =
        std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z) + std::fabs(a.w + b.w);
    return std::min(same, opposite);
}

TEST(Mat4Test, DecomposeRecoversScaleRotationAndTranslation) {
    const Mat4 m = translation(5, -6, 7) * rotationX(0.7f) * scaling(2, 3, 4);
    Vec3 scale;
    Quaternion rotation;
    Vec3 move;
    // The product is translate * rotate * scale, so decompose should return those three parts.
    ASSERT_TRUE(m.decompose(&scale, &rotation, &move));
    EXPECT_NEAR(2.0f, scale.x, 1e-5f);
    EXPECT_NEAR(3.0f, scale.y, 1e-5f);
    EXPECT_NEAR(4.0f, scale.z, 1e-5f);
    // The translation column of this product is exactly (5, -6, 7), so exact equality holds.
    EXPECT_EQ(Vec3(5, -6, 7), move);
    // A rotation of 0.7 about x is the quaternion (sin 0.35, 0, 0, cos 0.35), using the half
    // angle.
    EXPECT_LT(quaternionDistance(Quaternion(std::sin(0.35f), 0, 0, std::cos(0.35f)), rotation), 1e-5f);

    Vec3 onlyScale;
    // Each separate getter has to match the decompose result exactly.
    m.getScale(&onlyScale);
    EXPECT_EQ(scale, onlyScale);
    Quaternion onlyRotation;
    EXPECT_TRUE(m.getRotation(&onlyRotation));
    EXPECT_EQ(rotation, onlyRotation);
    Vec3 onlyMove;
    m.getTranslation(&onlyMove);
    EXPECT_EQ(move, onlyMove);
}

TEST(Mat4Test, DecomposeNegatesZScaleOfAMirroredMatrix) {
    Vec3 scale;
    Quaternion rotation;
    // The determinant is negative, and the expected result puts the sign on z and keeps the
    // rotation at the identity. A null translation output is accepted.
    ASSERT_TRUE(scaling(2, 2, -3).decompose(&scale, &rotation, nullptr));
    EXPECT_EQ(Vec3(2, 2, -3), scale);
    EXPECT_TRUE(rotation.isIdentity());
}

TEST(Mat4Test, DecomposeWithoutAnXAxisFailsOnlyForTheRotation) {
    Mat4 m = translation(1, 2, 3) * scaling(0, 2, 2);
    const Quaternion untouched(0.1f, 0.2f, 0.3f, 0.4f);
    Quaternion rotation = untouched;
    Vec3 scale;
    Vec3 move;
    // With zero x scale, decompose reports failure but still writes the scale and the translation;
    // only the rotation output is left as it was.
    EXPECT_FALSE(m.decompose(&scale, &rotation, &move));
    EXPECT_EQ(untouched, rotation);
    EXPECT_EQ(Vec3(0, 2, 2), scale);
    EXPECT_EQ(Vec3(1, 2, 3), move);
    // Without a rotation output, the same matrix decomposes successfully.
    EXPECT_TRUE(m.decompose(&scale, nullptr, &move));
}

TEST(Mat4Test, KernelsAllowAliasing) {
    const float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    float v[4] = {1, 0, -1, 2};
    // The input and the output are the same array. v[0] = 1 - 9 + 2 * 13 = 18.
    MathUtil::transformVec4(m, v, v);
    // Column-major: the result is column 0 − column 2 + 2 × column 3.
    EXPECT_EQ(18.0f, v[0]);
    EXPECT_EQ(20.0f, v[1]);
    EXPECT_EQ(22.0f, v[2]);
    EXPECT_EQ(24.0f, v[3]);

    float three[3] = {9, 9, 9};
    // The output holds three floats: the x, y and z of the product.
    MathUtil::transformVec4(m, 1, 0, -1, 2, three);
    EXPECT_EQ(18.0f, three[0]);
    EXPECT_EQ(22.0f, three[2]);

    float t[16];
    std::copy(m, m + 16, t);
    // The transpose is done in place: t[4] takes the old t[1] = 2, t[1] takes the old t[4] = 5,
    // and t[3] takes the old t[12] = 13.
    MathUtil::transposeMatrix(t, t);
    EXPECT_EQ(2.0f, t[4]);
    EXPECT_EQ(5.0f, t[1]);
    EXPECT_EQ(13.0f, t[3]);

    float a[3] = {1, 2, 3};
    const float b[3] = {4, 5, 6};
    // The output aliases the first input. The expected (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6,
    // -3) is computed entirely from the original a.
    MathUtil::crossVec3(a, b, a);
    EXPECT_EQ(-3.0f, a[0]);
    EXPECT_EQ(6.0f, a[1]);
    EXPECT_EQ(-3.0f, a[2]);
}

} // namespace
} // namespace kovra
