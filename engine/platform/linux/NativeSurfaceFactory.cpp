// Choice of the native surface back end.
#include "engine/platform/linux/NativeSurfaceFactory.h"

#include "engine/core/Log.h"
#include "engine/platform/linux/EglHeadlessSurface.h"
#include "engine/platform/linux/SdlWindowSurface.h"

#include <cstdlib>

namespace kovra {
namespace {

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

std::unique_ptr<NativeSurface> createHeadless(const NativeSurfaceOptions& options, const char* why) {
    log("Headless surface %dx%d (%s)", options.width, options.height, why);
    return EglHeadlessSurface::create(options);
}

std::unique_ptr<NativeSurface> createChosen(const NativeSurfaceOptions& options) {
    if (!checkSurfaceOptions(options)) {
        return nullptr;
    }
    if (options.headless) {
        return createHeadless(options, "asked for");
    }
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        return createHeadless(options, "no display");
    }
    bool videoUnavailable = false;
    std::unique_ptr<NativeSurface> window = SdlWindowSurface::create(options, &videoUnavailable);
    if (videoUnavailable) {
        return createHeadless(options, "SDL video is unavailable");
    }
    if (window != nullptr) {
        log("Window surface %dx%d", window->getWidth(), window->getHeight());
    }
    return window;
}

} // namespace

std::unique_ptr<NativeSurface> createNativeSurface(const NativeSurfaceOptions& options) {
    std::unique_ptr<NativeSurface> surface = createChosen(options);
    if (surface == nullptr) {
        log("Can't create the native surface");
    }
    return surface;
}

bool checkSurfaceOptions(const NativeSurfaceOptions& options) {
    if (options.width <= 0 || options.height <= 0) {
        log("Surface size %dx%d is not positive", options.width, options.height);
        return false;
    }
    if (options.requestedSamples > 0) {
        log("Multisampling is not available: %d samples refused", options.requestedSamples);
        return false;
    }
    return true;
}

} // namespace kovra
