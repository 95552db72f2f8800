// Choice of the native surface back end.
#include "engine/platform/linux/NativeSurfaceFactory.h"

#include "engine/core/Log.h"
#include "engine/platform/linux/EglHeadlessSurface.h"
#include "engine/platform/linux/SdlWindowSurface.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace kovra {
namespace {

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
    const std::vector<NamedDisplay> displays = namedDisplays();
    if (displays.empty()) {
        return createHeadless(options, "no display");
    }
    std::string videoFailure;
    std::unique_ptr<NativeSurface> window = SdlWindowSurface::create(options, &videoFailure);
    if (!videoFailure.empty()) {
        std::string tried;
        for (const NamedDisplay& display : displays) {
            tried += (tried.empty() ? "" : " nor at ") + std::string(display.variable) + "=" + display.value;
        }
        return createHeadless(options, ("no display answers at " + tried + ": " + videoFailure).c_str());
    }
    if (window != nullptr) {
        log("Window surface %dx%d", window->getWidth(), window->getHeight());
    }
    return window;
}

} // namespace

std::vector<NamedDisplay> namedDisplays() {
    std::vector<NamedDisplay> displays;
    for (const auto& [variable, driver] :
         {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            displays.push_back({variable, driver, value});
        }
    }
    return displays;
}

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
