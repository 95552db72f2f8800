// The one headless GL context of a test binary, shared by every GL test in it.
#pragma once

#include "engine/math/Color.h"
#include "engine/platform/linux/EglHeadlessSurface.h"

#include <vector>

namespace kovra {
class GLViewImpl;
}

namespace kovra::test {

// Size of the shared drawable in pixels.
constexpr int kHeadlessGLWidth = 256;
constexpr int kHeadlessGLHeight = 256;

// Registers, once per binary however often it is called, a global environment that builds the
// context (RGBA8, depth 24, stencil 8) before the first test and makes it current again before each
// test, since a test may have made a surface of its own current meanwhile. Returns true so that it
// can be called from a static initialiser: a test program whose tests draw is declared with
// HEADLESS_GL (tests/CMakeLists.txt), which links in the one that does.
bool useHeadlessGL();

// The shared surface; valid inside tests of a binary that called useHeadlessGL.
EglHeadlessSurface& headlessGL();

// A GL view over a headless surface of its own, of the size in pixels, with its context current;
// autoreleased. Null when the surface can't be made.
GLViewImpl* makeHeadlessGLView(int width, int height);

// A 2D projection where one unit is one pixel of a width × height viewport at the origin: loads it on
// the process-wide projection stack and sets the GL viewport.
void usePixelProjection(int width, int height);

// The pixel at (x, y) of the bound frame buffer, counted from the bottom left as glReadPixels does.
Color4B readPixel(int x, int y);

// Whether any pixel of the rectangle (counted as readPixel counts) is brighter than black.
bool anyPixelLit(int x, int y, int width, int height);

// The bound frame buffer's pixels from (0, 0) to (width, height) as RGBA rows, top row first.
std::vector<unsigned char> readFrame(int width, int height);

} // namespace kovra::test
