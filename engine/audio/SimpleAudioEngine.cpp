// The audio facade: file names to full paths, volumes clamped, everything else forwarded.
#include "engine/audio/SimpleAudioEngine.h"

#include "engine/audio/linux/SimpleAudioEngine.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <cassert>
#include <cmath>
#include <new>
#include <string>
#include <utility>

namespace KovraAudio {

// Created by getInstance and deleted and cleared by end.
static SimpleAudioEngine* s_pEngine = nullptr;

namespace {

// Never destroyed, so that a request made during static destruction still finds it.
AudioObserver& observer() {
    // Starts as an empty function, so notify does nothing until setObserver gives it one.
    static auto* s_observer = new AudioObserver();
    return *s_observer;
}

// Reports the name as the caller gave it, not the full path. A null name becomes an empty string,
// and loop and volume default for requests that carry neither.
void notify(AudioRequest::Kind kind, const char* file = nullptr, bool loop = false, float volume = 0.f) {
    const AudioObserver& heard = observer();
    // An empty std::function tests false, so with no observer no request is built.
    if (heard) {
        heard(AudioRequest{kind, file != nullptr ? file : "", loop, volume});
    }
}

// Fetched on every call rather than cached, so after end the next call reaches the rebuilt native
// engine.
kovra::SimpleAudioEngine* native() {
    return kovra::SimpleAudioEngine::sharedEngine();
}

std::string fullPath(const char* filePath) {
    // The assert stops debug builds. Otherwise a null name is logged and an empty path is
    // forwarded to the native engine.
    assert(filePath != nullptr && "audio file name is null");
    if (filePath == nullptr) {
        kovra::log("SimpleAudioEngine: null file name");
        return std::string();
    }
    kovra::FileUtils* fileUtils = kovra::FileUtils::getInstance();
    // With no FileUtils instance, the name goes through unchanged.
    return fileUtils != nullptr ? fileUtils->fullPathForFilename(filePath) : std::string(filePath);
}

// A value at or above 1 gives 1, at or below 0 gives 0, and a NaN gives 1.
float clampVolume(float volume) {
    // The NaN test must come first: every comparison with NaN is false, so a NaN would otherwise
    // fall through both tests and be returned as is. For example, 1.5 gives 1, -0.2 gives 0 and
    // 0.4 gives 0.4.
    if (std::isnan(volume) || volume >= 1.0f) {
        return 1.0f;
    }
    return volume <= 0.0f ? 0.0f : volume;
}

} // namespace

// ---- Making ----

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (s_pEngine == nullptr) {
        // Gives null rather than throwing on allocation failure; s_pEngine then stays null and the
        // next call tries again.
        s_pEngine = new (std::nothrow) SimpleAudioEngine();
    }
    return s_pEngine;
}

void SimpleAudioEngine::end() {
    // The native side is torn down before the facade; deleting a null s_pEngine does nothing.
    kovra::SimpleAudioEngine::end();
    delete s_pEngine;
    s_pEngine = nullptr;
}

void SimpleAudioEngine::setObserver(AudioObserver heard) {
    // Assigning an empty function removes the observer.
    observer() = std::move(heard);
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

// ---- Background music ----

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    // The observer is told before the call is forwarded, so it hears the request even when the
    // native side then fails.
    notify(AudioRequest::Kind::PreloadMusic, filePath);
    native()->preloadBackgroundMusic(fullPath(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    notify(AudioRequest::Kind::PlayMusic, filePath, loop);
    native()->playBackgroundMusic(fullPath(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool) {
    notify(AudioRequest::Kind::StopMusic);
    native()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    notify(AudioRequest::Kind::PauseMusic);
    native()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    notify(AudioRequest::Kind::ResumeMusic);
    native()->resumeBackgroundMusic();
}

// The calls by sound id, rewind and the getters reach the native engine without telling the
// observer.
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
    const float clamped = clampVolume(volume);
    // The observer receives the clamped value, the same one the native engine gets.
    notify(AudioRequest::Kind::SetMusicVolume, nullptr, false, clamped);
    native()->setBackgroundMusicVolume(clamped);
}

// ---- Effects ----

float SimpleAudioEngine::getEffectsVolume() {
    return native()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    const float clamped = clampVolume(volume);
    notify(AudioRequest::Kind::SetEffectsVolume, nullptr, false, clamped);
    native()->setEffectsVolume(clamped);
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan,
                                           float gain) {
    // The request carries loop but not pitch, pan or gain.
    notify(AudioRequest::Kind::PlayEffect, filePath, loop);
    return native()->playEffect(fullPath(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    native()->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects() {
    notify(AudioRequest::Kind::PauseAllEffects);
    native()->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    native()->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects() {
    notify(AudioRequest::Kind::ResumeAllEffects);
    native()->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    native()->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects() {
    notify(AudioRequest::Kind::StopAllEffects);
    native()->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath) {
    notify(AudioRequest::Kind::PreloadEffect, filePath);
    native()->preloadEffect(fullPath(filePath));
}

void SimpleAudioEngine::unloadEffect(const char* filePath) {
    notify(AudioRequest::Kind::UnloadEffect, filePath);
    native()->unloadEffect(fullPath(filePath));
}

} // namespace KovraAudio
