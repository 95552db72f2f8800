// Design points to frame pixels, and touches and keys handed to the view.
#include "app/native/TouchInjection.h"

#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"

namespace kovra {

// Without a view the design point comes back unchanged. Otherwise convertToUI gives the view point
// with its origin at the top left, which is then scaled by the view's X and Y scale and shifted by
// the viewport origin. For example, view point (100, 50) with scale 2 and viewport origin (10, 0)
// becomes pixel (210, 100).
Vec2 designToFramePixels(const Vec2& designPoint) {
    const Director* director = Director::getInstance();
    const GLView* view = director->getOpenGLView();
    if (view == nullptr) {
        return designPoint;
    }
    const Vec2 viewPoint = director->convertToUI(designPoint);
    const Vec2& origin = view->getViewPortRect().origin;
    return Vec2(origin.x + viewPoint.x * view->getScaleX(), origin.y + viewPoint.y * view->getScaleY());
}

void injectTouch(TouchPhase phase, intptr_t id, const Vec2& designPoint) {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr) {
        return;
    }
    const Vec2 pixel = designToFramePixels(designPoint);
    // The view's touch handlers take a count and parallel arrays, so the one touch goes in as
    // arrays of one.
    const intptr_t ids[1] = {id};
    const float xs[1] = {pixel.x};
    const float ys[1] = {pixel.y};
    // Each phase goes to its own handler and returns at once; a phase value not listed here
    // delivers nothing.
    switch (phase) {
    case TouchPhase::Began:
        view->handleTouchesBegin(1, ids, xs, ys);
        return;
    case TouchPhase::Moved:
        view->handleTouchesMove(1, ids, xs, ys);
        return;
    case TouchPhase::Ended:
        view->handleTouchesEnd(1, ids, xs, ys);
        return;
    case TouchPhase::Cancelled:
        view->handleTouchesCancel(1, ids, xs, ys);
        return;
    }
}

// The same key code goes to the view for both the press and the release; only `pressed` tells them
// apart.
void injectKey(EventKeyboard::KeyCode code, bool pressed) {
    if (GLView* view = Director::getInstance()->getOpenGLView()) {
        view->handleKeyEvent(code, pressed);
    }
}

} // namespace kovra
