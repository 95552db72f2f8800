// KovraAudio::SimpleAudioEngine: the one door through which the game plays music and sound effects.
#pragma once

#include <functional>
#include <string>

namespace KovraAudio {

// One request made of the facade: what a test hears of the game's sound, by the names the game used.
struct AudioRequest {
    enum class Kind {
        PlayEffect,
        PreloadEffect,
        UnloadEffect,
        PauseAllEffects,
        ResumeAllEffects,
        StopAllEffects,
        PlayMusic,
        PreloadMusic,
        StopMusic,
        PauseMusic,
        ResumeMusic,
        SetEffectsVolume,
        SetMusicVolume,
    };

    Kind kind;
    std::string file;   // the name as the caller gave it; empty for requests without a file
    bool loop = false;  // PlayEffect and PlayMusic
    float volume = 0.f; // the volume requests, after clamping
};

using AudioObserver = std::function<void(const AudioRequest&)>;

// Turns each file name into a full path through the file layer and hands every call to the native
// audio engine, which it builds on first use. Volumes are clamped to 0..1 (a NaN gives 1). A file
// that is missing or cannot be decoded plays nothing: playEffect returns KA_SOUND_SILENCED, and a
// later play tries to load it again. Main thread.
class SimpleAudioEngine {
public:
    // Made on first use; null when that fails, and the next call tries again.
    static SimpleAudioEngine* getInstance();
    // Tears down the native side (audio manager, sound engine, buffers) and this instance; the next
    // getInstance builds them again.
    static void end();
    // Told of every request above before it is carried out; an empty observer removes it. While none
    // is set, requests cost one test of an empty function.
    static void setObserver(AudioObserver observer);

    virtual ~SimpleAudioEngine();
    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

    // ---- Background music ----

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // The flag is ignored: stopping never drops the loaded music.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    // False when the audio mode forbids music (other audio was playing).
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    virtual void setBackgroundMusicVolume(float volume);

    // ---- Effects ----

    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    // The sound id that later calls take: the playing source, KA_SOUND_SILENCED or
    // KA_SOURCE_UNAVAILABLE.
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f,
                                    float pan = 0.0f, float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

protected:
    SimpleAudioEngine() = default;
};

} // namespace KovraAudio
