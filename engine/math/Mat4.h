// 4-by-4 float matrix: node transforms, the director's projections and the camera's view.
#pragma once

#include "engine/math/MathUtil.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

namespace kovra {

// Column-major: element (row r, column c) is m[c * 4 + r], the translation sits in m[12..14].
// Vectors are columns, so in a × b the right-hand factor applies first. The default is the identity.
// Static builders write a whole matrix into their output; angles are radians unless named degrees.
class Mat4 {
public:
    // Creation. The 16-float forms take the elements row by row, as the matrix is written on paper.
    constexpr Mat4() = default;
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                   float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44} {}
    // Copies 16 floats already in column-major order.
    explicit Mat4(const float* columnMajor) { set(columnMajor); }

    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);
    // Leaves dst untouched when half the field of view is a multiple of 90 degrees. A zero depth range
    // (like a zero width or height below) asserts, and leaves dst untouched in a release build.
    static void createPerspective(float fieldOfViewDegrees, float aspectRatio, float zNear, float zFar,
                                  Mat4* dst);
    // Centred on the origin.
    static void createOrthographic(float width, float height, float zNear, float zFar, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                            float zFar, Mat4* dst);
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst) {
        createTranslation(translation.x, translation.y, translation.z, dst);
    }
    static void createScale(float x, float y, float z, Mat4* dst);
    static void createScale(const Vec3& scale, Mat4* dst) { createScale(scale.x, scale.y, scale.z, dst); }

    void set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
             float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
        *this = Mat4(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
    }
    void set(const float* columnMajor);
    void set(const Mat4& other) { *this = other; }
    void setIdentity() { *this = IDENTITY; }
    void setZero() { *this = ZERO; }

    // Products. this = this × other, so other applies first.
    void multiply(const Mat4& other) { MathUtil::multiplyMatrix(m, other.m, m); }
    void multiply(float scalar) { MathUtil::multiplyMatrix(m, scalar, m); }
    // dst = a × b; dst may be a or b.
    static void multiply(const Mat4& a, const Mat4& b, Mat4* dst) {
        MathUtil::multiplyMatrix(a.m, b.m, dst->m);
    }
    static void multiply(const Mat4& a, float scalar, Mat4* dst) {
        MathUtil::multiplyMatrix(a.m, scalar, dst->m);
    }
    Mat4 operator*(const Mat4& other) const {
        Mat4 product;
        multiply(*this, other, &product);
        return product;
    }
    Mat4& operator*=(const Mat4& other) {
        multiply(other);
        return *this;
    }

    // In-place transforms, each this = this × T, so T applies before the existing transform.
    void translate(float x, float y, float z);
    void translate(const Vec3& t) { translate(t.x, t.y, t.z); }
    void scale(float x, float y, float z);
    void scale(float s) { scale(s, s, s); }
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);
    void transpose() { MathUtil::transposeMatrix(m, m); }
    // Returns false and changes nothing when the absolute determinant is at most MATH_TOLERANCE.
    bool inverse();

    Mat4 getTransposed() const {
        Mat4 t = *this;
        t.transpose();
        return t;
    }
    // An unchanged copy when the matrix is singular.
    Mat4 getInversed() const {
        Mat4 inverted = *this;
        inverted.inverse();
        return inverted;
    }
    float determinant() const;
    bool isIdentity() const { return *this == IDENTITY; }

    // The point with w = 1; only x, y and z of the product are kept (no division by w).
    void transformPoint(Vec3* point) const { transformPoint(*point, point); }
    void transformPoint(const Vec3& point, Vec3* dst) const {
        float result[3];
        MathUtil::transformVec4(m, point.x, point.y, point.z, 1.0f, result);
        dst->set(result[0], result[1], result[2]);
    }
    // The full four-component product.
    void transformVector(Vec4* vector) const { transformVector(*vector, vector); }
    void transformVector(const Vec4& vector, Vec4* dst) const {
        const float v[4] = {vector.x, vector.y, vector.z, vector.w};
        float result[4];
        MathUtil::transformVec4(m, v, result);
        dst->set(result[0], result[1], result[2], result[3]);
    }

    // Splits into scale, rotation and translation; any output may be null. Returns false, leaving the
    // rotation untouched, when a rotation is asked for and an axis has (near) zero length; the scale
    // and translation are still stored.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const { return decompose(nullptr, rotation, nullptr); }
    void getScale(Vec3* scale) const { decompose(scale, nullptr, nullptr); }
    void getTranslation(Vec3* translation) const { translation->set(m[12], m[13], m[14]); }

    friend constexpr bool operator==(const Mat4&, const Mat4&) = default;

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;

    float m[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                   0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};

inline constexpr Mat4 Mat4::IDENTITY{};
inline constexpr Mat4 Mat4::ZERO{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

} // namespace kovra
