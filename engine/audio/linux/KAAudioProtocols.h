// The two small protocols of the native audio classes: mute and enable switches, and transport.
#pragma once

namespace kovra {

// Answered by everything a mute or enable switch reaches: the sound engine, sound sources, long
// audio sources, the audio manager and interrupt groups.
class KAAudioInterruptProtocol {
public:
    virtual ~KAAudioInterruptProtocol() = default;

    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

// Answered by sound sources; each returns true when OpenAL reported no error.
class KAAudioTransportProtocol {
public:
    virtual ~KAAudioTransportProtocol() = default;

    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

} // namespace kovra
