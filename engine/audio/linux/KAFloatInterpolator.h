// KAFloatInterpolator: a float moved from a start to an end value along one of three curves.
#pragma once

namespace kovra {

// Types: 0 linear, 1 S-curve, 2 exponential (a steep rise, or a fall that slows); any other type
// gives 0 until the ratio reaches 1. A ratio at or above 1 gives the end value exactly.
class KAFloatInterpolator {
public:
    static constexpr int kLinear = 0;
    static constexpr int kSCurve = 1;
    static constexpr int kExponential = 2;

    KAFloatInterpolator(int interpolationType, float startVal, float endVal);

    float interpolate(float t) const;

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _interpolationType; }
    void setInterpolationType(int interpolationType) { _interpolationType = interpolationType; }

private:
    float _start;
    float _end;
    int _interpolationType;
};

} // namespace kovra
