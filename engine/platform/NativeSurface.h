// The native surface view: the window (or offscreen buffer) that holds the GL context, presents
// frames and turns the window system's input into touches and life-cycle notices.
#pragma once

#include "engine/core/EventKeyboard.h"
#include "engine/platform/GLContextAttrs.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kovra {

// Receives what the window system reports while a surface pumps its events.
class NativeSurfaceListener {
public:
    virtual ~NativeSurfaceListener() = default;

    // Touch phases in pixels of the surface, origin top left; at most ten touches per call.
    virtual void touchesBegan(int count, const intptr_t ids[], const float xs[], const float ys[]) = 0;
    virtual void touchesMoved(int count, const intptr_t ids[], const float xs[], const float ys[]) = 0;
    virtual void touchesEnded(int count, const intptr_t ids[], const float xs[], const float ys[]) = 0;
    virtual void touchesCancelled(int count, const intptr_t ids[], const float xs[], const float ys[]) = 0;

    // A key went down (pressed) or up; keys the engine has no code for are not reported.
    virtual void keyChanged(EventKeyboard::KeyCode code, bool pressed) {}

    // The drawable changed size (pixels); the next frame should be drawn, nothing more.
    virtual void surfaceResized(int width, int height) = 0;
    // Minimised or hidden; restored or shown again.
    virtual void enteredBackground() = 0;
    virtual void enteredForeground() = 0;
    // The window was closed.
    virtual void quitRequested() = 0;

    // Text input, while the surface's text input is on: typed text (UTF-8, not NUL-terminated; "\n"
    // for the return key), text an input method is composing, and the backspace key.
    virtual void textInserted(const char* text, std::size_t length) {}
    virtual void textMarked(const char* text, std::size_t length) {}
    virtual void deleteBackward() {}
};

struct NativeSurfaceOptions {
    std::string title = "kovra";
    int width = 1136; // pixels
    int height = 640;
    GLContextAttrs attributes{8, 8, 8, 8, 24, 8};
    int requestedSamples = 0; // multisampling is not offered: more than 0 is refused
    bool headless = false;    // headless is also chosen when no display is available
    bool fullScreen = false;  // a window over the whole screen, of the screen's size; headless keeps
                              // width and height
};

class NativeSurface {
public:
    // At most this many touches of one window-system event are handed on.
    static constexpr int kMaxTouchesPerEvent = 10;

    virtual ~NativeSurface() = default;

    virtual bool isHeadless() const = 0;
    // Size of the drawable in pixels.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // Drawable pixels per window unit.
    virtual float getContentScaleFactor() const = 0;

    virtual bool makeCurrent() = 0;
    // Presents the frame; false (logged once) when presenting failed.
    virtual bool swapBuffers() = 0;
    // Delivers pending window-system events to the listener; never blocks.
    virtual void pumpEvents(NativeSurfaceListener& listener) = 0;
    // Starts or stops the window system's text input (and with it an input method's window).
    virtual void setTextInputActive(bool active) {}
};

} // namespace kovra
