// The offscreen EGL surface the GL benchmarks draw on.
#pragma once

#include "engine/platform/linux/EglHeadlessSurface.h"

#include <cstdio>
#include <memory>

namespace kovra::bench {

// A headless surface of the size, its context current; null, said on stderr with the program's
// name, when none can be made.
inline std::unique_ptr<EglHeadlessSurface> createHeadlessSurface(int width, int height, const char* program) {
    NativeSurfaceOptions options;
    options.width = width;
    options.height = height;
    options.headless = true;
    std::unique_ptr<EglHeadlessSurface> surface = EglHeadlessSurface::create(options);
    if (surface == nullptr) {
        std::fprintf(stderr, "%s: no headless EGL surface\n", program);
    }
    return surface;
}

} // namespace kovra::bench
