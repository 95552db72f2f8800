// The focus event.
#include "engine/core/EventFocus.h"

namespace kovra {

// The parameters come as losing, then gaining, while the fields are initialised gaining first, in
// declaration order.
EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

EventFocus::~EventFocus() = default;

} // namespace kovra
