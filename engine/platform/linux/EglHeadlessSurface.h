// The headless surface: an OpenGL ES 2 context on Mesa's surfaceless EGL platform, drawing into a
// drawable of a fixed size that nobody sees. Tests and machines without a display use it.
#pragma once

#include "engine/platform/GLFunctions.h"
#include "engine/platform/NativeSurface.h"

#include <memory>

namespace kovra {

// Frames go to a pbuffer when the platform offers pbuffer configs, so that frame buffer 0 is the
// screen as it is on every other surface; otherwise to a frame buffer object of the same size,
// which stays bound as the drawing target. Either way what was drawn can be read back.
class EglHeadlessSurface final : public NativeSurface {
public:
    enum class Target {
        Automatic,           // the pbuffer when offered, else the frame buffer object
        Pbuffer,             // frame buffer 0
        OffscreenFramebuffer // a frame buffer object with colour and depth/stencil render buffers
    };

    // Leaves the context current and the GL table loaded. Null, with a log line, when the size is not
    // positive, samples are asked for, no ES 2 context can be made or the frame buffer is incomplete.
    static std::unique_ptr<EglHeadlessSurface> create(const NativeSurfaceOptions& options,
                                                      Target target = Target::Automatic);
    ~EglHeadlessSurface() override;
    EglHeadlessSurface(const EglHeadlessSurface&) = delete;
    EglHeadlessSurface& operator=(const EglHeadlessSurface&) = delete;

    bool isHeadless() const override { return true; }
    int getWidth() const override { return _width; }
    int getHeight() const override { return _height; }
    float getContentScaleFactor() const override { return 1.0f; }

    // Also binds the frame buffer object when that is the target.
    bool makeCurrent() override;
    // Fails (logged once per run of failures) when this surface's context is not the current one.
    bool swapBuffers() override;
    void pumpEvents(NativeSurfaceListener& listener) override {}

    // Replaces the drawable by one of the new size, contents undefined, and leaves it current. False,
    // with a log line, when that size can't be had; the old drawable then stays.
    bool resize(int width, int height);

    // Pbuffer or OffscreenFramebuffer, never Automatic.
    Target getTarget() const { return _target; }
    // The frame buffer that frames are drawn into: 0 for the pbuffer.
    GLuint getFramebuffer() const { return _offscreen.framebuffer; }

private:
    // The GL objects of the offscreen target; all 0 for the pbuffer.
    struct Offscreen {
        GLuint framebuffer = 0;
        GLuint color = 0;
        GLuint depthStencil = 0;
    };

    explicit EglHeadlessSurface(const GLContextAttrs& attributes);

    bool createContext(Target target);
    bool replaceDrawable(int width, int height);
    bool replacePbuffer(int width, int height);
    bool replaceOffscreen(int width, int height);
    bool buildOffscreen(int width, int height, Offscreen& built) const;
    static void deleteOffscreen(const Offscreen& offscreen);
    void discardDepth();
    bool presentFailed(const char* reason);

    // EGL handles, opaque here so that users of this header need no EGL headers.
    void* _display = nullptr;
    void* _config = nullptr;
    void* _context = nullptr;
    void* _pbuffer = nullptr;

    GLContextAttrs _attributes;
    Target _target = Target::Automatic;
    Offscreen _offscreen;
    int _width = 0;
    int _height = 0;
    bool _discardSupported = false;
    bool _presentFailing = false; // a failure was logged and no present has succeeded since
};

} // namespace kovra
