// The focus event: keyboard focus moving from one widget to another.
#pragma once

#include "engine/core/Event.h"

namespace kovra {

namespace ui {
class Widget;
} // namespace ui

// Neither widget is retained; either may be null.
class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);
    ~EventFocus() override;

    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }
    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }

private:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

} // namespace kovra
