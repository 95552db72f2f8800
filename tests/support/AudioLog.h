// What the audio facade was asked while a test ran: "effect X played once", "music Y started".
#pragma once

#include "engine/audio/SimpleAudioEngine.h"

#include <string_view>
#include <vector>

namespace kovra::test {

// The loudness (RMS) of the next stretch of the audio manager's mix, rendered on the loopback device
// once the music has been queued.
float mixLoudness();

// Listens on the facade for its life; the sound itself still plays (to the loopback device in tests).
class AudioLog {
public:
    using Kind = KovraAudio::AudioRequest::Kind;

    AudioLog();
    ~AudioLog();
    AudioLog(const AudioLog&) = delete;
    AudioLog& operator=(const AudioLog&) = delete;

    const std::vector<KovraAudio::AudioRequest>& requests() const { return _requests; }
    void clear() { _requests.clear(); }

    // Requests of the kind, for the file as the game named it ("buttonClick.caf").
    int count(Kind kind, std::string_view file) const;
    // Requests of the kind, whatever their file.
    int count(Kind kind) const;
    // Shorthands: times the effect was played, times the track was started.
    int effectPlays(std::string_view file) const { return count(Kind::PlayEffect, file); }
    int musicStarts(std::string_view file) const { return count(Kind::PlayMusic, file); }

private:
    std::vector<KovraAudio::AudioRequest> _requests;
};

} // namespace kovra::test
