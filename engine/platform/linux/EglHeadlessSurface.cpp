// The headless surface on Mesa's surfaceless EGL platform: context, drawable and presenting.
#include "engine/platform/linux/EglHeadlessSurface.h"

#include "engine/core/Log.h"
#include "engine/platform/linux/NativeSurfaceFactory.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace kovra {
namespace {

// The class and chooseConfig treat EGL handles as plain pointers, returning and testing nullptr
// for a missing config, so the build stops wherever an EGL header gives these types another
// definition.
static_assert(std::is_same_v<EGLDisplay, void*> && std::is_same_v<EGLConfig, void*> &&
              std::is_same_v<EGLContext, void*> && std::is_same_v<EGLSurface, void*>);

// ---- The shared display ----

// Every surface of the process gets the same display; terminating it would destroy the contexts of
// the surfaces still alive, so the last one out terminates it.
int g_displayUsers = 0;

// Looks the platform-display entry point up at run time because it is an extension. Only a display
// that opened and initialized counts as a user, so releaseDisplay must be paired only with a call
// that returned a display.
EGLDisplay acquireDisplay() {
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        log("Can't open the surfaceless EGL display: eglGetPlatformDisplayEXT is missing");
        return EGL_NO_DISPLAY;
    }
    const EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) == EGL_FALSE) {
        log("Can't open the surfaceless EGL display (EGL error 0x%04X)", eglGetError());
        return EGL_NO_DISPLAY;
    }
    ++g_displayUsers;
    return display;
}

// Each surface that acquired the display calls this once. With two surfaces alive, the first
// release leaves the count at 1 and returns; the second brings it to 0, terminates the display and
// drops this thread's EGL state.
void releaseDisplay(EGLDisplay display) {
    if (--g_displayUsers > 0) {
        return;
    }
    eglTerminate(display);
    eglReleaseThread();
}

// ---- Configs and formats ----

constexpr GLContextAttrs kAnySizes{0, 0, 0, 0, 0, 0};

// Asks for one config that has every bit of `surfaceType` and renders OpenGL ES 2. EGL takes the
// sizes as minimums and lists its best match first. A surface type of 0 requires no bits, so with
// kAnySizes any ES 2 config qualifies. Returns null on error or when nothing matches.
EGLConfig chooseConfig(EGLDisplay display, const GLContextAttrs& sizes, EGLint surfaceType) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE, surfaceType,     EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                             EGL_RED_SIZE,     sizes.redBits,   EGL_GREEN_SIZE,      sizes.greenBits,
                             EGL_BLUE_SIZE,    sizes.blueBits,  EGL_ALPHA_SIZE,      sizes.alphaBits,
                             EGL_DEPTH_SIZE,   sizes.depthBits, EGL_STENCIL_SIZE,    sizes.stencilBits,
                             EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, wanted, &config, 1, &count) == EGL_FALSE || count == 0) {
        return nullptr;
    }
    return config;
}

// 5-6-5 without alpha gives the 16-bit format, anything else 8 bits per channel with alpha.
GLenum colorFormat(const GLContextAttrs& attributes) {
    // For example, 5/6/5/0 gives GL_RGB565, while 8/8/8/0 still gives GL_RGBA8_OES: the alpha
    // channel is added rather than refused.
    const bool rgb565 = attributes.redBits == 5 && attributes.greenBits == 6 && attributes.blueBits == 5 &&
                        attributes.alphaBits == 0;
    return rgb565 ? GL_RGB565 : GL_RGBA8_OES;
}

// 0 when neither depth nor stencil is asked for. Stencil always comes packed with depth.
GLenum depthStencilFormat(const GLContextAttrs& attributes) {
    // Any stencil request gets the packed 24/8 format, whatever the depth bits ask. Depth 0 with
    // stencil 8 still gets 24 bits of depth; depth 24 alone gives DEPTH_COMPONENT24, depth 16
    // gives DEPTH_COMPONENT16.
    if (attributes.stencilBits > 0) {
        return GL_DEPTH24_STENCIL8_OES;
    }
    if (attributes.depthBits > 16) {
        return GL_DEPTH_COMPONENT24_OES;
    }
    return attributes.depthBits > 0 ? GL_DEPTH_COMPONENT16 : 0;
}

// ---- GL helpers ----

void* lookupEgl(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Matches whole space-separated words only. Searching "GL_EXT_a" in "GL_EXT_ab GL_EXT_a" first
// finds a hit that ends in 'b' and is rejected. The search then resumes past that hit and finds
// the second, which is bounded by a space and the terminator.
bool hasExtension(const char* extensions, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* found = std::strstr(extensions, name); found != nullptr;
         found = std::strstr(found + length, name)) {
        const bool startsWord = found == extensions || found[-1] == ' ';
        const bool endsWord = found[length] == ' ' || found[length] == '\0';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// Needs a current context, both for the extension string and for the function table. Both the
// advertised extension and a loaded entry point are required before discardDepth will call it.
bool discardSupported() {
    const auto* extensions = reinterpret_cast<const char*>(KV_GL(GetString(GL_EXTENSIONS)));
    return extensions != nullptr && gl().DiscardFramebufferEXT != nullptr &&
           hasExtension(extensions, "GL_EXT_discard_framebuffer");
}

// Checks whatever frame buffer is bound: the default one for a pbuffer, and the new object during
// buildOffscreen.
bool framebufferComplete() {
    const GLenum status = KV_GL(CheckFramebufferStatus(GL_FRAMEBUFFER));
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        return true;
    }
    log("Headless frame buffer is incomplete (status 0x%04X)", status);
    return false;
}

// Makes the context current on the drawable (none for the offscreen target) and fills the GL table.
bool bindContext(EGLDisplay display, EGLSurface drawable, EGLContext context) {
    // The same drawable serves for drawing and reading. With EGL_NO_SURFACE the context is bound
    // surfaceless and can draw only into a frame buffer object.
    if (eglMakeCurrent(display, drawable, drawable, context) == EGL_FALSE) {
        log("OpenGL ES 2.O is required.");
        return false;
    }
    return loadGLFunctions(lookupEgl);
}

} // namespace

// ---- Creation ----

EglHeadlessSurface::EglHeadlessSurface(const GLContextAttrs& attributes) : _attributes(attributes) {}

// Binding the drawable makes the context current, and discardSupported needs that context, so the
// order here matters. Returning null destroys the half-built surface, and the destructor releases
// whatever display, context or pbuffer was already made.
std::unique_ptr<EglHeadlessSurface> EglHeadlessSurface::create(const NativeSurfaceOptions& options,
                                                               Target target) {
    if (!checkSurfaceOptions(options)) {
        return nullptr;
    }
    std::unique_ptr<EglHeadlessSurface> surface(new EglHeadlessSurface(options.attributes));
    if (!surface->createContext(target) || !surface->replaceDrawable(options.width, options.height)) {
        return nullptr;
    }
    surface->_discardSupported = discardSupported();
    return surface;
}

// Unbinds only when this surface's context is the current one, leaving another surface's current
// context alone. The display is released last because the surface and context must be destroyed
// through it.
EglHeadlessSurface::~EglHeadlessSurface() {
    if (_display == EGL_NO_DISPLAY) {
        return;
    }
    if (_context != EGL_NO_CONTEXT && eglGetCurrentContext() == _context) {
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (_pbuffer != EGL_NO_SURFACE) {
        eglDestroySurface(_display, _pbuffer);
    }
    // The offscreen frame buffer and render buffers go with the context.
    if (_context != EGL_NO_CONTEXT) {
        eglDestroyContext(_display, _context);
    }
    releaseDisplay(_display);
}

// Pbuffer insists on a pbuffer config, and OffscreenFramebuffer never tries one. Any other target
// tries a pbuffer config and falls back to a frame buffer object when none matches. An early
// return keeps the acquired display in _display, so the destructor still releases it.
bool EglHeadlessSurface::createContext(Target target) {
    _display = acquireDisplay();
    if (_display == EGL_NO_DISPLAY) {
        return false;
    }
    if (eglBindAPI(EGL_OPENGL_ES_API) == EGL_FALSE) {
        log("OpenGL ES 2.O is required.");
        return false;
    }
    if (target != Target::OffscreenFramebuffer) {
        _config = chooseConfig(_display, _attributes, EGL_PBUFFER_BIT);
    }
    if (_config == nullptr && target == Target::Pbuffer) {
        log("No pbuffer EGL config with colour %d/%d/%d/%d, depth %d, stencil %d", _attributes.redBits,
            _attributes.greenBits, _attributes.blueBits, _attributes.alphaBits, _attributes.depthBits,
            _attributes.stencilBits);
        return false;
    }
    // The target actually used is decided by whether a pbuffer config was found, and
    // replaceDrawable and makeCurrent follow it from here on.
    _target = _config != nullptr ? Target::Pbuffer : Target::OffscreenFramebuffer;
    if (_config == nullptr) {
        // Sizes and surface type are the frame buffer object's business.
        _config = chooseConfig(_display, kAnySizes, 0);
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // When even the unconstrained config is missing, no context is attempted and the check below
    // fails.
    if (_config != nullptr) {
        _context = eglCreateContext(_display, _config, EGL_NO_CONTEXT, contextAttributes);
    }
    if (_context == EGL_NO_CONTEXT) {
        log("OpenGL ES 2.O is required.");
        return false;
    }
    return true;
}

// ---- Drawables ----

bool EglHeadlessSurface::resize(int width, int height) {
    // Only resize checks the size here; the size from create is checked by checkSurfaceOptions.
    if (width <= 0 || height <= 0) {
        log("Headless surface size %dx%d is not positive", width, height);
        return false;
    }
    return replaceDrawable(width, height);
}

// The stored size changes only on success, so a failed replacement keeps the old drawable and its
// size.
bool EglHeadlessSurface::replaceDrawable(int width, int height) {
    const bool replaced =
        _target == Target::Pbuffer ? replacePbuffer(width, height) : replaceOffscreen(width, height);
    if (!replaced) {
        return false;
    }
    _width = width;
    _height = height;
    checkGLErrors(__func__, __LINE__);
    return true;
}

// The new pbuffer is created and made current before the old one is destroyed. A failure therefore
// leaves the previous pbuffer in use.
bool EglHeadlessSurface::replacePbuffer(int width, int height) {
    // Mesa clamps a larger pbuffer silently instead of refusing it.
    EGLint widest = 0;
    EGLint tallest = 0;
    eglGetConfigAttrib(_display, _config, EGL_MAX_PBUFFER_WIDTH, &widest);
    eglGetConfigAttrib(_display, _config, EGL_MAX_PBUFFER_HEIGHT, &tallest);
    if (width > widest || height > tallest) {
        log("Headless surface %dx%d is larger than the largest pbuffer, %dx%d", width, height, widest,
            tallest);
        return false;
    }
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    const EGLSurface pbuffer = eglCreatePbufferSurface(_display, _config, size);
    if (pbuffer == EGL_NO_SURFACE) {
        log("Can't create a %dx%d pbuffer (EGL error 0x%04X)", width, height, eglGetError());
        return false;
    }
    if (!bindContext(_display, pbuffer, _context) || !framebufferComplete()) {
        // Rebinds the previous pbuffer, or unbinds completely when there was none (during create),
        // so the context is never left current on the surface about to be destroyed.
        if (_pbuffer != EGL_NO_SURFACE) {
            eglMakeCurrent(_display, _pbuffer, _pbuffer, _context);
        } else {
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroySurface(_display, pbuffer);
        return false;
    }
    if (_pbuffer != EGL_NO_SURFACE) {
        eglDestroySurface(_display, _pbuffer);
    }
    _pbuffer = pbuffer;
    return true;
}

// Builds the new frame buffer before deleting the old one. On failure the partial build is deleted
// and the old frame buffer is bound again; on the first build that is 0.
bool EglHeadlessSurface::replaceOffscreen(int width, int height) {
    if (!bindContext(_display, EGL_NO_SURFACE, _context)) {
        return false;
    }
    Offscreen built;
    if (!buildOffscreen(width, height, built)) {
        deleteOffscreen(built);
        KV_GL(BindFramebuffer(GL_FRAMEBUFFER, _offscreen.framebuffer));
        return false;
    }
    deleteOffscreen(_offscreen);
    _offscreen = built;
    return true;
}

// Leaves the new frame buffer bound; on failure the caller deletes what was built.
bool EglHeadlessSurface::buildOffscreen(int width, int height, Offscreen& built) const {
    KV_GL(GenFramebuffers(1, &built.framebuffer));
    if (built.framebuffer == 0) {
        log("Can't create default frame buffer");
        return false;
    }
    KV_GL(GenRenderbuffers(1, &built.color));
    if (built.color == 0) {
        log("Can't create default render buffer");
        return false;
    }
    KV_GL(BindFramebuffer(GL_FRAMEBUFFER, built.framebuffer));
    KV_GL(BindRenderbuffer(GL_RENDERBUFFER, built.color));
    KV_GL(RenderbufferStorage(GL_RENDERBUFFER, colorFormat(_attributes), width, height));
    KV_GL(FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, built.color));
    const GLenum depthFormat = depthStencilFormat(_attributes);
    if (depthFormat != 0) {
        KV_GL(GenRenderbuffers(1, &built.depthStencil));
        if (built.depthStencil == 0) {
            log("Can't create depth buffer");
            return false;
        }
        KV_GL(BindRenderbuffer(GL_RENDERBUFFER, built.depthStencil));
        KV_GL(RenderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height));
        KV_GL(FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      built.depthStencil));
        if (depthFormat == GL_DEPTH24_STENCIL8_OES) {
            KV_GL(FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                          built.depthStencil));
        }
    }
    return framebufferComplete();
}

void EglHeadlessSurface::deleteOffscreen(const Offscreen& offscreen) {
    // Names of 0 are ignored by the delete calls.
    KV_GL(DeleteFramebuffers(1, &offscreen.framebuffer));
    KV_GL(DeleteRenderbuffers(1, &offscreen.color));
    KV_GL(DeleteRenderbuffers(1, &offscreen.depthStencil));
}

// ---- Frames ----

bool EglHeadlessSurface::makeCurrent() {
    // For the offscreen target _pbuffer is EGL_NO_SURFACE, which binds the context surfaceless.
    // The engine's frame buffer is bound again afterwards, since other code may have bound another
    // one.
    if (eglMakeCurrent(_display, _pbuffer, _pbuffer, _context) == EGL_FALSE) {
        log("Can't make the headless GL context current (EGL error 0x%04X)", eglGetError());
        return false;
    }
    if (_offscreen.framebuffer != 0) {
        KV_GL(BindFramebuffer(GL_FRAMEBUFFER, _offscreen.framebuffer));
    }
    return true;
}

// A run of failures is logged once; a successful present clears the flag so that the next failure
// is logged again.
bool EglHeadlessSurface::swapBuffers() {
    // Without this check the GL calls below would reach whichever context is current.
    if (eglGetCurrentContext() != _context) {
        return presentFailed("its GL context is not current");
    }
    discardDepth();
    // A pbuffer's swap does nothing: without the flush the driver keeps every frame's vertex uploads.
    KV_GL(Flush());
    if (_pbuffer == EGL_NO_SURFACE) {
        // With no pbuffer there is no swap, and Finish waits until the frame's GL work has
        // completed.
        KV_GL(Finish());
    } else if (eglSwapBuffers(_display, _pbuffer) == EGL_FALSE) {
        // The longest message, with four hex digits, is 40 characters plus the terminator, so it
        // fits.
        char reason[48];
        std::snprintf(reason, sizeof reason, "eglSwapBuffers failed (EGL error 0x%04X)", eglGetError());
        return presentFailed(reason);
    }
    _presentFailing = false;
    return true;
}

void EglHeadlessSurface::discardDepth() {
    // Stencil without depth gives a packed buffer too, but nothing is discarded in that case
    // because depthBits is 0.
    if (!_discardSupported || _attributes.depthBits == 0) {
        return;
    }
    // A frame buffer of someone else's is not ours to discard.
    GLint bound = 0;
    KV_GL(GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound));
    // For a pbuffer _offscreen.framebuffer is 0, so the discard happens only while the default
    // frame buffer is bound.
    if (static_cast<GLuint>(bound) != _offscreen.framebuffer) {
        return;
    }
    // Frame buffer 0 names its buffers, not attachment points; the other names are invalid for it.
    const GLenum depth = _offscreen.framebuffer == 0 ? GL_DEPTH_EXT : GL_DEPTH_ATTACHMENT;
    KV_GL(DiscardFramebufferEXT(GL_FRAMEBUFFER, 1, &depth));
}

// Always returns false so that callers can return its result directly.
bool EglHeadlessSurface::presentFailed(const char* reason) {
    if (!_presentFailing) {
        log("Can't present the headless frame: %s", reason);
    }
    _presentFailing = true;
    return false;
}

} // namespace kovra
