// GLViewImpl making its own surface: a real window on a display (run under Xvfb by scripts/test),
// the headless surface without one.
#include "engine/platform/GLViewImpl.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/NativeSurfaceFactory.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kovra {
namespace {

bool displayAvailable() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

class GLViewImplWindowTest : public ::testing::Test {
protected:
    void SetUp() override { GLViewImpl::setNativeSurfaceFactory(&createNativeSurface); }
    void TearDown() override {
        GLViewImpl::setNativeSurfaceFactory(nullptr);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A view that can draw: ready, sized as its surface, clearing to green.
    static void expectWorkingView(GLViewImpl* view) {
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->isOpenGLReady());
        const NativeSurface* surface = view->getSurface();
        EXPECT_EQ(surface->isHeadless(), !displayAvailable());
        EXPECT_EQ(view->getFrameSize(), Size(surface->getWidth(), surface->getHeight()));
        EXPECT_EQ(view->getDesignResolutionSize(), view->getFrameSize());
        KV_GL(ClearColor(0.0f, 1.0f, 0.0f, 1.0f));
        KV_GL(Clear(GL_COLOR_BUFFER_BIT));
        EXPECT_EQ(test::readPixel(2, 2).g, 255);
        view->swapBuffers();
    }
};

TEST_F(GLViewImplWindowTest, CreateCoversTheScreen) {
    GLViewImpl* view = GLViewImpl::create("Kovra full screen");
    expectWorkingView(view);
    if (!displayAvailable()) {
        EXPECT_EQ(view->getFrameSize(), Size(1136, 640)); // the headless surface's own size
    }
}

TEST_F(GLViewImplWindowTest, CreateWithRectTakesTheRectanglesSize) {
    GLViewImpl* view = GLViewImpl::createWithRect("Kovra window", Rect(40, 30, 320, 200));
    expectWorkingView(view);
    // A display with more than one pixel per unit makes the drawable larger.
    EXPECT_FLOAT_EQ(view->getFrameSize().width / 320.0f, view->getFrameSize().height / 200.0f);
    // Initialising again gives the view a surface of the new size in place of the old one.
    ASSERT_TRUE(view->initWithRect("Kovra window", Rect(0, 0, 160, 100), 1.0f));
    EXPECT_FLOAT_EQ(view->getFrameSize().width * 2.0f,
                    GLViewImpl::createWithRect("", Rect(0, 0, 320, 200))->getFrameSize().width);
}

TEST_F(GLViewImplWindowTest, WithoutAFactoryOrASizeThereIsNoView) {
    test::LogCapture capture;
    EXPECT_EQ(GLViewImpl::createWithRect("flat", Rect(0, 0, 320, 0)), nullptr);
    EXPECT_EQ(capture.count("320x0 is not positive"), 1);
    GLViewImpl::setNativeSurfaceFactory(nullptr);
    EXPECT_EQ(GLViewImpl::create("orphan"), nullptr);
    EXPECT_EQ(capture.count("no native surface factory is installed to make the view orphan"), 1);
}

} // namespace
} // namespace kovra
