// The GL view of this platform: a GLView over the native surface (an SDL2 window or a headless
// EGL buffer) that it owns.
#pragma once

#include "engine/math/Rect.h"
#include "engine/platform/GLView.h"
#include "engine/platform/NativeSurface.h"
#include "engine/platform/TextInputClient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kovra {

// The host builds the surface (with the context attributes of GLView) and wraps it here, or the
// view makes its own through the installed surface factory; the view presents through it and takes
// its content scale from it.
class GLViewImpl : public GLView {
public:
    // How a view makes its own surface; the platform layer has one (createNativeSurface), which the
    // host installs.
    using NativeSurfaceFactory = std::unique_ptr<NativeSurface> (*)(const NativeSurfaceOptions& options);
    static void setNativeSurfaceFactory(NativeSurfaceFactory factory);

    // A view around the surface, frame and design size set to the surface's size in pixels;
    // autoreleased. Null, with a log line, without a surface.
    static GLViewImpl* createWithSurface(std::unique_ptr<NativeSurface> surface);
    // A view over a new surface of the whole screen, its window titled with the name;
    // autoreleased. Null when no surface can be made (logged).
    static GLViewImpl* create(const std::string& viewName);
    // The same with a surface of the rectangle's size in pixels.
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect,
                                      float frameZoomFactor = 1.0f);

    // Each picks the native formats (convertAttrs) and makes a surface with the context attributes,
    // replacing any surface the view had; frame and design size become the surface's size. False,
    // with a log line, when no factory is installed or no surface can be made.
    bool initWithFullScreen(const std::string& viewName);
    // Only the rectangle's size counts: the window is placed by the window system, and frame zoom
    // is not offered, so the zoom factor is not used.
    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor);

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
    GLViewImpl();
    explicit GLViewImpl(std::unique_ptr<NativeSurface> surface);

    // Autoreleases the view when init succeeded; deletes it and gives null otherwise.
    static GLViewImpl* finishCreate(GLViewImpl* view, bool initialised);
    bool initWithSurfaceOptions(NativeSurfaceOptions options);
    // Frame and design size become the surface's, and the keyboard moves the view from that frame.
    void takeSurfaceSize();

    static NativeSurfaceFactory s_surfaceFactory;

    static const char* _pixelFormat; // colour format name; the RGB565 one at start
    static uint32_t _depthFormat;    // GL enum; 16-bit depth at start

    std::unique_ptr<NativeSurface> _surface;     // null once ended; made before the client, which asks it
    std::unique_ptr<TextInputClient> _textInput; // made with the view, whichever way it is made
};

} // namespace kovra
