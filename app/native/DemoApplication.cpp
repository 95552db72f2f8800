// The demo's application object: sixty frames a second of the demo scene.
#include "app/native/DemoApplication.h"

#include "app/native/DemoScene.h"
#include "app/native/WidgetsDemoScene.h"

#include "engine/platform/GLView.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

namespace kovra {

void DemoApplication::initGLContextAttrs() {
    GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

bool DemoApplication::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    if (_demo == "widgets") {
        director->runWithScene(createWidgetsDemoScene());
    } else {
        director->runWithScene(createDemoScene());
    }
    return true;
}

void DemoApplication::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
    UserDefault::getInstance()->flush();
}

void DemoApplication::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
}

} // namespace kovra
