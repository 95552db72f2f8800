// Tolerances, angle conversions and small integer helpers shared by the maths types.
#pragma once

#include <cmath>
#include <cstdint>

namespace kovra {

// A length or determinant below this counts as zero.
inline constexpr float MATH_TOLERANCE = 2e-37f;
inline constexpr float MATH_EPSILON = 1e-6f;
inline constexpr float MATH_FLOAT_SMALL = 1e-37f;

constexpr float KV_DEGREES_TO_RADIANS(float degrees) {
    return degrees * 0.01745329252f;
}
constexpr float KV_RADIANS_TO_DEGREES(float radians) {
    return radians * 57.29577951f;
}
// The same conversions as factors.
inline constexpr float kDegreesToRadians = KV_DEGREES_TO_RADIANS(1.0f);
inline constexpr float kRadiansToDegrees = KV_RADIANS_TO_DEGREES(1.0f);

// The factor that brings a vector of this squared length to unit length. A unit vector gets exactly 1
// (so it stays bit-for-bit the same) and so does a vector too short to have a direction.
inline float reciprocalLength(float lengthSquared) {
    if (lengthSquared == 1.0f) {
        return 1.0f;
    }
    const float length = std::sqrt(lengthSquared);
    if (length < MATH_TOLERANCE) {
        return 1.0f;
    }
    return 1.0f / length;
}

// The smallest power of two not below x, for x from 1 to 2^30; 0 gives 0.
constexpr uint32_t kvNextPOT(uint32_t x) {
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}

} // namespace kovra
