// The window surface on a real display; skipped where there is none (CI runs headless).
#include "engine/platform/linux/SdlWindowSurface.h"

#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kovra {
namespace {

[[maybe_unused]] const bool kUsesGL = test::useHeadlessGL();

class CountingListener : public NativeSurfaceListener {
public:
    void touchesBegan(int, const intptr_t[], const float[], const float[]) override { ++touches; }
    void touchesMoved(int, const intptr_t[], const float[], const float[]) override { ++touches; }
    void touchesEnded(int, const intptr_t[], const float[], const float[]) override { ++touches; }
    void touchesCancelled(int, const intptr_t[], const float[], const float[]) override { ++touches; }
    void surfaceResized(int, int) override {}
    void enteredBackground() override { ++backgrounds; }
    void enteredForeground() override { ++foregrounds; }
    void quitRequested() override {}

    int touches = 0;
    int backgrounds = 0;
    int foregrounds = 0;
};

class SdlWindowSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
            GTEST_SKIP() << "no display";
        }
    }

    test::LogCapture capture;
};

TEST_F(SdlWindowSurfaceTest, OpensAnES2WindowThatDrawsAndPresents) {
    NativeSurfaceOptions options;
    options.width = 320;
    options.height = 200;
    bool videoUnavailable = true;
    const auto surface = SdlWindowSurface::create(options, &videoUnavailable);
    ASSERT_NE(surface, nullptr);
    EXPECT_FALSE(videoUnavailable);
    EXPECT_FALSE(surface->isHeadless());
    EXPECT_GE(surface->getWidth(), 320);
    EXPECT_FLOAT_EQ(surface->getContentScaleFactor(), surface->getWidth() / 320.0f);

    KV_GL(ClearColor(0.0f, 1.0f, 0.0f, 1.0f));
    KV_GL(Clear(GL_COLOR_BUFFER_BIT));
    const Color4B drawn = test::readPixel(5, 5);
    EXPECT_EQ(drawn.g, 255);
    EXPECT_TRUE(surface->swapBuffers());
    EXPECT_EQ(KV_GL(GetError()), static_cast<GLenum>(GL_NO_ERROR));

    // Nothing touched the window: pumping returns at once and reports no touch.
    CountingListener listener;
    surface->pumpEvents(listener);
    EXPECT_EQ(listener.touches, 0);
    EXPECT_EQ(capture.count("OpenGL error"), 0);
}

// Refused before any window is opened, so this runs without a display too.
TEST(SdlWindowSurface, RefusesMultisampling) {
    NativeSurfaceOptions options;
    options.requestedSamples = 4;
    EXPECT_EQ(SdlWindowSurface::create(options), nullptr);
}

} // namespace
} // namespace kovra
