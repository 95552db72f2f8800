// The windowed surface on SDL2: window and context, presenting, and the event pump.
#include "engine/platform/linux/SdlWindowSurface.h"

#include "engine/core/Log.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/linux/NativeSurfaceFactory.h"
#include "engine/platform/linux/SdlLibrary.h"
#include "engine/platform/linux/SdlTextInput.h"

#include <optional>
#include <string>

namespace kovra {
namespace {

static_assert(kTouchMouseId == SDL_TOUCH_MOUSEID);

void setContextAttributes(const SdlFunctions& sdl, const GLContextAttrs& attributes) {
    sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    sdl.SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attributes.redBits);
    sdl.SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attributes.greenBits);
    sdl.SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attributes.blueBits);
    sdl.SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attributes.alphaBits);
    sdl.SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attributes.depthBits);
    sdl.SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attributes.stencilBits);
    sdl.SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

using KeyCode = EventKeyboard::KeyCode;

// The engine's code of a key; nothing for keys the engine has no code for. Escape is the back key.
std::optional<KeyCode> toKeyCode(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::KEY_A) + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::KEY_0) + (key - SDLK_0));
    }
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return KeyCode::KEY_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyCode::KEY_ENTER;
    case SDLK_SPACE:
        return KeyCode::KEY_SPACE;
    case SDLK_BACKSPACE:
        return KeyCode::KEY_BACKSPACE;
    case SDLK_TAB:
        return KeyCode::KEY_TAB;
    case SDLK_LEFT:
        return KeyCode::KEY_LEFT_ARROW;
    case SDLK_RIGHT:
        return KeyCode::KEY_RIGHT_ARROW;
    case SDLK_UP:
        return KeyCode::KEY_UP_ARROW;
    case SDLK_DOWN:
        return KeyCode::KEY_DOWN_ARROW;
    case SDLK_MENU:
        return KeyCode::KEY_MENU;
    case SDLK_PAUSE:
        return KeyCode::KEY_PAUSE;
    default:
        return std::nullopt;
    }
}

} // namespace

// ---- Creation ----

std::unique_ptr<SdlWindowSurface> SdlWindowSurface::create(const NativeSurfaceOptions& options,
                                                           std::string* videoFailure) {
    if (videoFailure != nullptr) {
        videoFailure->clear();
    }
    if (!checkSurfaceOptions(options)) {
        return nullptr;
    }
    std::unique_ptr<SdlWindowSurface> surface(new SdlWindowSurface());
    if (!surface->startVideo(videoFailure)) {
        return nullptr;
    }
    if (!surface->openWindow(options)) {
        return nullptr;
    }
    return surface;
}

SdlWindowSurface::~SdlWindowSurface() {
    if (_context != nullptr) {
        if (_sdl->SDL_GL_GetCurrentContext() == _context) {
            _sdl->SDL_GL_MakeCurrent(_window, nullptr);
        }
        _sdl->SDL_GL_DeleteContext(_context);
    }
    if (_window != nullptr) {
        _sdl->SDL_DestroyWindow(_window);
    }
    if (_videoStarted) {
        _sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // SDL keeps some state (its D-Bus connection) until SDL_Quit, even with every subsystem stopped.
    if (_videoStarted && _sdl->SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
        _sdl->SDL_Quit();
    }
}

bool SdlWindowSurface::startVideo(std::string* failure) {
    _sdl = SdlLibrary::load();
    if (_sdl == nullptr) {
        if (failure != nullptr) {
            *failure = SdlFunctions::kLoss;
        }
        return false;
    }
    // One tap must be one touch: no mouse events made from touches, no touches made from the mouse.
    _sdl->SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    _sdl->SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // ES contexts through EGL, as on Wayland: under glvnd a thread can't switch between a GLX context
    // and the EGL contexts of headless surfaces.
    _sdl->SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Only the displays named: a DISPLAY that leads nowhere (a stale one from an ssh session) would
    // otherwise fall through to a driver of SDL's own, an offscreen one that shows nothing. A driver
    // named in SDL_VIDEODRIVER still wins.
    std::string drivers;
    for (const NamedDisplay& display : namedDisplays()) {
        drivers += (drivers.empty() ? "" : ",") + std::string(display.driver);
    }
    _sdl->SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (_sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string error = _sdl->SDL_GetError();
        if (failure != nullptr) {
            *failure = error.empty() ? "SDL gives no reason" : error;
        } else {
            log("SDL video can't start: %s", error.c_str());
        }
        return false;
    }
    _videoStarted = true;
    return true;
}

bool SdlWindowSurface::openWindow(const NativeSurfaceOptions& options) {
    setContextAttributes(*_sdl, options.attributes);
    // Not resizable: the scene is laid out once, for the size the options give.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI |
                         (options.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    _window = _sdl->SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     options.width, options.height, flags);
    if (_window == nullptr) {
        log("Can't create the %dx%d window: %s", options.width, options.height, _sdl->SDL_GetError());
        return false;
    }
    _context = _sdl->SDL_GL_CreateContext(_window);
    if (_context == nullptr || _sdl->SDL_GL_MakeCurrent(_window, _context) != 0) {
        log("OpenGL ES 2.O is required.");
        return false;
    }
    if (!loadGLFunctions(_sdl->SDL_GL_GetProcAddress)) {
        return false;
    }
    if (_sdl->SDL_GL_SetSwapInterval(1) != 0) {
        log("Swap interval 1 is refused (%s): frames are paced by the timer alone", _sdl->SDL_GetError());
    }
    updateDrawableSize();
    // SDL starts text input with the video on a desktop; text comes only while the engine asks.
    _sdl->SDL_StopTextInput();
    checkGLErrors(__func__, __LINE__);
    return true;
}

void SdlWindowSurface::updateDrawableSize() {
    int windowWidth = 0;
    int windowHeight = 0;
    _sdl->SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
    _sdl->SDL_GL_GetDrawableSize(_window, &_width, &_height);
    _contentScale = contentScale(_width, windowWidth);
}

// ---- Frames ----

bool SdlWindowSurface::makeCurrent() {
    if (_sdl->SDL_GL_MakeCurrent(_window, _context) != 0) {
        log("Can't make the window's GL context current: %s", _sdl->SDL_GetError());
        return false;
    }
    return true;
}

bool SdlWindowSurface::swapBuffers() {
    // SDL reports nothing from a swap; presenting another context's frame is the failure to catch.
    if (_sdl->SDL_GL_GetCurrentContext() != _context) {
        if (!_presentFailing) {
            log("Can't present the window's frame: its GL context is not current");
        }
        _presentFailing = true;
        return false;
    }
    _sdl->SDL_GL_SwapWindow(_window);
    _presentFailing = false;
    return true;
}

// ---- Events ----

void SdlWindowSurface::setTextInputActive(bool active) {
    _textInputActive = active;
    if (active) {
        _sdl->SDL_StartTextInput();
    } else {
        _sdl->SDL_StopTextInput();
    }
}

void SdlWindowSurface::pumpEvents(NativeSurfaceListener& listener) {
    TouchBatch touches(listener);
    SDL_Event event;
    while (_sdl->SDL_PollEvent(&event) != 0) {
        handleEvent(event, touches, listener);
    }
    touches.flush();
}

void SdlWindowSurface::handleEvent(const SDL_Event& event, TouchBatch& touches,
                                   NativeSurfaceListener& listener) {
    if (forwardTextInputEvent(event, _textInputActive, touches, listener)) {
        return;
    }
    switch (event.type) {
    case SDL_FINGERDOWN:
        handleFinger(TouchPhase::Began, event.tfinger, touches);
        return;
    case SDL_FINGERMOTION:
        handleFinger(TouchPhase::Moved, event.tfinger, touches);
        return;
    case SDL_FINGERUP:
        handleFinger(TouchPhase::Ended, event.tfinger, touches);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        handleMouseButton(event.button, touches);
        return;
    case SDL_MOUSEMOTION:
        handleMouseMotion(event.motion, touches);
        return;
    case SDL_WINDOWEVENT:
        touches.flush();
        handleWindowEvent(event.window, touches, listener);
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        touches.flush();
        handleKey(event.key, listener);
        return;
    case SDL_QUIT:
        touches.flush();
        listener.quitRequested();
        return;
    default:
        return;
    }
}

void SdlWindowSurface::handleFinger(TouchPhase phase, const SDL_TouchFingerEvent& finger,
                                    TouchBatch& touches) {
    touches.add(phase, static_cast<intptr_t>(finger.fingerId),
                fingerToPixels(finger.x, finger.y, _width, _height));
}

void SdlWindowSurface::handleMouseButton(const SDL_MouseButtonEvent& button, TouchBatch& touches) {
    if (button.button != SDL_BUTTON_LEFT || isMouseFromTouch(button.which)) {
        return;
    }
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    if (down == _mouseDown) {
        return;
    }
    _mouseDown = down;
    _mousePoint = windowToPixels(button.x, button.y, _contentScale);
    touches.add(down ? TouchPhase::Began : TouchPhase::Ended, kMouseTouchId, _mousePoint);
}

void SdlWindowSurface::handleMouseMotion(const SDL_MouseMotionEvent& motion, TouchBatch& touches) {
    if (!_mouseDown || isMouseFromTouch(motion.which)) {
        return;
    }
    _mousePoint = windowToPixels(motion.x, motion.y, _contentScale);
    touches.add(TouchPhase::Moved, kMouseTouchId, _mousePoint);
}

void SdlWindowSurface::cancelMouseTouch(TouchBatch& touches) {
    if (!_mouseDown) {
        return;
    }
    _mouseDown = false;
    touches.add(TouchPhase::Cancelled, kMouseTouchId, _mousePoint);
    touches.flush();
}

void SdlWindowSurface::handleKey(const SDL_KeyboardEvent& key, NativeSurfaceListener& listener) {
    if (key.repeat != 0) {
        return;
    }
    if (const std::optional<KeyCode> code = toKeyCode(key.keysym.sym)) {
        listener.keyChanged(*code, key.type == SDL_KEYDOWN);
    }
}

void SdlWindowSurface::handleWindowEvent(const SDL_WindowEvent& event, TouchBatch& touches,
                                         NativeSurfaceListener& listener) {
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        updateDrawableSize();
        listener.surfaceResized(_width, _height);
        return;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // The button's release would go to another window and leave the touch held for good.
        cancelMouseTouch(touches);
        return;
    // Only hiding the window sends the game to the background: clicking another window must not
    // pause a match.
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        cancelMouseTouch(touches);
        if (_background.enterBackground()) {
            listener.enteredBackground();
        }
        return;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        if (_background.enterForeground()) {
            listener.enteredForeground();
        }
        return;
    default:
        return;
    }
}

} // namespace kovra
