// The one place that chooses the native surface back end: an SDL window, or headless EGL.
#pragma once

#include "engine/platform/NativeSurface.h"

#include <memory>
#include <string>
#include <vector>

namespace kovra {

// Headless when asked for or when there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set, or
// none of those set answers: the line says which were tried), or no SDL2 to open a window with; a window
// otherwise. Logs the choice in one line. The context of the surface returned is current and the GL table
// loaded; null, with a log line, on failure.
std::unique_ptr<NativeSurface> createNativeSurface(const NativeSurfaceOptions& options);

// A display the environment names (its variable set, not empty), with SDL's video driver for it.
struct NamedDisplay {
    const char* variable; // DISPLAY or WAYLAND_DISPLAY
    const char* driver;   // x11 or wayland
    std::string value;
};
// In the order SDL tries them: X11 first.
std::vector<NamedDisplay> namedDisplays();

// Refuses, with a log line, what no back end offers: a size that is not positive, or multisampling.
bool checkSurfaceOptions(const NativeSurfaceOptions& options);

} // namespace kovra
