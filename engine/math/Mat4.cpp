// Mat4 builders, inversion and decomposition.
#include "engine/math/Mat4.h"

#include <cassert>
#include <cmath>
#include <numbers>

namespace kovra {
namespace {

// The 2-by-2 minors of columns 0-1 (a) and columns 2-3 (b); the determinant and the adjugate are
// built from them.
struct Minors {
    // With column-major m, m[0..3] is column 0 and m[4..7] column 1, so a0 = m[0]·m[5] − m[1]·m[4]
    // is the minor of rows 0 and 1; a0 to a5 cover the six row pairs, and b0 to b5 do the same for
    // columns 2 and 3.
    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]), a1(m[0] * m[6] - m[2] * m[4]), a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]), a4(m[1] * m[7] - m[3] * m[5]), a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]), b1(m[8] * m[14] - m[10] * m[12]), b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]), b4(m[9] * m[15] - m[11] * m[13]),
          b5(m[10] * m[15] - m[11] * m[14]) {}

    // Laplace expansion by complementary minors: each row pair in columns 0–1 is paired with the
    // other two rows in columns 2–3. For the identity only a0 = 1 and b5 = 1 are non-zero, giving
    // 1.
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }

    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;
};

// 0.5 / √v with the root taken in double precision.
float halfReciprocalRoot(float v) {
    return static_cast<float>(0.5 / std::sqrt(static_cast<double>(v)));
}

// Converts orthonormal axes (the columns of a rotation matrix) to a quaternion by the trace method.
Quaternion quaternionFromAxes(const Vec3& xaxis, const Vec3& yaxis, const Vec3& zaxis) {
    // The trace plus one equals 4w², so w = √trace / 2 = 0.25 / s. For the identity, trace = 4 and
    // s = 0.25, giving (0, 0, 0, 1).
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > MATH_EPSILON) {
        const float s = halfReciprocalRoot(trace);
        return Quaternion((yaxis.z - zaxis.y) * s, (zaxis.x - xaxis.z) * s, (xaxis.y - yaxis.x) * s,
                          0.25f / s);
    }
    // Otherwise w is near zero, so the largest diagonal element picks the component to take the
    // root for, keeping the divisor away from zero.
    if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        const float s = halfReciprocalRoot(1.0f + xaxis.x - yaxis.y - zaxis.z);
        return Quaternion(0.25f / s, (yaxis.x + xaxis.y) * s, (zaxis.x + xaxis.z) * s,
                          (yaxis.z - zaxis.y) * s);
    }
    if (yaxis.y > zaxis.z) {
        const float s = halfReciprocalRoot(1.0f + yaxis.y - xaxis.x - zaxis.z);
        return Quaternion((yaxis.x + xaxis.y) * s, 0.25f / s, (zaxis.y + yaxis.z) * s,
                          (zaxis.x - xaxis.z) * s);
    }
    const float s = halfReciprocalRoot(1.0f + zaxis.z - xaxis.x - yaxis.y);
    return Quaternion((zaxis.x + xaxis.z) * s, (zaxis.y + yaxis.z) * s, 0.25f / s, (xaxis.y - yaxis.x) * s);
}

// The identity with a rotation by angle written into the four slots of one plane.
void createPlaneRotation(float angle, int cosSlot, int sinSlot, int negSinSlot, int otherCosSlot, Mat4* dst) {
    // m[sinSlot] holds +sin; for Z the slots 0, 1, 4, 5 send the x axis to (c, s), turning x
    // towards y.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *dst = Mat4::IDENTITY;
    dst->m[cosSlot] = c;
    dst->m[sinSlot] = s;
    dst->m[negSinSlot] = -s;
    dst->m[otherCosSlot] = c;
}

} // namespace

// ---- Builders

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    // zaxis points from the target back to the eye, so the view looks down −z; the axes become the
    // rows and each translation is −axis·eye, so the eye maps to the origin.
    const Vec3 upAxis = up.getNormalized();
    const Vec3 zaxis = (eye - target).getNormalized();
    Vec3 xaxis;
    Vec3::cross(upAxis, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    *dst = Mat4(xaxis.x, xaxis.y, xaxis.z, -xaxis.dot(eye), yaxis.x, yaxis.y, yaxis.z, -yaxis.dot(eye),
                zaxis.x, zaxis.y, zaxis.z, -zaxis.dot(eye), 0.0f, 0.0f, 0.0f, 1.0f);
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ, Mat4* dst) {
    createLookAt(Vec3(eyeX, eyeY, eyeZ), Vec3(targetX, targetY, targetZ), Vec3(upX, upY, upZ), dst);
}

void Mat4::createPerspective(float fieldOfViewDegrees, float aspectRatio, float zNear, float zFar,
                             Mat4* dst) {
    assert(zFar != zNear);
    const float theta = KV_DEGREES_TO_RADIANS(fieldOfViewDegrees) * 0.5f;
    // tan is zero or infinite there: no usable projection.
    if (std::fabs(std::fmod(static_cast<double>(theta), std::numbers::pi / 2)) < MATH_EPSILON) {
        // For example a 180-degree field of view gives θ = π/2 and a remainder of 0, so dst is
        // left as it was.
        return;
    }
    // Repeats the assert for release builds, where the assert compiles away.
    if (zFar == zNear) {
        return;
    }
    const float f = 1.0f / (zFar - zNear);
    const float d = 1.0f / std::tan(theta);

    *dst = ZERO;
    dst->m[0] = d / aspectRatio;
    dst->m[5] = d;
    // With near 1 and far 3, f = 0.5, m[10] = −2 and m[14] = −3; m[11] = −1 puts −z into w, so z =
    // −1 maps to −1 and z = −3 gives 6 − 3 = 3 over w = 3, that is 1.
    dst->m[10] = -(zNear + zFar) * f;
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFar * zNear * f;
}

void Mat4::createOrthographic(float width, float height, float zNear, float zFar, Mat4* dst) {
    const float halfWidth = width / 2.0f;
    const float halfHeight = height / 2.0f;
    createOrthographicOffCenter(-halfWidth, halfWidth, -halfHeight, halfHeight, zNear, zFar, dst);
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                       float zFar, Mat4* dst) {
    assert(right != left && top != bottom && zFar != zNear);
    if (right == left || top == bottom || zFar == zNear) {
        return;
    }
    *dst = ZERO;
    // With left 0 and right 100, m[0] = 0.02 and m[12] = −1, so x = 0 maps to −1 and x = 100 to 1.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    // Negative, so z = −near maps to −1 and z = −far to 1.
    dst->m[10] = 2.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

void Mat4::createRotationX(float angle, Mat4* dst) {
    // m[6] = sin is row 2 of column 1, so the y axis turns towards z.
    createPlaneRotation(angle, 5, 6, 9, 10, dst);
}

void Mat4::createRotationY(float angle, Mat4* dst) {
    // m[8] = sin is row 0 of column 2, so the z axis turns towards x.
    createPlaneRotation(angle, 0, 8, 2, 10, dst);
}

void Mat4::createRotationZ(float angle, Mat4* dst) {
    createPlaneRotation(angle, 0, 1, 4, 5, dst);
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::createScale(float x, float y, float z, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[0] = x;
    dst->m[5] = y;
    dst->m[10] = z;
}

// ---- Setting and in-place transforms

void Mat4::set(const float* columnMajor) {
    for (int i = 0; i < 16; ++i) {
        m[i] = columnMajor[i];
    }
}

void Mat4::translate(float x, float y, float z) {
    Mat4 t;
    createTranslation(x, y, z, &t);
    multiply(t);
}

void Mat4::scale(float x, float y, float z) {
    Mat4 s;
    createScale(x, y, z, &s);
    multiply(s);
}

void Mat4::rotateX(float angle) {
    Mat4 r;
    createRotationX(angle, &r);
    multiply(r);
}

void Mat4::rotateY(float angle) {
    Mat4 r;
    createRotationY(angle, &r);
    multiply(r);
}

void Mat4::rotateZ(float angle) {
    Mat4 r;
    createRotationZ(angle, &r);
    multiply(r);
}

// ---- Determinant and inverse

float Mat4::determinant() const {
    return Minors(m).determinant();
}

bool Mat4::inverse() {
    const Minors k(m);
    const float det = k.determinant();
    if (std::fabs(det) <= MATH_TOLERANCE) {
        return false;
    }
    // Each entry is a 3-by-3 cofactor expanded against the complementary minors, stored so that
    // scaling by 1/det yields the inverse in Mat4's layout.
    const float adjugate[16] = {
        m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3,     -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3,
        m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3,  -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3,
        -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1,    m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1,
        -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1, m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1,
        m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0,     -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0,
        m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0,  -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0,
        -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0,    m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0,
        -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0, m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0,
    };
    // All sixteen entries are computed from the old m before any is overwritten, which is why the
    // adjugate is a separate array.
    MathUtil::multiplyMatrix(adjugate, 1.0f / det, m);
    return true;
}

// ---- Decomposition

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    // Stored before any early return, so the translation is filled even when the rotation fails.
    if (translation != nullptr) {
        getTranslation(translation);
    }
    if (scale == nullptr && rotation == nullptr) {
        return true;
    }
    // The first three columns are the basis axes scaled by the scale; createScale(2, 3, 4) gives
    // lengths 2, 3 and 4.
    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A mirrored matrix is taken as a rotation with a negative z scale.
    if (determinant() < 0.0f) {
        scaleZ = -scaleZ;
    }
    if (scale != nullptr) {
        scale->set(scaleX, scaleY, scaleZ);
    }
    if (rotation == nullptr) {
        return true;
    }
    // An axis of (near) zero length has no direction to normalise; the scale has already been
    // stored by now.
    if (scaleX < MATH_TOLERANCE || scaleY < MATH_TOLERANCE || std::fabs(scaleZ) < MATH_TOLERANCE) {
        return false;
    }
    xaxis.scale(1.0f / scaleX);
    yaxis.scale(1.0f / scaleY);
    // Dividing by the signed scaleZ flips a mirrored z axis back, so the three axes form a proper
    // rotation for quaternionFromAxes.
    zaxis.scale(1.0f / scaleZ);
    *rotation = quaternionFromAxes(xaxis, yaxis, zaxis);
    return true;
}

} // namespace kovra
