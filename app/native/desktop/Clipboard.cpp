// SDL's clipboard, or the game's own copy without a window.
#include "app/native/desktop/Clipboard.h"

#include "engine/core/Log.h"

#include <SDL.h>

namespace kovra {
namespace {

bool hasWindowSystem() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

void SdlClipboard::setText(const std::string& text) {
    _kept = text;
    if (!hasWindowSystem()) {
        if (!_toldHeadless) {
            log("Clipboard: no window, so copied text stays within the game");
            _toldHeadless = true;
        }
        return;
    }
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        log("Clipboard: %s", SDL_GetError());
    }
}

std::string SdlClipboard::getText() const {
    if (!hasWindowSystem() || !SDL_HasClipboardText()) {
        return _kept;
    }
    char* text = SDL_GetClipboardText();
    std::string copy = text != nullptr ? text : "";
    SDL_free(text);
    return copy;
}

} // namespace kovra
