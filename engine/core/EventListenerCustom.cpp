// The custom-event listener.
#include "engine/core/EventListenerCustom.h"

#include "engine/core/EventCustom.h"

#include <new>

namespace kovra {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const CustomCallback& callback) {
    // nothrow new may yield null; initAndAutorelease then returns null.
    return initAndAutorelease(new (std::nothrow) EventListenerCustom(), eventName, callback);
}

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom::~EventListenerCustom() = default;

bool EventListenerCustom::init(const std::string& eventName, const CustomCallback& callback) {
    // Stored before the base init, but the wrapper reads it at each dispatch, so the order does
    // not change which callback runs.
    _onCustomEvent = callback;
    return EventListener::init(Type::CUSTOM, eventName, [this](Event* event) {
        if (_onCustomEvent) {
            _onCustomEvent(static_cast<EventCustom*>(event));
        }
    });
}

// The base check passes once init has stored the non-empty wrapper, so the custom callback decides
// availability.
bool EventListenerCustom::checkAvailable() const {
    return EventListener::checkAvailable() && _onCustomEvent != nullptr;
}

EventListenerCustom* EventListenerCustom::clone() {
    // The listener id is the event name given at create, so the clone hears the same event.
    return create(getListenerID(), _onCustomEvent);
}

} // namespace kovra
