// The windowed surface: an SDL2 window with an OpenGL ES 2 context, whose events become touches and
// life-cycle notices.
#pragma once

#include "engine/platform/NativeSurface.h"
#include "engine/platform/linux/InputTranslation.h"

#include <memory>

struct SDL_Window;
union SDL_Event;
struct SDL_KeyboardEvent;
struct SDL_MouseButtonEvent;
struct SDL_MouseMotionEvent;
struct SDL_TouchFingerEvent;
struct SDL_WindowEvent;

namespace kovra {

struct SdlFunctions;

// A window of the fixed size asked for (the user cannot resize it), presenting with swap interval 1.
// Fingers and the left mouse button are touches; SDL's synthesis of one from the other is off, so one
// tap is one touch. Keys reach the listener as the engine's key codes. Owns SDL's video subsystem for
// as long as it lives.
class SdlWindowSurface final : public NativeSurface {
public:
    // Leaves the context current and the GL table loaded. Null, with a log line, on failure. SDL tries
    // only the displays the environment names (namedDisplays). Where its video could not even start,
    // `videoFailure` (when given) holds SDL's reason (or that SDL2 is unavailable, which its library has
    // logged), for the caller's line, and nothing more is logged.
    static std::unique_ptr<SdlWindowSurface> create(const NativeSurfaceOptions& options,
                                                    std::string* videoFailure = nullptr);
    ~SdlWindowSurface() override;
    SdlWindowSurface(const SdlWindowSurface&) = delete;
    SdlWindowSurface& operator=(const SdlWindowSurface&) = delete;

    bool isHeadless() const override { return false; }
    int getWidth() const override { return _width; }
    int getHeight() const override { return _height; }
    float getContentScaleFactor() const override { return _contentScale; }

    bool makeCurrent() override;
    // Fails (logged once per run of failures) when this window's context is not the current one.
    bool swapBuffers() override;
    void pumpEvents(NativeSurfaceListener& listener) override;
    void setTextInputActive(bool active) override;

private:
    SdlWindowSurface() = default;

    bool startVideo(std::string* failure);
    bool openWindow(const NativeSurfaceOptions& options);
    void updateDrawableSize();
    void handleEvent(const SDL_Event& event, TouchBatch& touches, NativeSurfaceListener& listener);
    void handleFinger(TouchPhase phase, const SDL_TouchFingerEvent& finger, TouchBatch& touches);
    void handleMouseButton(const SDL_MouseButtonEvent& button, TouchBatch& touches);
    void handleMouseMotion(const SDL_MouseMotionEvent& motion, TouchBatch& touches);
    // Ends the mouse's touch when its button release can no longer reach this window.
    void cancelMouseTouch(TouchBatch& touches);
    // Keys held down repeat in the window system; only the first press is reported.
    void handleKey(const SDL_KeyboardEvent& key, NativeSurfaceListener& listener);
    void handleWindowEvent(const SDL_WindowEvent& event, TouchBatch& touches,
                           NativeSurfaceListener& listener);

    const SdlFunctions* _sdl = nullptr; // set once SDL is loaded
    SDL_Window* _window = nullptr;
    void* _context = nullptr; // SDL_GLContext
    bool _videoStarted = false;
    int _width = 0; // drawable pixels
    int _height = 0;
    float _contentScale = 1.0f;
    bool _mouseDown = false; // the left button is down and its touch has begun
    Vec2 _mousePoint;        // where the mouse touch was last seen, in pixels
    BackgroundTracker _background;
    bool _presentFailing = false; // a failure was logged and no present has succeeded since
    bool _textInputActive = false;
};

} // namespace kovra
