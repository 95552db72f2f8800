// SDL's clipboard, or the game's own copy without a window.
#include "app/native/desktop/Clipboard.h"

#include "engine/core/Log.h"
#include "engine/platform/linux/SdlLibrary.h"

namespace kovra {
namespace {

// SDL only when a window loaded it: the clipboard alone is no reason to load it.
const SdlFunctions* windowSystem() {
    const SdlFunctions* sdl = SdlLibrary::ifLoaded();
    return sdl != nullptr && sdl->SDL_WasInit(SDL_INIT_VIDEO) != 0 ? sdl : nullptr;
}

} // namespace

void SdlClipboard::setText(const std::string& text) {
    _kept = text;
    const SdlFunctions* sdl = windowSystem();
    if (sdl == nullptr) {
        if (!_toldHeadless) {
            log("Clipboard: no window, so copied text stays within the game");
            _toldHeadless = true;
        }
        return;
    }
    if (sdl->SDL_SetClipboardText(text.c_str()) != 0) {
        log("Clipboard: %s", sdl->SDL_GetError());
    }
}

std::string SdlClipboard::getText() const {
    const SdlFunctions* sdl = windowSystem();
    if (sdl == nullptr || !sdl->SDL_HasClipboardText()) {
        return _kept;
    }
    char* text = sdl->SDL_GetClipboardText();
    std::string copy = text != nullptr ? text : "";
    sdl->SDL_free(text);
    return copy;
}

} // namespace kovra
