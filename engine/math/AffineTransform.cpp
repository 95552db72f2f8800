// Building, combining and applying 2D affine transforms.
#include "engine/math/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace kovra {

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    // Widening to double makes every product and sum below run in double, since each float field
    // meets a double operand.
    const double x = point.x;
    const double y = point.y;
    return Vec2(static_cast<float>(t.a * x + t.c * y + t.tx), static_cast<float>(t.b * x + t.d * y + t.ty));
}

Size SizeApplyAffineTransform(const Size& size, const AffineTransform& t) {
    const double w = size.width;
    const double h = size.height;
    // No absolute value is taken, so a rotation or flip can give negative sizes: a quarter turn
    // (a=0, b=1, c=-1, d=0) maps 2×1 to -1×2.
    return Size(static_cast<float>(t.a * w + t.c * h), static_cast<float>(t.b * w + t.d * h));
}

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    // All four corners are needed because rotation, shear or a negative scale can move any of them
    // to an extreme. Under that quarter turn, the rect at (0,0) of size 2×1 becomes the rect at
    // (-1,0) of size 1×2.
    const Vec2 corners[4] = {
        PointApplyAffineTransform(Vec2(rect.getMinX(), rect.getMinY()), t),
        PointApplyAffineTransform(Vec2(rect.getMaxX(), rect.getMinY()), t),
        PointApplyAffineTransform(Vec2(rect.getMinX(), rect.getMaxY()), t),
        PointApplyAffineTransform(Vec2(rect.getMaxX(), rect.getMaxY()), t),
    };
    const float minX = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    const float maxX = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    const float minY = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    const float maxY = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float x, float y) {
    // The new translation is t applied to (x, y): with t a scale by 2, a translate by (3, 0) gives
    // tx = 6, so the origin lands at (6, 0).
    return AffineTransformMake(t.a, t.b, t.c, t.d, t.tx + t.a * x + t.c * y, t.ty + t.b * x + t.d * y);
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angle) {
    const float s = std::sin(angle);
    // The angle is in radians and turns counterclockwise with y up: from the identity, a quarter
    // turn gives a=0, b=1, c=-1, d=0, taking (1, 0) to (0, 1).
    const float k = std::cos(angle);
    return AffineTransformMake(k * t.a + s * t.c, k * t.b + s * t.d, k * t.c - s * t.a, k * t.d - s * t.b,
                               t.tx, t.ty);
}

AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy) {
    // Scaling the columns of t scales the input before t, and the translation is left as it was.
    return AffineTransformMake(t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty);
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    // Worked: with t1 a translate by (5, 0) and t2 a scale by 2, tx = 10; swapping them gives tx =
    // 5.
    return AffineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
                               t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
                               t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2) {
    // The defaulted == compares all six floats exactly, so a transform with a NaN field never
    // equals anything, itself included.
    return t1 == t2;
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
    // q is the reciprocal of the determinant. Worked: a = d = 2 and tx = 4 give q = 0.25, a = d =
    // 0.5 and tx = -2, so 24 maps back to 10.
    const float q = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransformMake(t.d * q, -t.b * q, -t.c * q, t.a * q, q * (t.c * t.ty - t.d * t.tx),
                               q * (t.b * t.tx - t.a * t.ty));
}

void GLToCGAffine(const float* m, AffineTransform* t) {
    *t = AffineTransformMake(m[0], m[1], m[4], m[5], m[12], m[13]);
}

void CGAffineToGL(const AffineTransform& t, float* m) {
    // m[0..3] and m[4..7] hold the first two columns, and m[12] and m[13] hold the translation;
    // GLToCGAffine reads exactly those six entries back.
    const float columnMajor[16] = {t.a,  t.b,  0.0f, 0.0f, t.c,  t.d,  0.0f, 0.0f,
                                   0.0f, 0.0f, 1.0f, 0.0f, t.tx, t.ty, 0.0f, 1.0f};
    std::copy(columnMajor, columnMajor + 16, m);
}

} // namespace kovra
