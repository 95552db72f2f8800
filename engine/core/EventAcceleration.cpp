// The acceleration event.
#include "engine/core/EventAcceleration.h"

namespace kovra {

Acceleration::~Acceleration() = default;

// _acceleration is built with Acceleration's copy constructor, which takes only x, y, z and
// timestamp.
EventAcceleration::EventAcceleration(const Acceleration& acceleration)
    : Event(Type::ACCELERATION), _acceleration(acceleration) {}

EventAcceleration::~EventAcceleration() = default;

} // namespace kovra
