// The keyboard listener.
#pragma once

#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListener.h"

#include <functional>
#include <string_view>

namespace kovra {

// Hears keys going down and up; no keyboard events occur on this platform, but games build these.
class EventListenerKeyboard : public EventListener {
public:
    static constexpr std::string_view LISTENER_ID = "__kv_keyboard";

    using KeyCallback = std::function<void(EventKeyboard::KeyCode, Event*)>;

    static EventListenerKeyboard* create();
    ~EventListenerKeyboard() override;

    bool init();

    // Available when either callback is set.
    bool checkAvailable() const override;
    EventListenerKeyboard* clone() override;

    KeyCallback onKeyPressed;
    KeyCallback onKeyReleased;

protected:
    EventListenerKeyboard();
};

} // namespace kovra
