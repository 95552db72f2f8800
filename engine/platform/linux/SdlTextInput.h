// SDL's text input events as the native surface's text notices.
#pragma once

union SDL_Event;

namespace kovra {

class NativeSurfaceListener;
class TouchBatch;

// Text (SDL_TEXTINPUT), composing text (SDL_TEXTEDITING), and, while text input is on, the backspace
// key as a deletion and the return keys as "\n". The touches gathered so far are handed over first,
// so that the order is kept. True when the event was text and is used up; key presses are never used
// up, so keyboard listeners still hear them.
bool forwardTextInputEvent(const SDL_Event& event, bool textInputActive, TouchBatch& touches,
                           NativeSurfaceListener& listener);

} // namespace kovra
