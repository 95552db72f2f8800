// KASoundSource: one source of the sound engine kept for a caller that controls a sound after
// starting it.
#pragma once

#include "engine/audio/linux/KAAudioProtocols.h"
#include "engine/core/Ref.h"

namespace kovra {

class KASoundEngine;

// Made only by KASoundEngine::soundSourceForSound, which locks the source so that no play takes it
// over; releasing the object unlocks it. Every operation reads the OpenAL error into lastError().
// The engine is not retained: one that goes first detaches its live sources, whose operations then
// do nothing and report AL_INVALID_OPERATION.
class KASoundSource : public Ref, public KAAudioInterruptProtocol, public KAAudioTransportProtocol {
public:
    ~KASoundSource() override;

    float pitch();
    void setPitch(float pitch);
    // While muted, the gain that unmuting restores.
    float gain();
    void setGain(float gain);
    // The source's x position, the listener being at the origin.
    float pan();
    void setPan(float pan);
    bool looping();
    void setLooping(bool looping);
    bool isPlaying();
    int soundId() const { return _soundId; }
    // Attaches the source to another buffer of the engine.
    void setSoundId(int soundId);
    float durationInSeconds() const;
    int lastError() const { return _lastError; }

    // False while disabled; posts "kKAN_BadAlContext" when the start fails for want of a context.
    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    // Disabling stops the sound.
    void setEnabled(bool enabled) override;

private:
    friend class KASoundEngine;
    KASoundSource(KASoundEngine* engine, unsigned int sourceId, int sourceIndex);

    // Runs one OpenAL operation and keeps its error; refused while the engine is gone.
    template <class Operation> bool call(Operation operation);

    unsigned int _sourceId;
    int _sourceIndex;
    KASoundEngine* _engine; // not retained; null once the engine is gone
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
    int _lastError = 0;
};

} // namespace kovra
