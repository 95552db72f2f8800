// The three interpolation curves.
#include "engine/audio/linux/KAFloatInterpolator.h"

#include <cmath>

namespace kovra {

KAFloatInterpolator::KAFloatInterpolator(int interpolationType, float startVal, float endVal)
    : _start(startVal), _end(endVal), _interpolationType(interpolationType) {}

float KAFloatInterpolator::interpolate(float t) const {
    // Any t of 1 or more returns the end value exactly; t below 0 is not clamped.
    if (t >= 1.0f) {
        return _end;
    }
    const float span = _end - _start;
    switch (_interpolationType) {
    case kLinear:
        return _start + span * t;
    case kSCurve: {
        // Smoothstep 3t² − 2t³ in double; t = 0.5 lands exactly halfway.
        const double ratio = t;
        return static_cast<float>(_start + ratio * ratio * (3.0 - 2.0 * ratio) * span);
    }
    case kExponential:
        if (_end > _start) {
            // Rising: t = 0.5 gives 2^-5 − 0.001 = 0.03025 of the span; t = 0 is forced to 0.
            const float curve = t == 0.0f ? 0.0f : std::exp2(10.0f * (t - 1.0f)) - 0.001f;
            return _start + curve * span;
        }
        // Falling: t = 0.5 covers 1 − 2^-5 = 0.96875 of the way.
        return _start + span * (1.0f - std::exp2(-10.0f * t));
    default:
        // An unknown type yields 0 for every t below 1.
        return 0.0f;
    }
}

} // namespace kovra
