// SDL's text input events as text notices.
#include "engine/platform/linux/SdlTextInput.h"

#include "engine/platform/NativeSurface.h"
#include "engine/platform/linux/InputTranslation.h"

#include <SDL.h>

#include <cstring>

namespace kovra {
namespace {

// SDL's event texts are NUL-terminated within their fixed arrays.
template <std::size_t N> std::size_t textLength(const char (&text)[N]) {
    // strnlen stops at N when the array holds no NUL, so a completely full array is never read
    // past its end.
    return strnlen(text, N);
}

// Only backspace and the two return keys become text edits. Any other key goes no further here and
// reaches keyChanged through the caller.
void forwardKey(const SDL_KeyboardEvent& key, NativeSurfaceListener& listener) {
    switch (key.keysym.sym) {
    case SDLK_BACKSPACE:
        listener.deleteBackward();
        return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        listener.textInserted("\n", 1);
        return;
    default:
        return;
    }
}

} // namespace

bool forwardTextInputEvent(const SDL_Event& event, bool textInputActive, TouchBatch& touches,
                           NativeSurfaceListener& listener) {
    switch (event.type) {
    case SDL_TEXTINPUT:
        // Flushing first hands over the touches gathered earlier in the same pump before this
        // text, so the listener hears events in the order they came.
        touches.flush();
        listener.textInserted(event.text.text, textLength(event.text.text));
        return true;
    case SDL_TEXTEDITING:
        touches.flush();
        listener.textMarked(event.edit.text, textLength(event.edit.text));
        return true;
    case SDL_KEYDOWN:
        if (textInputActive) {
            touches.flush();
            forwardKey(event.key, listener);
        }
        // Returns false even when the key was forwarded, so the caller still reports the press as
        // a key code.
        return false;
    default:
        return false;
    }
}

} // namespace kovra
