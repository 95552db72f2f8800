// The base event listener.
#include "engine/core/EventListener.h"

#include <utility>

namespace kovra {

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

// Always succeeds; each subclass init calls it and passes on its result.
bool EventListener::init(Type type, std::string_view listenerID, Callback callback) {
    _onEvent = std::move(callback);
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

// Base availability only needs a generic callback; the touch listeners pass none and override this
// check.
bool EventListener::checkAvailable() const {
    return _onEvent != nullptr;
}

// onDeactivated runs on every disabling call, even when the listener was already disabled, so
// subclasses must tolerate repeated calls; setPaused and setRegistered do the same.
void EventListener::setEnabled(bool enabled) {
    _isEnabled = enabled;
    if (!enabled) {
        onDeactivated();
    }
}

void EventListener::setPaused(bool paused) {
    _paused = paused;
    if (paused) {
        onDeactivated();
    }
}

void EventListener::setRegistered(bool registered) {
    _isRegistered = registered;
    if (!registered) {
        onDeactivated();
    }
}

} // namespace kovra
