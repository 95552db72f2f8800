// KALongAudioSource: one long-audio channel of the audio manager — a music file with loop count,
// volume, mute, pause, resume and rewind.
#pragma once

#include "engine/audio/linux/KAAudioProtocols.h"
#include "engine/audio/linux/KAStreamingPlayer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kovra {

class KALongAudioSource;
class OpenALDevice;

class KALongAudioSourceDelegate {
public:
    virtual ~KALongAudioSourceDelegate() = default;

    virtual void cdAudioSourceDidFinishPlaying(KALongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(KALongAudioSource*) {}
};

// A source is not loaded until its first load, then stays loaded; each new file replaces its
// player. A file that cannot be played leaves a loaded source whose player does nothing. Loading
// never starts playback. Main thread.
class KALongAudioSource : public KAAudioInterruptProtocol, public KAStreamingPlayerDelegate {
public:
    // The players play on the device (the sound engine's); none leaves every player empty.
    KALongAudioSource(OpenALDevice* device, bool backgroundMusic);
    ~KALongAudioSource() override;
    KALongAudioSource(const KALongAudioSource&) = delete;
    KALongAudioSource& operator=(const KALongAudioSource&) = delete;

    // The file loaded already is rewound to its start and paused; another file gets a new player.
    void load(const std::string& path);
    // Only while enabled.
    void play();
    // The position is kept.
    void stop();
    void pause();
    // Only if not stopped.
    void resume();
    // Plays from the start.
    void rewind();
    bool isPlaying() const;

    float volume() const { return _volume; }
    // Stored, and applied now unless muted; a later load applies it.
    void setVolume(float volume);
    int64_t numberOfLoops() const { return _numberOfLoops; }
    // -1 plays forever, 0 once.
    void setNumberOfLoops(int64_t loops);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    // Disabling pauses the player at the start.
    void setEnabled(bool enabled) override;

    KAStreamingPlayer* audioSourcePlayer() const { return _player.get(); }
    const std::string& audioSourceFilePath() const { return _filePath; }
    bool isBackgroundMusic() const { return _backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    // 0 not loaded, 1 loaded.
    int state() const { return _state; }
    void setDelegate(KALongAudioSourceDelegate* delegate) { _delegate = delegate; }

    // Kept for the audio manager's resign handling.
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool systemPaused) { _systemPaused = systemPaused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double seconds) { _systemPauseLocation = seconds; }

    void audioPlayerDidFinishPlaying(KAStreamingPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(KAStreamingPlayer* player) override;
    // Plays again unless this is the background music and the audio manager forbids music.
    void audioPlayerEndInterruption(KAStreamingPlayer* player) override;

private:
    void applyVolume();

    OpenALDevice* _device; // not owned
    std::unique_ptr<KAStreamingPlayer> _player;
    std::string _filePath;
    KALongAudioSourceDelegate* _delegate = nullptr; // not owned
    int64_t _numberOfLoops = 0;
    float _volume = 1.0f;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    int _state = 0;
};

} // namespace kovra
