// The acceleration listener.
#pragma once

#include "engine/core/EventListener.h"

#include <functional>
#include <string_view>

namespace kovra {

// Only used through pointers in the callback type, so no include is needed.
class Acceleration;

// Hears motion-sensor readings.
class EventListenerAcceleration : public EventListener {
public:
    // The id under which every acceleration listener is filed.
    static constexpr std::string_view LISTENER_ID = "__kv_acceleration";

    using AccelerationCallback = std::function<void(Acceleration*, Event*)>;

    // Returns null when allocation fails, else an autoreleased listener.
    static EventListenerAcceleration* create(const AccelerationCallback& callback);
    ~EventListenerAcceleration() override;

    bool init(const AccelerationCallback& callback);

    EventListenerAcceleration* clone() override;

protected:
    // Protected, so listeners are made through create.
    EventListenerAcceleration();

private:
    // May be empty; then readings are dropped.
    AccelerationCallback _onAccelerationEvent;
};

} // namespace kovra
