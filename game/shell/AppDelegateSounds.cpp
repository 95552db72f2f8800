// The application object's sound: effects and music by short name, and the sound switches of the save.
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/platform/UserDefault.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/SaveKeys.h"
#include "game/shell/StartupAssets.h"

#include <string>
#include <string_view>

using namespace kovra;

namespace {

constexpr std::string_view kTitleTrack = "title";
constexpr std::string_view kStoreTrack = "store";

KovraAudio::SimpleAudioEngine* gameAudio() {
    return KovraAudio::SimpleAudioEngine::getInstance();
}

} // namespace

// A null name is treated as empty, giving only kEffectExtension; "shot" becomes "shot" followed by
// kEffectExtension.
std::string AppDelegate::getSfxFullName(const char* name) {
    return std::string(name != nullptr ? name : "") + std::string(kEffectExtension);
}

void AppDelegate::playSfx(const char* name) {
    // With no engine instance the call does nothing. Otherwise the effect plays once, since
    // looping is false.
    if (KovraAudio::SimpleAudioEngine* engine = gameAudio()) {
        engine->playEffect(getSfxFullName(name).c_str(), false, 1.0f, 0.0f, 1.0f);
    }
}

void AppDelegate::preloadSfx(const char* name) {
    if (KovraAudio::SimpleAudioEngine* engine = gameAudio()) {
        engine->preloadEffect(getSfxFullName(name).c_str());
    }
}

void AppDelegate::unloadSfx(const char* name) {
    if (KovraAudio::SimpleAudioEngine* engine = gameAudio()) {
        engine->unloadEffect(getSfxFullName(name).c_str());
    }
}

void AppDelegate::playBGM(const char* name, bool loop) {
    // A null name counts as the empty track. It matches neither known track, so it maps to
    // kOtherMusic.
    const std::string_view track = name != nullptr ? name : "";
    // Asking again for the title or store track while it is current returns without restarting it.
    // kOtherMusic does not record which track it was, so any other name always restarts playback.
    if ((track == kTitleTrack && currentMusic == kTitleMusic) ||
        (track == kStoreTrack && currentMusic == kStoreMusic)) {
        return;
    }
    // currentMusic is updated before the engine check, so with no engine a repeat request for the
    // same known track is still skipped.
    currentMusic = track == kTitleTrack ? kTitleMusic : track == kStoreTrack ? kStoreMusic : kOtherMusic;
    if (KovraAudio::SimpleAudioEngine* engine = gameAudio()) {
        engine->playBackgroundMusic((std::string(track) + std::string(kMusicExtension)).c_str(), loop);
    }
}

// Only silences. A switch that is on, or absent and read as true, leaves the volume untouched
// rather than restoring it.
void AppDelegate::applySoundSwitches() {
    UserDefault* store = UserDefault::getInstance();
    KovraAudio::SimpleAudioEngine* engine = gameAudio();
    // With no engine the save is not read at all.
    if (engine == nullptr) {
        return;
    }
    if (!store->getBoolForKey(std::string(kEffectsKey).c_str(), true)) {
        engine->setEffectsVolume(0.0f);
    }
    if (!store->getBoolForKey(std::string(kMusicKey).c_str(), true)) {
        engine->setBackgroundMusicVolume(0.0f);
    }
}
