// A GL view over the binary's shared headless surface, for tests that run the director.
#pragma once

#include "engine/platform/GLView.h"
#include "tests/support/HeadlessGL.h"

namespace kovra::test {

// Presents nothing, so a drawn frame stays in the shared surface for readPixel; ending it leaves the
// surface to the next test.
class FixedGLView : public GLView {
public:
    static FixedGLView* create(float width, float height) {
        auto* view = new FixedGLView();
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    NativeSurface* getSurface() const override { return &headlessGL(); }
};

} // namespace kovra::test
