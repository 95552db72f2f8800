// KAAudioManager: the process-wide owner of the audio side of the engine — the session mode, the
// sound engine and the long-audio channels, of which channel 0 is the background music.
#pragma once

#include "engine/audio/linux/KAAudioProtocols.h"
#include "engine/audio/linux/KAAudioSession.h"
#include "engine/audio/linux/KALongAudioSource.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kovra {

class KASoundEngine;

// The mode picks the session category and whether background music may play at all: 0 ambient
// (no music), 1 solo ambient, 2 (and any unknown mode) solo ambient unless other audio is playing,
// then ambient without music, 3 playback, 4 play and record. The manager answers the session's
// interruptions, a lost OpenAL context ("kKAN_BadAlContext") and, when asked to, the application's
// resign and become-active notifications. Made once by sharedManager (or initAsynchronously) and
// torn down by end(). Main thread, apart from the class functions, which lock the class.
class KAAudioManager : public KAAudioInterruptProtocol,
                       public KALongAudioSourceDelegate,
                       public KAAudioSessionDelegate {
public:
    static constexpr int kChannelCount = 2;
    static constexpr int kBackgroundMusicChannel = 0;
    // Resign behaviours: 0 does nothing; 1 stops the playing channels, marking them, and plays
    // them on from there on becoming active; 2 stops every channel.
    static constexpr int kResignBehaviorNothing = 0;
    static constexpr int kResignBehaviorStopAndResume = 1;
    static constexpr int kResignBehaviorStop = 2;

    // Makes the manager with the configured mode (2 when none was) and posts
    // "kKAN_AudioManagerInitialised" the first time; returns it.
    static KAAudioManager* sharedManager();
    // 0 not made, 1 being made, 2 made; end() leaves it as it was.
    static int sharedManagerState();
    // The mode the next sharedManager uses.
    static void configure(int mode);
    // Makes the manager on a thread of its own, once per process.
    static void initAsynchronously(int mode);
    // Joins that thread, then destroys the manager; the next sharedManager makes a new one.
    static void end();

    // ---- Mode and session ----

    void setMode(int mode);
    int mode() const { return _mode; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    // On success the manager remembers the state.
    bool audioSessionSetActive(bool active);
    bool isAudioSessionActive() const { return _audioSessionActive; }
    bool audioSessionSetCategory(const std::string& category);
    bool isInterrupted() const { return _interrupted; }

    // ---- Channels and background music ----

    KASoundEngine* soundEngine() const { return _soundEngine; }
    KALongAudioSource* backgroundMusic() const { return _channels[kBackgroundMusicChannel].get(); }
    // Null for a channel that does not exist.
    KALongAudioSource* audioSourceForChannel(int channel) const;
    KALongAudioSource* audioSourceLoad(const std::string& filePath, int channel);
    void preloadBackgroundMusic(const std::string& filePath);
    // Loads; plays only if music may play and the manager is not muted.
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    // Only if music may play, the manager is not muted and the music is paused.
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // Called on the main thread when the background music ends.
    void setBackgroundMusicCompletionListener(std::function<void()> listener);

    // Passed on to the sound engine and every channel.
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    // ---- Interruptions and the application's life ----

    void beginInterruption() override;
    void endInterruption() override;
    // Restores the session and the context, but only while an interruption is open.
    void badAlContextHandler();
    // With autoHandle, observes the application's notifications from now on.
    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void cdAudioSourceDidFinishPlaying(KALongAudioSource* source) override;

private:
    explicit KAAudioManager(int mode);
    ~KAAudioManager() override;
    KAAudioManager(const KAAudioManager&) = delete;
    KAAudioManager& operator=(const KAAudioManager&) = delete;

    void audioSessionInterrupted();
    void audioSessionResumed();
    bool musicMayPlay() const { return _willPlayBackgroundMusic && !_mute; }

    KASoundEngine* _soundEngine; // owned (one reference)
    std::array<std::unique_ptr<KALongAudioSource>, kChannelCount> _channels;
    std::string _audioSessionCategory;
    std::function<void()> _backgroundMusicCompletionListener;
    int _mode = 0;
    int _resignBehavior = kResignBehaviorNothing;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _enabled = true;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _isObservingAppEvents = false;
};

} // namespace kovra
