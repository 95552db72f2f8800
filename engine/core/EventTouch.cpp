// The touch event.
#include "engine/core/EventTouch.h"

namespace kovra {

EventTouch::EventTouch() : Event(Type::TOUCH) {
    _touches.reserve(MAX_TOUCHES);
}

EventTouch::~EventTouch() = default;

} // namespace kovra
