// Four-component float vector: homogeneous points and clip-space results.
#pragma once

namespace kovra {

// A plain value, zero by default.
class Vec4 {
public:
    constexpr Vec4() = default;
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }

    friend constexpr bool operator==(const Vec4&, const Vec4&) = default;

    static const Vec4 ZERO;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

inline constexpr Vec4 Vec4::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

} // namespace kovra
