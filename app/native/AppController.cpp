// The game's launch sequence and lifecycle.
#include "app/native/AppController.h"

#include "engine/audio/linux/KAAudioManager.h"
#include "game/shell/AppDelegate.h"

namespace {

// Effects always; music only when no other program plays audio.
constexpr int kAudioModeMusicUnlessOthersPlay = 2;

} // namespace

bool AppController::didFinishLaunching() {
    kovra::KAAudioManager::sharedManager()->setMode(kAudioModeMusicUnlessOthersPlay);
    _app.run();
    return true;
}

// The notification check, cancelling reminders and the bonus check come here.
void AppController::didBecomeActive() {}

void AppController::didEnterBackground() {
    _app.applicationDidEnterBackground();
}

void AppController::willEnterForeground() {
    _app.applicationWillEnterForeground();
}

void AppController::willTerminate() {}
