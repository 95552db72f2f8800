// The shared headless GL context: a GoogleTest global environment and a pixel probe.
#include "tests/support/HeadlessGL.h"

#include "engine/platform/GLViewImpl.h"
#include "engine/renderer/MatrixStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cassert>

namespace kovra::test {
namespace {

// Kept until the process ends: tearing the context down before exit leaves Mesa's driver with
// allocations that LeakSanitizer can no longer attribute once the driver is unloaded.
EglHeadlessSurface* g_surface = nullptr;

// GoogleTest runs SetUp before the first test. If the surface cannot be made, g_surface stays
// null: the listener below then skips it, and headlessGL()'s assert stops any test that draws.
class HeadlessGLEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        NativeSurfaceOptions options;
        options.width = kHeadlessGLWidth;
        options.height = kHeadlessGLHeight;
        options.attributes = {8, 8, 8, 8, 24, 8};
        options.headless = true;
        g_surface = EglHeadlessSurface::create(options).release();
        ASSERT_NE(g_surface, nullptr) << "the shared headless GL context can't be made";
    }
};

class CurrentContextRestorer : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        // Skipped when SetUp failed, leaving that failure to be reported on its own.
        if (g_surface != nullptr) {
            g_surface->makeCurrent();
        }
    }
};

} // namespace

bool useHeadlessGL() {
    // GoogleTest owns both objects from here on.
    static const bool registered = [] {
        ::testing::AddGlobalTestEnvironment(new HeadlessGLEnvironment);
        ::testing::UnitTest::GetInstance()->listeners().Append(new CurrentContextRestorer);
        return true;
    }();
    return registered;
}

EglHeadlessSurface& headlessGL() {
    assert(g_surface != nullptr && "the test binary did not call useHeadlessGL()");
    return *g_surface;
}

void usePixelProjection(int width, int height) {
    Mat4 projection;
    // Maps x 0..width and y 0..height onto the viewport. For example, at width 256, x 128 lands in
    // the middle and y 0 on the bottom edge.
    Mat4::createOrthographicOffCenter(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height),
                                      -1.0f, 1.0f, &projection);
    MatrixStack::shared().load(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    KV_GL(Viewport(0, 0, width, height));
}

Color4B readPixel(int x, int y) {
    GLubyte rgba[4] = {};
    KV_GL(ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba));
    return Color4B(rgba[0], rgba[1], rgba[2], rgba[3]);
}

bool anyPixelLit(int x, int y, int width, int height) {
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
            const Color4B pixel = readPixel(column, row);
            // Alpha is ignored: an opaque black pixel is not lit, while a dim red one with alpha 0
            // is. One read is made per pixel, stopping at the first lit one.
            if (pixel.r > 0 || pixel.g > 0 || pixel.b > 0) {
                return true;
            }
        }
    }
    return false;
}

std::vector<unsigned char> readFrame(int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> bottomUp(row * static_cast<std::size_t>(height));
    KV_GL(ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data()));
    std::vector<unsigned char> topDown(bottomUp.size());
    // Bottom-up source row y goes to row height-1-y. For example, at height 2, the bottom row
    // becomes the second row of the result.
    for (int y = 0; y < height; ++y) {
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)), row,
                    topDown.begin() +
                        static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height - 1 - y)));
    }
    return topDown;
}

GLViewImpl* makeHeadlessGLView(int width, int height) {
    NativeSurfaceOptions options;
    options.width = width;
    options.height = height;
    options.headless = true;
    // A surface of its own, separate from the shared one; headlessGL() is unaffected.
    return GLViewImpl::createWithSurface(EglHeadlessSurface::create(options));
}

} // namespace kovra::test
