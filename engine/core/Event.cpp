// The base event.
#include "engine/core/Event.h"

namespace kovra {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

} // namespace kovra
