// The host's application object: sixty cleared frames a second.
#include "app/native/BlankApplication.h"

#include "app/native/DemoScene.h"

#include "engine/platform/GLView.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

namespace kovra {

void BlankApplication::initGLContextAttrs() {
    GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

bool BlankApplication::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    if (_demo) {
        director->runWithScene(createDemoScene());
    } else {
        director->startAnimation();
    }
    return true;
}

void BlankApplication::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
    UserDefault::getInstance()->flush();
}

void BlankApplication::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
}

} // namespace kovra
