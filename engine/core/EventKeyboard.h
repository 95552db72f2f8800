// The keyboard event: one key going down or up.
#pragma once

#include "engine/core/Event.h"

#include <cstdint>

namespace kovra {

// The platform layer of this program builds none; keyboard listeners still read them.
class EventKeyboard : public Event {
public:
    enum class KeyCode : int32_t {
        KEY_NONE,
        KEY_PAUSE,
        KEY_BACKSPACE,
        KEY_TAB,
        KEY_ENTER,
        KEY_ESCAPE,
        KEY_BACK,
        KEY_MENU,
        KEY_SHIFT,
        KEY_CTRL,
        KEY_ALT,
        KEY_SPACE,
        KEY_INSERT,
        KEY_DELETE,
        KEY_HOME,
        KEY_END,
        KEY_PG_UP,
        KEY_PG_DOWN,
        KEY_LEFT_ARROW,
        KEY_RIGHT_ARROW,
        KEY_UP_ARROW,
        KEY_DOWN_ARROW,
        KEY_F1,
        KEY_F2,
        KEY_F3,
        KEY_F4,
        KEY_F5,
        KEY_F6,
        KEY_F7,
        KEY_F8,
        KEY_F9,
        KEY_F10,
        KEY_F11,
        KEY_F12,
        KEY_0,
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9,
        KEY_A,
        KEY_B,
        KEY_C,
        KEY_D,
        KEY_E,
        KEY_F,
        KEY_G,
        KEY_H,
        KEY_I,
        KEY_J,
        KEY_K,
        KEY_L,
        KEY_M,
        KEY_N,
        KEY_O,
        KEY_P,
        KEY_Q,
        KEY_R,
        KEY_S,
        KEY_T,
        KEY_U,
        KEY_V,
        KEY_W,
        KEY_X,
        KEY_Y,
        KEY_Z,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);
    ~EventKeyboard() override;

    // Escape on a desktop and the device's back key are one key to a game.
    static bool isBackKey(KeyCode code) { return code == KeyCode::KEY_ESCAPE || code == KeyCode::KEY_BACK; }

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

} // namespace kovra
