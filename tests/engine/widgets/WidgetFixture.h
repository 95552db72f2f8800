// A running scene on the shared headless surface (256 × 256, one design point per pixel) with
// scripted touches at design points, for widget tests.
#pragma once

#include "engine/platform/GLView.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneFixture.h"

#include <cstdint>

namespace kovra::test {

class WidgetFixture : public SceneFixture {
public:
    void SetUp() override {
        SceneFixture::SetUp();
        // Touches map to design points exactly only under the flat projection.
        director->setProjection(Director::Projection::_2D);
        scene = Scene::create();
        runAndDraw(scene);
    }

    void TearDown() override {
        SceneFixture::TearDown();
        GLView::resetTouchSlots();
    }

    // Touch helpers, open to the row functions of table tests.

    // One touch phase at a design point (origin bottom left).
    void touchBegan(float x, float y) { send(&GLView::handleTouchesBegin, x, y); }
    void touchMoved(float x, float y) { send(&GLView::handleTouchesMove, x, y); }
    void touchEnded(float x, float y) { send(&GLView::handleTouchesEnd, x, y); }
    void touchCancelled(float x, float y) { send(&GLView::handleTouchesCancel, x, y); }
    void tap(float x, float y) {
        touchBegan(x, y);
        touchEnded(x, y);
    }

    Scene* scene = nullptr;

private:
    using Phase = void (GLView::*)(int, const intptr_t[], const float[], const float[]);
    void send(Phase phase, float x, float y) {
        const intptr_t id = 1;
        const float pixelX = x;
        const float pixelY = static_cast<float>(kHeadlessGLHeight) - y;
        (director->getOpenGLView()->*phase)(1, &id, &pixelX, &pixelY);
    }
};

} // namespace kovra::test
