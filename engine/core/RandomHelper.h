// The process-wide random engine and the ranged draws built on it.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

namespace kovra {

// Owns the one Mersenne-twister engine of the process, seeded once from the system's random device on first
// use. The seeding is thread-safe; drawing is not, so draws happen on the main thread.
class RandomHelper {
public:
    static std::mt19937& getEngine();

    // Restarts the engine from a fixed seed, for repeatable runs (tests, the host's --seed).
    static void seedForTesting(std::uint32_t seed);

    // min + (max - min) * u, u being one engine output divided by 2^32; the result lies in [min, max).
    template <class T> static T random_real(T min, T max) { return realFromDraw(getEngine()(), min, max); }

    // The real draw for one engine output, worked out in double: where rounding to T would reach max,
    // the largest T below max is given instead. Equal bounds give min.
    template <class T> static T realFromDraw(std::uint32_t draw, T min, T max) {
        const double unit = draw / 4294967296.0;
        const double value = static_cast<double>(min) + (static_cast<double>(max) - min) * unit;
        const T result = static_cast<T>(value);
        return result < max || !(min < max) ? result : std::nextafter(max, min);
    }

    // Uniform in [min, max], both bounds included; bounds given the wrong way round are swapped.
    template <class T> static T random_int(T min, T max) {
        if (max < min) {
            std::swap(min, max);
        }
        std::uniform_int_distribution<T> distribution(min, max);
        return distribution(getEngine());
    }
};

inline int random(int min, int max) {
    return RandomHelper::random_int(min, max);
}
inline float random(float min, float max) {
    return RandomHelper::random_real(min, max);
}

// Uniform in [0, 1).
inline float rand_0_1() {
    return RandomHelper::random_real(0.0f, 1.0f);
}

// Uniform in [-1, 1).
inline float rand_minus1_1() {
    return RandomHelper::random_real(-1.0f, 1.0f);
}

} // namespace kovra
