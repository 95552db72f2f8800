// The demo's application object: sixty frames a second of the demo scene.
#include "app/native/DemoApplication.h"

#include "app/native/DemoScene.h"
#include "app/native/WidgetsDemoScene.h"

#include "engine/platform/GLView.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

namespace kovra {

void fitDemoPageToView(GLView& view) {
    constexpr Size page(1136, 640);
    const Size& frame = view.getFrameSize();
    // A zero-size frame is skipped, which also avoids dividing by zero.
    if (frame.width <= 0.0f || frame.height <= 0.0f) {
        return;
    }
    // For example, 1024×768 gives 1.33, below 1136/640 = 1.775, so the width is fixed at 1136 and
    // the height gains points. 1920×1080 gives 1.78, so the height is fixed at 640.
    const bool taller = frame.width / frame.height < page.width / page.height;
    view.setDesignResolutionSize(page.width, page.height,
                                 taller ? ResolutionPolicy::FIXED_WIDTH : ResolutionPolicy::FIXED_HEIGHT);
}

void DemoApplication::initGLContextAttrs() {
    // Eight bits each for red, green, blue and alpha, a 24-bit depth buffer and an 8-bit stencil
    // buffer.
    GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

bool DemoApplication::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    if (GLView* view = director->getOpenGLView()) {
        fitDemoPageToView(*view);
    }
    // Any name other than "widgets" runs the engine demo.
    if (_demo == "widgets") {
        director->runWithScene(createWidgetsDemoScene());
    } else {
        director->runWithScene(createDemoScene());
    }
    return true;
}

void DemoApplication::applicationDidEnterBackground() {
    // The frame loop stops and the key-value store is written out while in the background.
    Director::getInstance()->stopAnimation();
    UserDefault::getInstance()->flush();
}

void DemoApplication::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
}

} // namespace kovra
