// Tests for the float interpolator, the property modifiers on real audio objects and the interrupt
// group.
#include "engine/audio/linux/KAPropertyModifier.h"

#include "engine/audio/linux/KAAudioInterruptTargetGroup.h"
#include "engine/audio/linux/KALongAudioSource.h"
#include "engine/audio/linux/KASoundEngine.h"
#include "engine/audio/linux/KASoundSource.h"
#include "engine/core/AutoreleasePool.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

// ---- Interpolation ----

TEST(KAFloatInterpolatorTest, CurvesGiveTheirValuesAndTheEndExactlyFromOneOn) {
    struct Case {
        int type;
        float start;
        float end;
        float t;
        float expected;
    };
    const std::vector<Case> cases = {
        {0, 1.0f, 0.0f, 0.25f, 0.75f},   {0, 1.0f, 0.0f, 1.0f, 0.0f},      {0, 2.0f, 4.0f, 0.0f, 2.0f},
        {1, 0.0f, 10.0f, 0.5f, 5.0f},    {1, 0.0f, 10.0f, 0.25f, 1.5625f}, {2, 0.0f, 1.0f, 0.0f, 0.0f},
        {2, 0.0f, 1.0f, 0.5f, 0.03025f}, {2, 1.0f, 0.0f, 0.5f, 0.03125f},  {2, 1.0f, 0.0f, 0.0f, 1.0f},
        {3, 0.0f, 1.0f, 0.5f, 0.0f},     {3, 0.0f, 1.0f, 1.0f, 1.0f},      {-1, 5.0f, 7.0f, 2.0f, 7.0f},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(testing::Message() << "type " << entry.type << " from " << entry.start << " to "
                                        << entry.end << " at " << entry.t);
        // Each row gives a curve type, its start and end, a time and the value wanted. Type 0 is a
        // straight line: 1 to 0 at 0.25 gives 0.75. Type 1 at 0.25 gives the fraction 3·0.25² −
        // 2·0.25³ = 0.15625 of the way, so 0 to 10 gives 1.5625. Rising type 2 at 0.5 gives 2^-5 −
        // 0.001 = 0.03025, and falling it gives 0.03125. Type 3 is still at its start at 0.5. The
        // unknown type −1 at t = 2 gives exactly the end value.
        const KAFloatInterpolator interpolator(entry.type, entry.start, entry.end);
        // The 1e-6 tolerance allows for float rounding in the curves; the rows at t ≥ 1 still
        // expect the end value itself.
        EXPECT_NEAR(interpolator.interpolate(entry.t), entry.expected, 1e-6f);
    }
}

// ---- The modifier ----

// Records what the modifier sets and how often it stops its target.
class RecordingModifier : public KAPropertyModifier {
public:
    using KAPropertyModifier::KAPropertyModifier;

    std::vector<float> values;
    int stops = 0;

protected:
    void _setTargetProperty(float value) override { values.push_back(value); }
    void _stopTarget() override { ++stops; }
};

TEST(KAPropertyModifierTest, ModifySetsTheCurveAndStopsOnlyWhenAskedAtTheEnd) {
    RecordingModifier modifier(KAFloatInterpolator::kLinear, 1.0f, 0.0f);
    EXPECT_FALSE(modifier.stopTargetWhenComplete());
    // The linear curve from 1 to 0 gives 0.75 at 0.25 and exactly 0 at 1. With stopping left off,
    // reaching the end sets the value but stops nothing.
    modifier.modify(0.25f);
    modifier.modify(1.0f);
    EXPECT_EQ(modifier.values, (std::vector<float>{0.75f, 0.0f}));
    EXPECT_EQ(modifier.stops, 0);

    modifier.setStopTargetWhenComplete(true);
    // A time past 1 still gives exactly the end value, and with stopping on, that one call stops
    // the target once.
    modifier.modify(1.5f);
    EXPECT_EQ(modifier.values.back(), 0.0f);
    EXPECT_EQ(modifier.stops, 1);
}

TEST(KAPropertyModifierTest, StartAndEndValuesReachTheCurve) {
    RecordingModifier modifier(KAFloatInterpolator::kLinear, 0.0f, 1.0f);
    modifier.setStartValue(2.0f);
    modifier.setEndValue(4.0f);
    EXPECT_EQ(modifier.startValue(), 2.0f);
    EXPECT_EQ(modifier.endValue(), 4.0f);
    // The new ends give 2 + 2·0.5 = 3. After the switch to kSCurve, 0.25 gives 2 + 2·0.15625 =
    // 2.3125, the same fraction as type 1 at 0.25 above.
    modifier.modify(0.5f);
    modifier.setInterpolationType(KAFloatInterpolator::kSCurve);
    EXPECT_EQ(modifier.interpolationType(), KAFloatInterpolator::kSCurve);
    modifier.modify(0.25f);
    EXPECT_EQ(modifier.values, (std::vector<float>{3.0f, 2.3125f}));

    KAPropertyModifier plain(KAFloatInterpolator::kLinear, 0.0f, 1.0f);
    // The base modifier has no target of its own, and modify still returns normally.
    plain.modify(0.5f);
    // The base class names void as the type it accepts; the pitch bender below names
    // KASoundSource.
    EXPECT_EQ(plain._allowableType(), typeid(void));
}

// ---- Modifiers of real audio objects ----

class AudioModifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine renders into the loopback device, so no sound hardware is needed.
        _engine = new KASoundEngine([] { return OpenALDevice::openLoopback(); });
        ASSERT_TRUE(_engine->functioning());
        // There are 4410 mono 16-bit samples of a constant 8000, which is 8820 bytes: a tenth of a
        // second at 44100 Hz.
        const std::vector<short> samples(4410, 8000);
        ASSERT_TRUE(_engine->loadBufferFromData(0, samples.data(), AL_FORMAT_MONO16, 8820, 44100));
        _source = _engine->soundSourceForSound(0, 0);
        ASSERT_NE(_source, nullptr);
    }
    void TearDown() override {
        // The sound source handed out by soundSourceForSound is held by the autorelease pool.
        // Clearing the pool first lets it go while the engine it uses still exists.
        PoolManager::getInstance()->getCurrentPool()->clear();
        _engine->release();
    }

    KASoundEngine* _engine = nullptr;
    KASoundSource* _source = nullptr;
};

TEST_F(AudioModifierTest, ExponentialFadeInNeverSetsANegativeGain) {
    // Just after 0 the rising curve is 2^-9.99 - 0.001 < 0: OpenAL would refuse it and keep 1.
    KASoundSourceFader fader(_source, KAFloatInterpolator::kExponential, 0.0f, 1.0f);
    fader.modify(0.001f);
    // The gain is held at 0 instead of the negative curve value, so OpenAL sees a valid value and
    // reports no error.
    EXPECT_EQ(_source->gain(), 0.0f);
    EXPECT_EQ(_source->lastError(), AL_NO_ERROR);

    KASoundEngineFader engineFader(_engine, KAFloatInterpolator::kExponential, 0.0f, 1.0f);
    engineFader.modify(0.001f);
    EXPECT_EQ(_engine->masterGain(), 0.0f);
    engineFader.modify(0.5f);
    // The engine's master gain follows the same rising exponential as the interpolator case: 2^-5
    // − 0.001.
    EXPECT_NEAR(_engine->masterGain(), 0.03025f, 1e-6f);
}

TEST_F(AudioModifierTest, LinearFaderEndsAtZeroAndStopsTheSource) {
    KASoundSourceFader fader(_source, KAFloatInterpolator::kLinear, 1.0f, 0.0f);
    // Looping keeps the source playing, so only the fader's stop at the end can end it.
    fader.setStopTargetWhenComplete(true);
    _source->setLooping(true);
    ASSERT_TRUE(_source->play());
    fader.modify(0.25f);
    EXPECT_FLOAT_EQ(_source->gain(), 0.75f);
    EXPECT_TRUE(_source->isPlaying());
    fader.modify(1.0f);
    EXPECT_EQ(_source->gain(), 0.0f);
    EXPECT_FALSE(_source->isPlaying());
}

TEST_F(AudioModifierTest, EachModifierDrivesItsOwnProperty) {
    KASoundSourcePanner panner(_source, KAFloatInterpolator::kLinear, -1.0f, 1.0f);
    // −1 + 2·0.75 = 0.5.
    panner.modify(0.75f);
    EXPECT_FLOAT_EQ(_source->pan(), 0.5f);
    KASoundSourcePitchBender bender(_source, KAFloatInterpolator::kLinear, 1.0f, 2.0f);
    // 1 + 0.5 = 1.5. The pan set just before stays as it was, so each modifier touches only its
    // own property.
    bender.modify(0.5f);
    EXPECT_FLOAT_EQ(_source->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(_source->pan(), 0.5f);
    EXPECT_EQ(bender._allowableType(), typeid(KASoundSource));

    KASoundEngineFader engineFader(_engine, KAFloatInterpolator::kLinear, 1.0f, 0.5f);
    engineFader.setStopTargetWhenComplete(true);
    ASSERT_TRUE(_source->play());
    // Stopping the engine as a target at the end also stops the source it is playing.
    engineFader.modify(1.0f);
    EXPECT_FLOAT_EQ(_engine->masterGain(), 0.5f);
    EXPECT_FALSE(_source->isPlaying());
}

TEST_F(AudioModifierTest, ModifiersKeepTheirEngineTargetsAlive) {
    const uint32_t count = _engine->getReferenceCount();
    {
        KASoundEngineFader fader(_engine, KAFloatInterpolator::kLinear, 0.0f, 1.0f);
        KASoundSourceFader sourceFader(_source, KAFloatInterpolator::kLinear, 0.0f, 1.0f);
        // Only the engine fader adds a reference to the engine; the source fader leaves the
        // engine's count unchanged.
        EXPECT_EQ(_engine->getReferenceCount(), count + 1);
        EXPECT_EQ(sourceFader.target(), _source);
    }
    // Leaving the scope gives back exactly the reference the fader took.
    EXPECT_EQ(_engine->getReferenceCount(), count);
}

TEST(KALongAudioSourceFaderTest, FadesTheVolumeNeverBelowZeroAndPausesAtTheEnd) {
    KALongAudioSource music(nullptr, true);
    KALongAudioSourceFader fader(&music, KAFloatInterpolator::kExponential, 0.0f, 1.0f);
    // The volume is held at 0 as in the engine fader, not left at the negative curve value.
    fader.modify(0.001f);
    EXPECT_EQ(music.volume(), 0.0f);
    fader.setStopTargetWhenComplete(true);
    fader.modify(1.0f);
    EXPECT_EQ(music.volume(), 1.0f);
    EXPECT_TRUE(music.paused());
}

// ---- Interrupt groups ----

// Records each switch it receives, as "mute 1" or "enabled 0", after the member's name.
class RecordingTarget : public KAAudioInterruptProtocol {
public:
    // The call list is not owned and must outlive the target.
    RecordingTarget(std::string name, std::vector<std::string>* calls)
        : _name(std::move(name)), _calls(calls) {}

    bool mute() const override { return _mute; }
    void setMute(bool mute) override {
        _mute = mute;
        _calls->push_back(_name + " mute " + std::to_string(mute));
    }
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override {
        _enabled = enabled;
        _calls->push_back(_name + " enabled " + std::to_string(enabled));
    }

private:
    std::string _name;
    std::vector<std::string>* _calls;
    bool _mute = false;
    bool _enabled = true;
};

TEST(KAAudioInterruptTargetGroupTest, MembersTakeTheGroupSwitchesWhenAddedAndOnEachChange) {
    std::vector<std::string> calls;
    RecordingTarget first("first", &calls);
    RecordingTarget second("second", &calls);
    KAAudioInterruptTargetGroup group;
    EXPECT_FALSE(group.mute());
    EXPECT_TRUE(group.enabled());

    group.addAudioInterruptTarget(&first);
    group.setMute(true);
    group.addAudioInterruptTarget(&second);
    EXPECT_TRUE(second.mute());
    group.setMute(true);
    group.setEnabled(false);
    group.removeAudioInterruptTarget(&first);
    group.setMute(false);

    // Adding first pushes the group's current switches: mute 0, then enabled 1. Adding second
    // after the mute pushes mute 1 and enabled 1. The second setMute(true) leaves the value
    // unchanged and sends nothing. setEnabled(false) reaches the members in the order they were
    // added. Removing first sends nothing and leaves it out of the last change.
    EXPECT_EQ(calls, (std::vector<std::string>{"first mute 0", "first enabled 1", "first mute 1",
                                               "second mute 1", "second enabled 1", "first enabled 0",
                                               "second enabled 0", "second mute 0"}));
}

TEST_F(AudioModifierTest, AGroupMutesTheEngineAndASoundSource) {
    KAAudioInterruptTargetGroup group;
    // The engine and a single sound source can sit in one group, since both take the interrupt
    // switches.
    group.addAudioInterruptTarget(_engine);
    group.addAudioInterruptTarget(_source);
    group.setMute(true);
    EXPECT_TRUE(_engine->mute());
    EXPECT_TRUE(_source->mute());
    group.setEnabled(false);
    EXPECT_FALSE(_source->play());
    // Once the group is disabled, both play paths refuse: the source's play and the engine's
    // playSound.
    EXPECT_EQ(_engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), KA_SOUND_SILENCED);
}

} // namespace
} // namespace kovra
