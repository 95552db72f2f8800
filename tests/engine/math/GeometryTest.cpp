// Size, Rect and AffineTransform: comparisons, containment, combination and transformed bounds.
#include "engine/math/AffineTransform.h"
#include "engine/math/Mat4.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace kovra {
namespace {

using test::kPi;

// Compares all six fields with one absolute tolerance, for transforms built through rotation or
// inversion, where float rounding makes exact equality fail.
void expectTransformNear(const AffineTransform& expected, const AffineTransform& actual, float tolerance) {
    EXPECT_NEAR(expected.a, actual.a, tolerance);
    EXPECT_NEAR(expected.b, actual.b, tolerance);
    EXPECT_NEAR(expected.c, actual.c, tolerance);
    EXPECT_NEAR(expected.d, actual.d, tolerance);
    EXPECT_NEAR(expected.tx, actual.tx, tolerance);
    EXPECT_NEAR(expected.ty, actual.ty, tolerance);
}

TEST(GeometryTest, SizeArithmeticAndEquality) {
    const Size s(3, 4);
    EXPECT_EQ(Size(4, 6), s + Size(1, 2));
    EXPECT_EQ(Size(2, 2), s - Size(1, 2));
    EXPECT_EQ(Size(1.5f, 2), s * 0.5f);
    EXPECT_EQ(Size(1.5f, 2), s / 2);
    // The tolerance is about the float epsilon of 1.19e-7: an offset of 1e-7 in each component
    // still counts as zero, but 2e-7 does not.
    EXPECT_TRUE(Size::ZERO.equals(Size(1e-7f, -1e-7f)));
    EXPECT_FALSE(Size::ZERO.equals(Size(0, 2e-7f)));
    Size t;
    t.setSize(-1, 2);
    EXPECT_EQ(Size(-1, 2), t);
}

TEST(GeometryTest, ContainsPointIncludesAllFourEdges) {
    // Origin (10, 20) and size 30 x 40, so x runs from 10 to 40 and y from 20 to 60; corners and
    // edges count as inside, and points 0.001 beyond any edge do not.
    const Rect r(10, 20, 30, 40);
    struct Case {
        Vec2 point;
        bool inside;
    };
    const std::vector<Case> cases = {
        {Vec2(10, 20), true},      {Vec2(40, 60), true},       {Vec2(40, 20), true},
        {Vec2(10, 60), true},      {Vec2(25, 40), true},       {Vec2(40.001f, 30), false},
        {Vec2(9.999f, 30), false}, {Vec2(25, 19.999f), false}, {Vec2(25, 60.001f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(c.inside, r.containsPoint(c.point));
    }
}

TEST(GeometryTest, RectEdgesAndMidpoints) {
    const Rect r(10, 20, 30, 40);
    // Each midpoint is origin plus half the size: 10 + 30 / 2 = 25 and 20 + 40 / 2 = 40.
    EXPECT_EQ(10, r.getMinX());
    EXPECT_EQ(25, r.getMidX());
    EXPECT_EQ(40, r.getMaxX());
    EXPECT_EQ(20, r.getMinY());
    EXPECT_EQ(40, r.getMidY());
    EXPECT_EQ(60, r.getMaxY());
    // Sizes are not normalised.
    const Rect flipped(10, 20, -30, 40);
    // With width -30, max x is 10 + (-30) = -20, while min x stays at the origin, 10, so min x
    // ends up above max x.
    EXPECT_EQ(-20, flipped.getMaxX());
    EXPECT_EQ(10, flipped.getMinX());
}

TEST(GeometryTest, RectEqualsWithinTheFloatEpsilon) {
    const Rect r(1, 2, 3, 4);
    EXPECT_TRUE(Rect::ZERO.equals(Rect(1e-7f, 0, 0, -1e-7f)));
    EXPECT_FALSE(Rect::ZERO.equals(Rect(0, 0, 2e-7f, 0)));
    EXPECT_FALSE(r.equals(Rect(1, 2, 3, 5)));
    Rect s;
    s.setRect(1, 2, 3, 4);
    EXPECT_EQ(r, s);
    EXPECT_EQ(Rect(Vec2(1, 2), Size(3, 4)), r);
}

TEST(GeometryTest, IntersectsRectCountsTouchingEdges) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        std::string name;
        Rect other;
        bool intersects;
    };
    // "touching right" starts at x = 10, exactly the right edge of r, and "touching corner" ends
    // at (0, 0); both count as intersecting, so the edge test is inclusive.
    const std::vector<Case> cases = {
        {"overlapping", Rect(5, 5, 10, 10), true},   {"inside", Rect(2, 2, 1, 1), true},
        {"touching right", Rect(10, 0, 5, 5), true}, {"touching corner", Rect(-5, -5, 5, 5), true},
        {"apart in x", Rect(10.5f, 0, 5, 5), false}, {"apart in y", Rect(0, -6, 5, 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both call orders are checked, so intersectsRect has to be symmetric.
        EXPECT_EQ(c.intersects, r.intersectsRect(c.other));
        EXPECT_EQ(c.intersects, c.other.intersectsRect(r));
    }
}

TEST(GeometryTest, UnionCoversBothRectangles) {
    // x runs from min(0, -5) = -5 to max(10, 20) = 20, width 25; y runs from 0 to max(10, 12) =
    // 12. In the next case the negative width spans x -10..0, and the union with 15..20 gives
    // -10..20, width 30.
    EXPECT_EQ(Rect(-5, 0, 25, 12), Rect(0, 0, 10, 10).unionWithRect(Rect(-5, 2, 25, 10)));
    // A negative size still spans its corners.
    EXPECT_EQ(Rect(-10, 0, 30, 10), Rect(0, 0, -10, 10).unionWithRect(Rect(15, 5, 5, 1)));
}

TEST(GeometryTest, PointApplyAffineTransformSumsInDoublePrecision) {
    const AffineTransform t = AffineTransformMake(2, 3, 4, 5, 6, 7);
    // A point maps to x' = a*x + c*y + tx and y' = b*x + d*y + ty: 2*1 + 4*2 + 6 = 16 and 3*1 +
    // 5*2 + 7 = 20.
    EXPECT_EQ(Vec2(2 + 8 + 6, 3 + 10 + 7), PointApplyAffineTransform(Vec2(1, 2), t));
    // In float, 2^24 + 1 rounds back to 2^24 and the result would be 0.
    const AffineTransform shift = AffineTransformMake(1, 0, 1, 1, -16777216.0f, 0);
    // Here c = 1 adds y = 1 into x, so x' = 16777216 + 1 - 16777216, which is exactly 1 only if
    // the sum is kept wider than float.
    EXPECT_EQ(1.0f, PointApplyAffineTransform(Vec2(16777216.0f, 1), shift).x);
    // A size is mapped by the linear part only, with no translation: (2 + 8, 3 + 10).
    EXPECT_EQ(Size(2 + 8, 3 + 10), SizeApplyAffineTransform(Size(1, 2), t));
}

TEST(GeometryTest, RectApplyAffineTransformBoundsTheCorners) {
    const AffineTransform quarterTurn = AffineTransformRotate(AffineTransform::IDENTITY, kPi / 2);
    // A quarter turn maps (x, y) to (-y, x), so the corners (0,0), (2,0), (0,1) and (2,1) go to
    // (0,0), (0,2), (-1,0) and (-1,2). Their bounds are x -1..0 and y 0..2. The checks use a
    // tolerance because the cosine of pi/2 is not exactly zero in float.
    const Rect r = RectApplyAffineTransform(Rect(0, 0, 2, 1), quarterTurn);
    EXPECT_NEAR(-1.0f, r.origin.x, 1e-6f);
    EXPECT_NEAR(0.0f, r.origin.y, 1e-6f);
    EXPECT_NEAR(1.0f, r.size.width, 1e-6f);
    EXPECT_NEAR(2.0f, r.size.height, 1e-6f);

    const AffineTransform moveAndScale = AffineTransformMake(2, 0, 0, -1, 10, 20);
    // x' = 2x + 10 and y' = -y + 20 send the corners to x 10..14 and y 19..20. The y flip still
    // gives a positive height, because the result is the box around the mapped corners.
    EXPECT_EQ(Rect(10, 19, 4, 1), RectApplyAffineTransform(Rect(0, 0, 2, 1), moveAndScale));
}

TEST(GeometryTest, BuildersApplyTheNewStepFirst) {
    const AffineTransform scaled = AffineTransformScale(AffineTransform::IDENTITY, 2, 3);
    // Translate by (1, 1), then scale.
    EXPECT_EQ(Vec2(2, 3), PointApplyAffineTransform(Vec2::ZERO, AffineTransformTranslate(scaled, 1, 1)));
    // Concat applies t1 first: scale, then move.
    const AffineTransform move = AffineTransformTranslate(AffineTransform::IDENTITY, 10, 0);
    // scaled, then move: (1, 1) goes to (2, 3), then to (12, 3). In the reverse order below, (1,
    // 1) goes to (11, 1), then to (22, 3).
    EXPECT_EQ(Vec2(12, 3), PointApplyAffineTransform(Vec2(1, 1), AffineTransformConcat(scaled, move)));
    EXPECT_EQ(Vec2(22, 3), PointApplyAffineTransform(Vec2(1, 1), AffineTransformConcat(move, scaled)));
    EXPECT_TRUE(AffineTransformEqualToTransform(AffineTransformMakeIdentity(), AffineTransform::IDENTITY));
    EXPECT_FALSE(AffineTransformEqualToTransform(scaled, move));
}

TEST(GeometryTest, ConcatWithTheInverseIsTheIdentity) {
    // The last transform has determinant 1*4 - 2*3 = -2, so it has an inverse even though it
    // shears.
    const std::vector<AffineTransform> transforms = {
        AffineTransform::IDENTITY,
        AffineTransformMake(2, 0, 0, 3, 10, -20),
        AffineTransformRotate(AffineTransformMake(1, 0, 0, 1, 5, 7), 0.8f),
        AffineTransformMake(1, 2, 3, 4, 5, 6),
    };
    for (const AffineTransform& t : transforms) {
        SCOPED_TRACE(testing::Message() << t.a << "," << t.b << "," << t.c << "," << t.d);
        // Both orders are checked because transform products do not commute in general.
        expectTransformNear(AffineTransform::IDENTITY, AffineTransformConcat(t, AffineTransformInvert(t)),
                            1e-5f);
        expectTransformNear(AffineTransform::IDENTITY, AffineTransformConcat(AffineTransformInvert(t), t),
                            1e-5f);
    }
}

TEST(GeometryTest, InvertOfASingularTransformIsNotFinite) {
    // The determinant is 1*4 - 2*2 = 0; the test expects at least the a entry of the result to be
    // non-finite.
    const AffineTransform inverse = AffineTransformInvert(AffineTransformMake(1, 2, 2, 4, 0, 0));
    EXPECT_FALSE(std::isfinite(inverse.a));
}

TEST(GeometryTest, ConversionsToAndFromMatrices) {
    const AffineTransform t = AffineTransformMake(1, 2, 3, 4, 5, 6);
    // Starting from ZERO means any entry that CGAffineToGL does not write fails the comparison
    // below.
    Mat4 m = Mat4::ZERO;
    CGAffineToGL(t, m.m);
    // The Mat4 arguments are given row by row, so row 0 is (a, c, 0, tx) = (1, 3, 0, 5) and row 1
    // is (b, d, 0, ty) = (2, 4, 0, 6). The z row and the w row are those of the identity.
    EXPECT_EQ(Mat4(1, 3, 0, 5, 2, 4, 0, 6, 0, 0, 1, 0, 0, 0, 0, 1), m);
    AffineTransform back;
    GLToCGAffine(m.m, &back);
    EXPECT_EQ(t, back);

    // Both forms move a point the same way.
    Vec3 p(7, 8, 0);
    // (7, 8) maps to 1*7 + 3*8 + 5 = 36 and 2*7 + 4*8 + 6 = 52 in both forms; exact equality holds
    // because the same products are summed.
    m.transformPoint(&p);
    const Vec2 q = PointApplyAffineTransform(Vec2(7, 8), t);
    EXPECT_EQ(q.x, p.x);
    EXPECT_EQ(q.y, p.y);
}

} // namespace
} // namespace kovra
