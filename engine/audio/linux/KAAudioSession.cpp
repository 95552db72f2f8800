// The audio session of a system without one.
#include "engine/audio/linux/KAAudioSession.h"

#include <algorithm>

namespace kovra {

KAAudioSession* KAAudioSession::sharedInstance() {
    // A function-local static is made once even across threads and is never destroyed, so the
    // pointer stays valid for the whole process.
    static KAAudioSession* const s_session = new KAAudioSession();
    return s_session;
}

bool KAAudioSession::setCategory(const std::string& category) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Any string is accepted, and the call always succeeds.
    _category = category;
    return true;
}

std::string KAAudioSession::category() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _category;
}

bool KAAudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Each failing call uses up one count and leaves _active unchanged; after
    // failNextActivations(2), two calls fail and the third succeeds.
    if (_failingActivations > 0) {
        --_failingActivations;
        return false;
    }
    _active = active;
    return true;
}

bool KAAudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _active;
}

bool KAAudioSession::isOtherAudioPlaying() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _otherAudioPlaying;
}

std::string KAAudioSession::currentRoute() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _route;
}

void KAAudioSession::setDelegate(KAAudioSessionDelegate* delegate) {
    std::lock_guard<std::mutex> lock(_mutex);
    _delegate = delegate;
}

KAAudioSessionDelegate* KAAudioSession::delegate() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _delegate;
}

void KAAudioSession::addInterruptible(KAAudioSessionInterruptible* interruptible) {
    std::lock_guard<std::mutex> lock(_mutex);
    _interruptibles.push_back(interruptible);
}

void KAAudioSession::removeInterruptible(KAAudioSessionInterruptible* interruptible) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::erase(_interruptibles, interruptible);
}

void KAAudioSession::beginInterruption() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The flag flips under the lock, but the callbacks below run without it, so they may call
        // back into the session.
        if (_interrupted) {
            return;
        }
        _interrupted = true;
    }
    // The players stop before the delegate takes the OpenAL context away.
    for (KAAudioSessionInterruptible* interruptible : interruptibles()) {
        if (isRegistered(interruptible)) {
            interruptible->sessionInterruptionBegan();
        }
    }
    // The delegate is read once under the lock and may be null.
    if (KAAudioSessionDelegate* target = delegate()) {
        target->beginInterruption();
    }
}

void KAAudioSession::endInterruption() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_interrupted) {
            return;
        }
        _interrupted = false;
    }
    // The delegate restores the session and the context before the players start again.
    if (KAAudioSessionDelegate* target = delegate()) {
        target->endInterruption();
    }
    // Copy and recheck as in beginInterruption, so a player may unregister while being resumed.
    for (KAAudioSessionInterruptible* interruptible : interruptibles()) {
        if (isRegistered(interruptible)) {
            interruptible->sessionInterruptionEnded();
        }
    }
}

bool KAAudioSession::isInterrupted() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _interrupted;
}

void KAAudioSession::setOtherAudioPlaying(bool playing) {
    std::lock_guard<std::mutex> lock(_mutex);
    _otherAudioPlaying = playing;
}

void KAAudioSession::setCurrentRoute(const std::string& route) {
    std::lock_guard<std::mutex> lock(_mutex);
    _route = route;
}

void KAAudioSession::failNextActivations(int count) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Negative counts become 0, so failNextActivations(-3) makes no activation fail.
    _failingActivations = std::max(count, 0);
}

void KAAudioSession::reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _category = AVAudioSessionCategorySoloAmbient;
    _route = "Speaker";
    _active = false;
    _otherAudioPlaying = false;
    // The interruption flag clears without calling anyone, so players paused by an open
    // interruption are not told it ended.
    _interrupted = false;
    _failingActivations = 0;
}

std::vector<KAAudioSessionInterruptible*> KAAudioSession::interruptibles() const {
    std::lock_guard<std::mutex> lock(_mutex);
    // Returns a copy for iterating outside the lock.
    return _interruptibles;
}

bool KAAudioSession::isRegistered(KAAudioSessionInterruptible* interruptible) const {
    std::lock_guard<std::mutex> lock(_mutex);
    // Taken under the lock for each call, so the answer reflects removals made by earlier
    // callbacks.
    return std::find(_interruptibles.begin(), _interruptibles.end(), interruptible) != _interruptibles.end();
}

} // namespace kovra
