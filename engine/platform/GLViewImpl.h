// The GL view of this platform: a GLView over the native surface (an SDL2 window or a headless
// EGL buffer) that it owns.
#pragma once

#include "engine/platform/GLView.h"
#include "engine/platform/NativeSurface.h"
#include "engine/platform/TextInputClient.h"

#include <cstdint>
#include <memory>

namespace kovra {

// The host builds the surface (with the context attributes of GLView) and wraps it here; the view
// presents through it and takes its content scale from it.
class GLViewImpl : public GLView {
public:
    // A view around the surface, frame and design size set to the surface's size in pixels;
    // autoreleased. Null, with a log line, without a surface.
    static GLViewImpl* createWithSurface(std::unique_ptr<NativeSurface> surface);

    // Picks the native formats from the context attributes: 8, 8, 8, 8 colour bits select the RGBA8
    // colour format, 24 depth with 8 stencil bits the packed depth-stencil format; any other
    // request leaves the format as it was.
    static void convertAttrs();
    static const char* getPixelFormat() { return _pixelFormat; }
    static uint32_t getDepthFormat() { return _depthFormat; }

    // Destroys the frame caller and drops the surface, and with it the context.
    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    // Opening makes the view first responder, which starts the window system's text input.
    void setIMEKeyboardState(bool open) override;
    TextInputClient* getTextInputClient() const override { return _textInput.get(); }
    // While the keyboard is shown, a touch first takes it from the edit box that holds it.
    void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) override;
    // Both scales become the factor.
    bool setContentScaleFactor(float scaleFactor) override;
    float getContentScaleFactor() const override;
    // The content scale factor is 2.
    bool isRetinaDisplay() const override;
    NativeSurface* getSurface() const override;

private:
    explicit GLViewImpl(std::unique_ptr<NativeSurface> surface);

    static const char* _pixelFormat; // colour format name; the RGB565 one at start
    static uint32_t _depthFormat;    // GL enum; 16-bit depth at start

    std::unique_ptr<NativeSurface> _surface; // null once ended
    std::unique_ptr<TextInputClient> _textInput;
};

} // namespace kovra
