// A small seeded generator for art and sound that must come out the same on every machine: the
// standard distributions differ between libraries, so the conversions to ranges are our own.
#pragma once

#include <cstdint>

namespace kovra::assetgen {

class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : _state(seed) {}

    // splitmix64: every seed, including 0, gives a full-quality sequence.
    uint64_t next() {
        uint64_t z = (_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1ULL << 24); }
    // In [low, high).
    float range(float low, float high) { return low + (high - low) * unit(); }
    // In [-1, 1).
    float signedUnit() { return range(-1.0f, 1.0f); }
    // In [0, count).
    int index(int count) { return static_cast<int>(next() % static_cast<uint64_t>(count)); }

private:
    uint64_t _state;
};

} // namespace kovra::assetgen
