// SDL2 opened when the first window, sensor or clipboard asks for it: headless runs never load it
// nor the window-system libraries it pulls in. Its headers still give the types and constants.
#pragma once

#include "engine/platform/SharedLibrary.h"

#include <SDL.h>

namespace kovra {

// Every SDL entry point the engine and the host call, listed once.
#define KOVRA_SDL_FUNCTIONS(X)                                                                               \
    X(SDL_CreateWindow)                                                                                      \
    X(SDL_DestroyWindow)                                                                                     \
    X(SDL_GL_CreateContext)                                                                                  \
    X(SDL_GL_DeleteContext)                                                                                  \
    X(SDL_GL_GetCurrentContext)                                                                              \
    X(SDL_GL_GetDrawableSize)                                                                                \
    X(SDL_GL_GetProcAddress)                                                                                 \
    X(SDL_GL_MakeCurrent)                                                                                    \
    X(SDL_GL_SetAttribute)                                                                                   \
    X(SDL_GL_SetSwapInterval)                                                                                \
    X(SDL_GL_SwapWindow)                                                                                     \
    X(SDL_GetClipboardText)                                                                                  \
    X(SDL_GetError)                                                                                          \
    X(SDL_GetTicks)                                                                                          \
    X(SDL_GetWindowSize)                                                                                     \
    X(SDL_HasClipboardText)                                                                                  \
    X(SDL_InitSubSystem)                                                                                     \
    X(SDL_NumSensors)                                                                                        \
    X(SDL_PollEvent)                                                                                         \
    X(SDL_Quit)                                                                                              \
    X(SDL_QuitSubSystem)                                                                                     \
    X(SDL_SensorClose)                                                                                       \
    X(SDL_SensorGetData)                                                                                     \
    X(SDL_SensorGetDeviceType)                                                                               \
    X(SDL_SensorOpen)                                                                                        \
    X(SDL_SensorUpdate)                                                                                      \
    X(SDL_SetClipboardText)                                                                                  \
    X(SDL_SetHint)                                                                                           \
    X(SDL_StartTextInput)                                                                                    \
    X(SDL_StopTextInput)                                                                                     \
    X(SDL_WasInit)                                                                                           \
    X(SDL_free)

// The function table that LazyLibrary loads. It names the files to try and the message for when
// loading fails, and its members take the names of the entry points in KOVRA_SDL_FUNCTIONS, as the
// calls made through it show (sdl.SDL_SensorOpen, _sdl->SDL_GL_SwapWindow).
struct SdlFunctions {
    // The runtime library name, with its major version, that the load looks for.
    static constexpr const char* kFiles[] = {"libSDL2-2.0.so.0"};
    // SdlWindowSurface::startVideo hands this text back as its video failure for the caller's log
    // line, so it names every feature lost when SDL2 can't be loaded: window, clipboard and motion
    // sensor.
    static constexpr const char* kLoss = "SDL2 is unavailable, so no window, clipboard or motion sensor";

    // The engine calls SDL through these members rather than through SDL's own symbols, so a new
    // SDL call needs its name added to KOVRA_SDL_FUNCTIONS first.
    KOVRA_LIBRARY_FUNCTIONS(KOVRA_SDL_FUNCTIONS)
};

using SdlLibrary = LazyLibrary<SdlFunctions>;

} // namespace kovra
