// The audio facade: file names to full paths, volumes clamped, everything else forwarded.
#include "engine/audio/SimpleAudioEngine.h"

#include "engine/audio/linux/SimpleAudioEngine.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <cassert>
#include <cmath>
#include <new>
#include <string>

namespace KovraAudio {

static SimpleAudioEngine* s_pEngine = nullptr;

namespace {

kovra::SimpleAudioEngine* native() {
    return kovra::SimpleAudioEngine::sharedEngine();
}

std::string fullPath(const char* filePath) {
    assert(filePath != nullptr && "audio file name is null");
    if (filePath == nullptr) {
        kovra::log("SimpleAudioEngine: null file name");
        return std::string();
    }
    kovra::FileUtils* fileUtils = kovra::FileUtils::getInstance();
    return fileUtils != nullptr ? fileUtils->fullPathForFilename(filePath) : std::string(filePath);
}

// A value at or above 1 gives 1, at or below 0 gives 0, and a NaN gives 1.
float clampVolume(float volume) {
    if (std::isnan(volume) || volume >= 1.0f) {
        return 1.0f;
    }
    return volume <= 0.0f ? 0.0f : volume;
}

} // namespace

// ---- Making ----

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (s_pEngine == nullptr) {
        s_pEngine = new (std::nothrow) SimpleAudioEngine();
    }
    return s_pEngine;
}

void SimpleAudioEngine::end() {
    kovra::SimpleAudioEngine::end();
    delete s_pEngine;
    s_pEngine = nullptr;
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

// ---- Background music ----

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    native()->preloadBackgroundMusic(fullPath(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    native()->playBackgroundMusic(fullPath(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool) {
    native()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    native()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    native()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    native()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return native()->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return native()->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume() {
    return native()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    native()->setBackgroundMusicVolume(clampVolume(volume));
}

// ---- Effects ----

float SimpleAudioEngine::getEffectsVolume() {
    return native()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    native()->setEffectsVolume(clampVolume(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan,
                                           float gain) {
    return native()->playEffect(fullPath(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    native()->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects() {
    native()->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    native()->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects() {
    native()->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    native()->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects() {
    native()->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath) {
    native()->preloadEffect(fullPath(filePath));
}

void SimpleAudioEngine::unloadEffect(const char* filePath) {
    native()->unloadEffect(fullPath(filePath));
}

} // namespace KovraAudio
