// A sound source kept for a caller: its properties and transport straight on its OpenAL source.
#include "engine/audio/linux/KASoundSource.h"

#include "engine/audio/linux/KASoundEngine.h"

#include <AL/al.h>

namespace kovra {

template <class Operation> bool KASoundSource::call(Operation operation) {
    if (_engine == nullptr) {
        // The source went with its engine; its name may belong to another engine's source now.
        _lastError = AL_INVALID_OPERATION;
        return false;
    }
    // Clears any error left by an earlier OpenAL call, so that the error read afterwards belongs
    // to this operation alone.
    alGetError();
    operation();
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

KASoundSource::KASoundSource(KASoundEngine* engine, unsigned int sourceId, int sourceIndex)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine) {
    // Seeds the stored gain from the source, so that muting and then unmuting before any setGain
    // restores the source's own gain rather than 1.0.
    call([this] { alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain); });
}

KASoundSource::~KASoundSource() {
    if (_engine != nullptr) {
        // Lets the engine unlock the source before the object goes; skipped once the engine has
        // detached this object.
        _engine->soundSourcePreRelease(this);
    }
}

float KASoundSource::pitch() {
    float pitch = 0.0f;
    call([&] { alGetSourcef(_sourceId, AL_PITCH, &pitch); });
    return pitch;
}

void KASoundSource::setPitch(float pitch) {
    call([&] { alSourcef(_sourceId, AL_PITCH, pitch); });
}

float KASoundSource::gain() {
    // While muted the source's real gain is 0, so the gain kept for unmuting is reported instead.
    if (_mute) {
        return _preMuteGain;
    }
    float gain = 0.0f;
    call([&] { alGetSourcef(_sourceId, AL_GAIN, &gain); });
    return gain;
}

void KASoundSource::setGain(float gain) {
    // Muted: only keeps the gain, and the source stays silent; for example, setGain(0.5) while
    // muted and then setMute(false) sets 0.5 on the source.
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    call([&] { alSourcef(_sourceId, AL_GAIN, gain); });
}

float KASoundSource::pan() {
    float position[3] = {0.0f, 0.0f, 0.0f};
    call([&] { alGetSourcefv(_sourceId, AL_POSITION, position); });
    return position[0];
}

void KASoundSource::setPan(float pan) {
    call([&] { alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f); });
}

bool KASoundSource::looping() {
    ALint looping = AL_FALSE;
    call([&] { alGetSourcei(_sourceId, AL_LOOPING, &looping); });
    return looping != AL_FALSE;
}

void KASoundSource::setLooping(bool looping) {
    call([&] { alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE); });
}

bool KASoundSource::isPlaying() {
    ALint state = 0;
    call([&] { alGetSourcei(_sourceId, AL_SOURCE_STATE, &state); });
    return state == AL_PLAYING;
}

void KASoundSource::setSoundId(int soundId) {
    if (_engine != nullptr) {
        _engine->soundSourceAttachToBuffer(this, soundId);
    }
}

float KASoundSource::durationInSeconds() const {
    // An id that does not validate, including the initial -1, also gives -1.0 from the engine.
    return _engine != nullptr ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

bool KASoundSource::play() {
    if (!_enabled) {
        return false;
    }
    if (call([this] { alSourcePlay(_sourceId); })) {
        return true;
    }
    if (_engine != nullptr) {
        // A failed start may mean the context was lost; the engine decides whether to post.
        _engine->postBadContextIfLost();
    }
    return false;
}

bool KASoundSource::pause() {
    return call([this] { alSourcePause(_sourceId); });
}

bool KASoundSource::stop() {
    return call([this] { alSourceStop(_sourceId); });
}

bool KASoundSource::rewind() {
    return call([this] { alSourceRewind(_sourceId); });
}

void KASoundSource::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    if (mute) {
        // The gain is read before muting and _mute is set after setGain(0.0f), since a muted
        // setGain would only store the value; unmuting clears _mute first for the same reason.
        _preMuteGain = gain();
        setGain(0.0f);
        _mute = true;
        return;
    }
    _mute = false;
    setGain(_preMuteGain);
}

void KASoundSource::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    // Enabling again does not restart the sound.
    if (!enabled) {
        stop();
    }
}

} // namespace kovra
