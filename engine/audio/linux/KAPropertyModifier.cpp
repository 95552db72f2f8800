// The property modifier: the curve stepped by the caller.
#include "engine/audio/linux/KAPropertyModifier.h"

namespace kovra {

KAPropertyModifier::KAPropertyModifier(int interpolationType, float startVal, float endVal)
    : _interpolator(interpolationType, startVal, endVal), _startValue(startVal), _endValue(endVal) {}

void KAPropertyModifier::modify(float t) {
    // The end value is set directly rather than interpolated. Every call at or past 1 sets it and
    // stops the target again.
    if (t < 1.0f) {
        _setTargetProperty(_interpolator.interpolate(t));
        return;
    }
    _setTargetProperty(_endValue);
    if (_stopTargetWhenComplete) {
        _stopTarget();
    }
}

void KAPropertyModifier::setStartValue(float startValue) {
    _startValue = startValue;
    // The interpolator keeps its own copy, so both are updated together.
    _interpolator.setStart(startValue);
}

void KAPropertyModifier::setEndValue(float endValue) {
    _endValue = endValue;
    _interpolator.setEnd(endValue);
}

} // namespace kovra
