// SimpleAudioEngine (native side): the singleton behind the audio facade, forwarding music to the
// audio manager, effects to the sound engine and file lookups to the buffer manager.
#pragma once

#include "engine/audio/linux/KAAudioProtocols.h"

#include <string>

namespace kovra {

class KASoundSource;

// Paths arrive resolved. Every forward goes to the shared audio manager, its sound engine and the
// facade's buffer manager as they stand, not to fields of the instance. Effects play in source
// group 0. A file that cannot be loaded plays nothing: KA_SOUND_SILENCED, and the next play tries
// it again. Main thread, apart from sharedEngine and end, which lock the class.
class SimpleAudioEngine : public KAAudioInterruptProtocol {
public:
    // Makes the engine on first use, and with it the audio manager unless that exists already.
    static SimpleAudioEngine* sharedEngine();
    // Ends the audio manager and the engine; the next sharedEngine builds both again.
    static void end();

    // ---- Background music ----

    void preloadBackgroundMusic(const std::string& filePath);
    // Loops.
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;
    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);

    // ---- Effects ----

    // At pitch 1, pan 0 and gain 1.
    unsigned int playEffect(const std::string& filePath, bool loop);
    // The OpenAL source that plays, KA_SOUND_SILENCED or KA_SOURCE_UNAVAILABLE.
    unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    // The sound engine's master gain.
    float effectsVolume() const;
    void setEffectsVolume(float volume);
    // A source kept for the caller (autoreleased), or null when the file cannot be loaded or no
    // source is free.
    KASoundSource* soundSourceForFile(const std::string& filePath);

    // ---- Switches, passed on to the audio manager on a change ----

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    SimpleAudioEngine();
    ~SimpleAudioEngine() override;
    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

    bool _mute = false;
    bool _enabled = true;
};

} // namespace kovra
