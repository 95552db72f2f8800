// The custom event.
#include "engine/core/EventCustom.h"

#include <utility>

namespace kovra {

EventCustom::EventCustom(std::string eventName) : Event(Type::CUSTOM), _eventName(std::move(eventName)) {}

EventCustom::~EventCustom() = default;

} // namespace kovra
