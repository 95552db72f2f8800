// The keyboard event.
#include "engine/core/EventKeyboard.h"

namespace kovra {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

EventKeyboard::~EventKeyboard() = default;

} // namespace kovra
