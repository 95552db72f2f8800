// The one place that chooses the native surface back end: an SDL window, or headless EGL.
#pragma once

#include "engine/platform/NativeSurface.h"

#include <memory>

namespace kovra {

// Headless when asked for or when there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set,
// or SDL's video cannot start); a window otherwise. Logs the choice. The context of the surface
// returned is current and the GL table loaded; null, with a log line, on failure.
std::unique_ptr<NativeSurface> createNativeSurface(const NativeSurfaceOptions& options);

// Refuses, with a log line, what no back end offers: a size that is not positive, or multisampling.
bool checkSurfaceOptions(const NativeSurfaceOptions& options);

} // namespace kovra
