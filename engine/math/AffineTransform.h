// 2D affine transforms and the free functions that build, combine and apply them.
#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

namespace kovra {

// A point (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
struct AffineTransform {
    friend constexpr bool operator==(const AffineTransform&, const AffineTransform&) = default;

    static const AffineTransform IDENTITY;

    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{};

constexpr AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return AffineTransform{a, b, c, d, tx, ty};
}
constexpr AffineTransform AffineTransformMakeIdentity() {
    return AffineTransform::IDENTITY;
}

// Each coordinate is evaluated in double precision and narrowed once.
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// The linear part only: a size has no position to translate.
Size SizeApplyAffineTransform(const Size& size, const AffineTransform& t);
// The axis-aligned bounds of the four transformed corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);

// Each of these applies the new step before t.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float x, float y);
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);
AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy);
// t1 applied first, then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2);
// A singular transform is not detected: its inverse holds infinities or NaNs.
AffineTransform AffineTransformInvert(const AffineTransform& t);

// Conversions to and from a column-major 4-by-4 float matrix (16 floats).
void GLToCGAffine(const float* m, AffineTransform* t);
void CGAffineToGL(const AffineTransform& t, float* m);

} // namespace kovra
