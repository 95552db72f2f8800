// Choice of the native surface back end.
#include "engine/platform/linux/NativeSurfaceFactory.h"

#include "engine/core/Log.h"
#include "engine/platform/linux/EglHeadlessSurface.h"
#include "engine/platform/linux/SdlLibrary.h"
#include "engine/platform/linux/SdlWindowSurface.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace kovra {
namespace {

std::unique_ptr<NativeSurface> createHeadless(const NativeSurfaceOptions& options, const char* why) {
    // The surface's own creation logs its failures and returns null then.
    log("Headless surface %dx%d (%s)", options.width, options.height, why);
    return EglHeadlessSurface::create(options);
}

// "DISPLAY=:0", or "DISPLAY=:0 nor at WAYLAND_DISPLAY=wayland-0", for a line after "at".
std::string displayList(const std::vector<NamedDisplay>& displays) {
    std::string list;
    for (const NamedDisplay& display : displays) {
        // The first entry is written bare and each later one is joined with " nor at ".
        list += (list.empty() ? "" : " nor at ") + std::string(display.variable) + "=" + display.value;
    }
    return list;
}

std::unique_ptr<NativeSurface> createChosen(const NativeSurfaceOptions& options) {
    // Options are checked once here, before either back end is tried.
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
    // A machine without SDL2 still has the game, as it has it without a display (the library's own line
    // names what did not load).
    if (SdlLibrary::load() == nullptr) {
        // The temporary string's buffer lives until the end of the full expression, which includes
        // the call.
        return createHeadless(options,
                              ("SDL2 is unavailable, so no window at " + displayList(displays)).c_str());
    }
    std::string videoFailure;
    std::unique_ptr<NativeSurface> window = SdlWindowSurface::create(options, &videoFailure);
    // A video failure means SDL could not start on any named display, so headless is used; a
    // window failing for another reason returns null, logged by createNativeSurface.
    if (!videoFailure.empty()) {
        return createHeadless(
            options, ("no display answers at " + displayList(displays) + ": " + videoFailure).c_str());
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
        // A variable that is set but empty counts as no display.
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
    // Zero or negative sample counts are taken as no multisampling.
    if (options.requestedSamples > 0) {
        log("Multisampling is not available: %d samples refused", options.requestedSamples);
        return false;
    }
    return true;
}

} // namespace kovra
