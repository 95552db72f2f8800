// The GL view over a native surface.
#include "engine/platform/GLViewImpl.h"

#include "engine/core/Log.h"
#include "engine/math/Saturate.h"
#include "engine/platform/DirectorCaller.h"

#include <utility>
#include <vector>

namespace kovra {
namespace {

constexpr const char* kColorFormatRGB565 = "EAGLColorFormat565";
constexpr const char* kColorFormatRGBA8 = "EAGLColorFormatRGBA8";
constexpr uint32_t kDepthComponent16 = 0x81A5;
constexpr uint32_t kDepth24Stencil8 = 0x88F0;

} // namespace

// These format statics are shared by every view and start at the RGB565 and 16-bit depth values;
// only convertAttrs assigns them, and only to the larger formats, so a later request with smaller
// attributes does not switch them back.
const char* GLViewImpl::_pixelFormat = kColorFormatRGB565;
uint32_t GLViewImpl::_depthFormat = kDepthComponent16;
// Stays null until the host installs a factory; while it is null, create and createWithRect fail
// inside initWithSurfaceOptions and return null, but createWithSurface still works because it
// never asks the factory.
GLViewImpl::NativeSurfaceFactory GLViewImpl::s_surfaceFactory = nullptr;

void GLViewImpl::setNativeSurfaceFactory(NativeSurfaceFactory factory) {
    s_surfaceFactory = factory;
}

GLViewImpl* GLViewImpl::createWithSurface(std::unique_ptr<NativeSurface> surface) {
    if (surface == nullptr) {
        log("GLViewImpl: no native surface to wrap");
        return nullptr;
    }
    auto* view = new GLViewImpl(std::move(surface));
    // takeSurfaceSize dereferences _surface, so the null check above has to come first.
    view->takeSurfaceSize();
    view->autorelease();
    return view;
}

GLViewImpl* GLViewImpl::create(const std::string& viewName) {
    auto* view = new GLViewImpl();
    return finishCreate(view, view->initWithFullScreen(viewName));
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor) {
    auto* view = new GLViewImpl();
    return finishCreate(view, view->initWithRect(viewName, rect, frameZoomFactor));
}

// A view that failed init is deleted, not autoreleased, because no caller ever receives it.
GLViewImpl* GLViewImpl::finishCreate(GLViewImpl* view, bool initialised) {
    if (!initialised) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

// Delegates with a null surface, so the text-input client exists before any init makes a surface.
GLViewImpl::GLViewImpl() : GLViewImpl(nullptr) {}

// Every way of making a view gets the text-input client: touches and keyboard requests go through it.
GLViewImpl::GLViewImpl(std::unique_ptr<NativeSurface> surface)
    : _surface(std::move(surface)), _textInput(std::make_unique<TextInputClient>(*this, [this](bool on) {
          if (_surface != nullptr) {
              _surface->setTextInputActive(on);
          }
      })) {}

bool GLViewImpl::initWithFullScreen(const std::string& viewName) {
    NativeSurfaceOptions options;
    options.title = viewName;
    options.fullScreen = true;
    return initWithSurfaceOptions(std::move(options));
}

bool GLViewImpl::initWithRect(const std::string& viewName, const Rect& rect, float) {
    NativeSurfaceOptions options;
    options.title = viewName;
    // Truncation toward zero with clamping to the int range: a width of 1280.7 becomes 1280.
    options.width = truncateSaturating<int>(rect.size.width);
    options.height = truncateSaturating<int>(rect.size.height);
    return initWithSurfaceOptions(std::move(options));
}

bool GLViewImpl::initWithSurfaceOptions(NativeSurfaceOptions options) {
    if (s_surfaceFactory == nullptr) {
        log("GLViewImpl: no native surface factory is installed to make the view %s", options.title.c_str());
        return false;
    }
    convertAttrs();
    options.attributes = getGLContextAttrs();
    // The old surface (and its context) goes before the new one becomes current.
    _surface.reset();
    // If the factory returns null, the previous surface is already gone, so a failed re-init
    // leaves the view with no surface and isOpenGLReady returns false.
    _surface = s_surfaceFactory(options);
    if (_surface == nullptr) {
        return false; // the factory said why
    }
    takeSurfaceSize();
    return true;
}

void GLViewImpl::takeSurfaceSize() {
    setFrameSize(static_cast<float>(_surface->getWidth()), static_cast<float>(_surface->getHeight()));
    // Runs after setFrameSize, so the client records the new frame rather than the old one.
    _textInput->recordOriginalFrame();
}

void GLViewImpl::convertAttrs() {
    const GLContextAttrs attrs = getGLContextAttrs();
    // All four channels must be 8: a request of 8, 8, 8, 0 keeps whatever colour format was set
    // before.
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8) {
        _pixelFormat = kColorFormatRGBA8;
    }
    if (attrs.depthBits == 24 && attrs.stencilBits == 8) {
        _depthFormat = kDepth24Stencil8;
    }
}

void GLViewImpl::end() {
    KVDirectorCaller::destroy();
    // After this, isOpenGLReady returns false and swapBuffers does nothing, because both test
    // _surface.
    _surface.reset();
}

bool GLViewImpl::isOpenGLReady() {
    return _surface != nullptr;
}

void GLViewImpl::swapBuffers() {
    // A failed present is logged by the surface; the next frame tries again.
    if (_surface != nullptr) {
        _surface->swapBuffers();
    }
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    if (open) {
        _textInput->becomeFirstResponder();
    } else {
        _textInput->resignFirstResponder();
    }
}

void GLViewImpl::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    if (_textInput->isKeyboardShown()) {
        // A zero or negative factor falls back to 1. With a factor of 2, the pixel point (300,
        // 500) becomes (150, 250).
        const float scale = getContentScaleFactor() > 0.0f ? getContentScaleFactor() : 1.0f;
        std::vector<Vec2> viewPoints;
        for (int i = 0; i < num; ++i) {
            viewPoints.emplace_back(xs[i] / scale, ys[i] / scale);
        }
        _textInput->handleTouchesAfterKeyboardShow(viewPoints);
    }
    // Runs even when the keyboard took the touch, so the delegate still gets the began event.
    GLView::handleTouchesBegin(num, ids, xs, ys);
}

bool GLViewImpl::setContentScaleFactor(float scaleFactor) {
    // Only the scales change: the viewport and design size are not recomputed, and
    // getContentScaleFactor still reads the surface, so the two values can differ.
    setScaleFactors(scaleFactor, scaleFactor);
    return true;
}

float GLViewImpl::getContentScaleFactor() const {
    // Without a surface, this gives the base value of 1.
    return _surface != nullptr ? _surface->getContentScaleFactor() : GLView::getContentScaleFactor();
}

bool GLViewImpl::isRetinaDisplay() const {
    // This is an exact comparison, so factors such as 3 or 1.5 give false.
    return getContentScaleFactor() == 2.0f;
}

NativeSurface* GLViewImpl::getSurface() const {
    return _surface.get();
}

} // namespace kovra
