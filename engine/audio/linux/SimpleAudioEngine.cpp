// The native side of the audio facade.
#include "engine/audio/linux/SimpleAudioEngine.h"

#include "engine/audio/linux/KAAudioManager.h"
#include "engine/audio/linux/KABufferManager.h"
#include "engine/audio/linux/KASoundEngine.h"

#include <mutex>

namespace kovra {
namespace {

// All effects play in the one group that the sound engine makes with every source.
constexpr int kEffectsSourceGroup = 0;

// The lock is a function-local static, so it is built on first use, before sharedEngine or end can
// take it, whatever order the program's statics are made in.
std::recursive_mutex& engineLock() {
    static std::recursive_mutex s_lock;
    return s_lock;
}

// Every forward uses these pointers as they stand. The constructor sets the last three, and end
// and the destructor clear them, so forwards are valid only between sharedEngine and the next end.
SimpleAudioEngine* s_sharedEngine = nullptr;
KAAudioManager* s_audioManager = nullptr;
KASoundEngine* s_soundEngine = nullptr;
KABufferManager* s_bufferManager = nullptr; // owned by the facade

} // namespace

// ---- Making and ending ----

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    // Holding the lock across the check and the new means two threads calling first both get the
    // same engine.
    std::lock_guard<std::recursive_mutex> lock(engineLock());
    if (s_sharedEngine == nullptr) {
        s_sharedEngine = new SimpleAudioEngine();
    }
    return s_sharedEngine;
}

void SimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lock(engineLock());
    // If no engine exists, end still ends the audio manager, and the two deletes of null pointers
    // do nothing.
    s_audioManager = nullptr;
    KAAudioManager::end();
    delete s_bufferManager;
    s_bufferManager = nullptr;
    // The engine's destructor runs here and clears the sound engine pointer, after the buffer
    // manager has already been deleted.
    delete s_sharedEngine;
    s_sharedEngine = nullptr;
}

// This runs under sharedEngine's lock. The manager comes first, then its sound engine, and the
// buffer manager is built over that same engine, so its buffers belong to the engine that plays
// the effects.
SimpleAudioEngine::SimpleAudioEngine() {
    s_audioManager = KAAudioManager::sharedManager();
    s_soundEngine = s_audioManager->soundEngine();
    s_bufferManager = new KABufferManager(s_soundEngine);
}

SimpleAudioEngine::~SimpleAudioEngine() {
    s_audioManager = nullptr;
    s_soundEngine = nullptr;
}

// ---- Background music ----

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    s_audioManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    s_audioManager->playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    s_audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    s_audioManager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    s_audioManager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    s_audioManager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    s_audioManager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
    return s_audioManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() const {
    return s_audioManager->willPlayBackgroundMusic();
}

float SimpleAudioEngine::backgroundMusicVolume() const {
    return s_audioManager->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    s_audioManager->backgroundMusic()->setVolume(volume);
}

// ---- Effects ----

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                           float gain) {
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    // A -1 from the buffer manager means no buffer was made; the sound engine is never asked to
    // play it.
    if (soundId == -1) {
        return KA_SOUND_SILENCED;
    }
    // The id returned here is the one stopEffect, pauseEffect and resumeEffect take.
    return s_soundEngine->playSound(soundId, kEffectsSourceGroup, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    s_soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    s_soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    s_soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::pauseAllEffects() {
    s_soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects() {
    s_soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::stopAllEffects() {
    s_soundEngine->stopAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    // This loads the same way playEffect does, so a later play finds the buffer already made; the
    // result is dropped, so a failed load here is silent.
    s_bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    s_bufferManager->releaseBufferForFile(filePath);
}

float SimpleAudioEngine::effectsVolume() const {
    // The effects volume is the sound engine's master gain, while the music volume is set on the
    // background music object.
    return s_soundEngine->masterGain();
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    s_soundEngine->setMasterGain(volume);
}

KASoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) {
        return nullptr;
    }
    // A source taken here is in the same group 0 as the effects that playEffect starts.
    return s_soundEngine->soundSourceForSound(soundId, kEffectsSourceGroup);
}

// ---- Switches ----

void SimpleAudioEngine::setMute(bool mute) {
    // A switch is forwarded only when it changes. Because _mute starts false, a first
    // setMute(false) never reaches the audio manager.
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    s_audioManager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    // Because _enabled starts true, a first setEnabled(true) is dropped in the same way.
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    s_audioManager->setEnabled(enabled);
}

} // namespace kovra
