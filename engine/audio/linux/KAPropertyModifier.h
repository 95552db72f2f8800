// Property modifiers: one float property of an audio object (gain, pan, pitch, master gain, music
// volume) driven along an interpolation curve as a caller steps a ratio from 0 to 1.
#pragma once

#include "engine/audio/linux/KAFloatInterpolator.h"
#include "engine/audio/linux/KALongAudioSource.h"
#include "engine/audio/linux/KASoundEngine.h"
#include "engine/audio/linux/KASoundSource.h"
#include "engine/core/Ref.h"

#include <algorithm>
#include <type_traits>
#include <typeinfo>

namespace kovra {

// The modifier keeps no clock: the caller decides how the ratio advances (for example elapsed time
// over a duration). The base drives nothing; subclasses name the property.
class KAPropertyModifier {
public:
    KAPropertyModifier(int interpolationType, float startVal, float endVal);
    virtual ~KAPropertyModifier() = default;
    KAPropertyModifier(const KAPropertyModifier&) = delete;
    KAPropertyModifier& operator=(const KAPropertyModifier&) = delete;

    // Below 1 sets the interpolated value; at or above 1 sets the end value, then stops the target
    // when stopTargetWhenComplete is set.
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float startValue);
    float endValue() const { return _endValue; }
    void setEndValue(float endValue);
    int interpolationType() const { return _interpolator.interpolationType(); }
    void setInterpolationType(int interpolationType) {
        _interpolator.setInterpolationType(interpolationType);
    }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }

    // The kind of target the modifier is made for, for callers that want to check.
    virtual const std::type_info& _allowableType() const { return typeid(void); }

protected:
    virtual void _setTargetProperty(float) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

private:
    KAFloatInterpolator _interpolator;
    float _startValue;
    float _endValue;
    bool _stopTargetWhenComplete = false;
};

// A modifier of one property of one target, through the target's own setter, getter and stop
// operation. An engine object (a Ref) is retained while the modifier lives; any other target must
// outlive it. A gain or volume never goes below 0: the exponential rise dips just under its start
// at first (2^-10 - 0.001 < 0), and OpenAL would refuse a negative gain and keep the old one.
template <class Target, auto kSetter, auto kGetter, auto kStopper, bool kNeverNegative>
class KAMemberPropertyModifier : public KAPropertyModifier {
public:
    KAMemberPropertyModifier(Target* target, int interpolationType, float startVal, float endVal)
        : KAPropertyModifier(interpolationType, startVal, endVal), _target(target) {
        if constexpr (std::is_base_of_v<Ref, Target>) {
            _target->retain();
        }
    }
    ~KAMemberPropertyModifier() override {
        if constexpr (std::is_base_of_v<Ref, Target>) {
            _target->release();
        }
    }

    Target* target() const { return _target; }
    const std::type_info& _allowableType() const override { return typeid(Target); }

protected:
    void _setTargetProperty(float value) override {
        (_target->*kSetter)(kNeverNegative ? std::max(value, 0.0f) : value);
    }
    float _getTargetProperty() override { return (_target->*kGetter)(); }
    void _stopTarget() override { (_target->*kStopper)(); }

private:
    Target* _target;
};

// Fades a sound source's gain; stops the source when asked to.
using KASoundSourceFader = KAMemberPropertyModifier<KASoundSource, &KASoundSource::setGain,
                                                    &KASoundSource::gain, &KASoundSource::stop, true>;
// Moves a sound source from left to right; stops the source when asked to.
using KASoundSourcePanner = KAMemberPropertyModifier<KASoundSource, &KASoundSource::setPan,
                                                     &KASoundSource::pan, &KASoundSource::stop, false>;
// Bends a sound source's pitch; stops the source when asked to.
using KASoundSourcePitchBender = KAMemberPropertyModifier<KASoundSource, &KASoundSource::setPitch,
                                                          &KASoundSource::pitch, &KASoundSource::stop, false>;
// Fades the engine's master gain; stops every sound when asked to.
using KASoundEngineFader =
    KAMemberPropertyModifier<KASoundEngine, &KASoundEngine::setMasterGain, &KASoundEngine::masterGain,
                             &KASoundEngine::stopAllSounds, true>;
// Fades a long audio source's volume; pauses it when asked to.
using KALongAudioSourceFader =
    KAMemberPropertyModifier<KALongAudioSource, &KALongAudioSource::setVolume, &KALongAudioSource::volume,
                             &KALongAudioSource::pause, true>;

} // namespace kovra
