// A process that chooses its native surface as the host does and says by its exit code which it got: for
// the factory's tests of a machine set up otherwise than the tests' own (a library that does not load).
#include "engine/platform/linux/NativeSurfaceFactory.h"

// 0: headless; 1: a window; 2: none.
int main() {
    kovra::NativeSurfaceOptions options;
    options.width = 24;
    options.height = 20;
    const std::unique_ptr<kovra::NativeSurface> surface = kovra::createNativeSurface(options);
    if (!surface) {
        return 2;
    }
    return surface->isHeadless() ? 0 : 1;
}
