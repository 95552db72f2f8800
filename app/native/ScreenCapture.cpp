// The host's --screenshot option.
#include "app/native/ScreenCapture.h"

#include "app/native/OutputFile.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/Log.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/Image.h"
#include "engine/platform/NativeSurface.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kovra {
namespace {

constexpr int kBytesPerPixel = 4;
// The eight bytes a PNG file begins with, handed to outputRefusal to judge the file already at the
// path.
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// GL reads rows bottom up; a picture file is written top down. The frame's alpha means nothing on
// screen, so the picture is made opaque.
std::vector<unsigned char> toPictureRows(const std::vector<unsigned char>& pixels, int width, int height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
    std::vector<unsigned char> picture(pixels.size());
    for (int row = 0; row < height; ++row) {
        // Row 0, the bottom row GL returned, lands at row height - 1; e.g. with height 600, source
        // row 10 goes to row 589.
        std::memcpy(&picture[static_cast<std::size_t>(height - 1 - row) * rowBytes],
                    &pixels[static_cast<std::size_t>(row) * rowBytes], rowBytes);
    }
    // Byte 3 of each 4-byte RGBA pixel is its alpha.
    for (std::size_t alpha = 3; alpha < picture.size(); alpha += kBytesPerPixel) {
        picture[alpha] = 255;
    }
    return picture;
}

} // namespace

ScreenCapture::ScreenCapture(std::string path) : _path(std::move(path)) {
    // Runs capture after each frame's draw, so the buffer holds the most recent frame read.
    _listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [this](EventCustom*) { capture(); });
    // Retained so the listener stays alive after its removal from the dispatcher until the
    // destructor releases it.
    _listener->retain();
}

ScreenCapture::~ScreenCapture() {
    // The dispatcher is reached only while the Director still exists; the release below happens
    // either way.
    if (Director::hasInstance()) {
        Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
    }
    _listener->release();
}

void ScreenCapture::capture() {
    GLView* view = Director::getInstance()->getOpenGLView();
    NativeSurface* surface = view != nullptr ? view->getSurface() : nullptr;
    // Without a window surface there is nothing to read, and the previous frame's pixels are kept.
    if (surface == nullptr) {
        return;
    }
    _width = surface->getWidth();
    _height = surface->getHeight();
    // Sized from the surface on every frame so a resized window still fits; e.g. 800 × 600 needs
    // 1,920,000 bytes.
    _pixels.resize(static_cast<std::size_t>(_width) * _height * kBytesPerPixel);
    KV_GL(ReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data()));
}

std::string ScreenCapture::refusal(const std::string& path) {
    return outputRefusal(path, kPngSignature, "a PNG picture");
}

bool ScreenCapture::save() const {
    if (_pixels.empty()) {
        log("Screenshot %s not written: no frame was drawn", _path.c_str());
        return false;
    }
    // Checked before any conversion so an existing file at the path that is not a PNG picture is
    // never replaced.
    if (const std::string refused = refusal(_path); !refused.empty()) {
        log("Screenshot %s not written: the file there %s", _path.c_str(), refused.c_str());
        return false;
    }
    const std::vector<unsigned char> picture = toPictureRows(_pixels, _width, _height);
    Image* image = new Image();
    const bool saved =
        image->initWithRawData(picture.data(), static_cast<ssize_t>(picture.size()), _width, _height, 8) &&
        image->saveToFile(_path, true);
    // The image is released whether or not initialising or saving succeeded.
    image->release();
    if (!saved) {
        log("Screenshot %s not written", _path.c_str());
    }
    return saved;
}

} // namespace kovra
