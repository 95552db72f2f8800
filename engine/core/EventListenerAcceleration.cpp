// The acceleration listener.
#include "engine/core/EventListenerAcceleration.h"

#include "engine/core/EventAcceleration.h"

#include <new>

namespace kovra {

EventListenerAcceleration* EventListenerAcceleration::create(const AccelerationCallback& callback) {
    // nothrow new may yield null, which initAndAutorelease turns into a null result.
    return initAndAutorelease(new (std::nothrow) EventListenerAcceleration(), callback);
}

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration::~EventListenerAcceleration() = default;

// Always available: the generic callback is always set, and an empty callback is simply not called.
bool EventListenerAcceleration::init(const AccelerationCallback& callback) {
    // The wrapper captures this and reads _onAccelerationEvent at each event, so the callback
    // stored below, after the base init, is the one called.
    const bool initialised = EventListener::init(Type::ACCELERATION, LISTENER_ID, [this](Event* event) {
        if (_onAccelerationEvent) {
            // The static_cast relies on only acceleration events reaching listeners filed under
            // this listener's id.
            auto* accelerationEvent = static_cast<EventAcceleration*>(event);
            _onAccelerationEvent(accelerationEvent->getAcceleration(), event);
        }
    });
    if (!initialised) {
        return false;
    }
    _onAccelerationEvent = callback;
    return true;
}

// The clone gets a copy of the stored callback and is null when create fails.
EventListenerAcceleration* EventListenerAcceleration::clone() {
    return create(_onAccelerationEvent);
}

} // namespace kovra
