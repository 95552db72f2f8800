// A director with a window over the shared headless GL context and a scripted clock, for tests that
// run scenes frame by frame and read the drawn pixels back.
#pragma once

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/FixedGLView.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kovra::test {

// Each test gets a fresh director whose window is the shared surface; it is purged afterwards. The
// test file asks for the shared context with useHeadlessGL.
class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        director->setClock([this] { return now; });
        director->setOpenGLView(FixedGLView::create(kHeadlessGLWidth, kHeadlessGLHeight));
    }

    void TearDown() override {
        director->end();
        director->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // One main-loop call a quarter of a second after the last.
    void frame() {
        now += std::chrono::milliseconds(250);
        director->mainLoop();
    }

    // Runs the scene and draws its first frame (the first main-loop call after starting is skipped).
    void runAndDraw(Scene* scene) {
        director->runWithScene(scene);
        frame();
        frame();
    }

    // Puts the node alone into a new scene and draws a frame of it, replacing any running scene.
    void show(Node* node) {
        Scene* scene = Scene::create();
        scene->addChild(node);
        if (director->getRunningScene() == nullptr) {
            runAndDraw(scene);
        } else {
            director->replaceScene(scene);
            frame();
        }
    }

    std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
    Director* director = nullptr;
};

} // namespace kovra::test
