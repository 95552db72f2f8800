// The host's run loop on a real headless surface: frame limits, the quit path, and an engine that
// tears itself down from inside a frame.
#include "engine/platform/linux/RunLoop.h"

#include "engine/platform/DirectorCaller.h"
#include "engine/platform/GLViewImpl.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra {
namespace {

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = test::makeHeadlessGLView(64, 32);
        ASSERT_NE(view, nullptr);
        view->retain();
        KVDirectorCaller* caller = KVDirectorCaller::sharedDirectorCaller();
        caller->setAnimationInterval(0.001);
        caller->setFrameFunction([this] { ++frames; });
    }

    void TearDown() override {
        view->release();
        KVDirectorCaller::destroy();
        test::headlessGL().makeCurrent();
    }

    GLViewImpl* view = nullptr;
    int frames = 0;
};

TEST_F(RunLoopTest, StopsAtTheFrameLimitAfterTheQuitHandlerAndOneLastFrame) {
    RunLoop loop(*view);
    bool quitHandled = false;
    loop.setQuitHandler([&] {
        quitHandled = true;
        EXPECT_EQ(frames, 5);
    });
    EXPECT_EQ(loop.run(5), 5);
    EXPECT_TRUE(quitHandled);
    EXPECT_EQ(frames, 6);
}

TEST_F(RunLoopTest, EndsWhenAFrameTearsTheEngineDown) {
    // What the director's purge does: the view ends, which destroys the frame caller mid-frame.
    KVDirectorCaller::sharedDirectorCaller()->setFrameFunction([this] {
        if (++frames == 3) {
            view->end();
        }
    });
    RunLoop loop(*view);
    bool quitHandled = false;
    loop.setQuitHandler([&] { quitHandled = true; });
    EXPECT_EQ(loop.run(0), 3);
    EXPECT_FALSE(quitHandled);
    EXPECT_EQ(KVDirectorCaller::existingDirectorCaller(), nullptr);
    EXPECT_EQ(view->getSurface(), nullptr);
}

TEST_F(RunLoopTest, AQuitRequestEndsTheLoop) {
    RunLoop loop(*view);
    KVDirectorCaller::sharedDirectorCaller()->setFrameFunction([&] {
        if (++frames == 2) {
            loop.requestQuit();
        }
    });
    EXPECT_EQ(loop.run(0), 2);
    EXPECT_EQ(frames, 3);
}

TEST_F(RunLoopTest, NoFramesWhileTheCallerIsStopped) {
    KVDirectorCaller::sharedDirectorCaller()->stopMainLoop();
    RunLoop loop(*view);
    int polls = 0;
    // Nothing is due, so only the quit path's last frame runs.
    loop.setQuitHandler([&] { ++polls; });
    loop.requestQuit();
    EXPECT_EQ(loop.run(0), 0);
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(frames, 1);
}

// What the fixed-step host mode needs: frames without waiting for their time, each announced first.
TEST_F(RunLoopTest, BackToBackFramesIgnoreTheScheduleAndAreAnnouncedInOrder) {
    KVDirectorCaller::sharedDirectorCaller()->setAnimationInterval(3600.0);
    RunLoop loop(*view);
    loop.setBackToBack(true);
    std::vector<int> announced;
    loop.setFrameStartHandler([&](int frame) { announced.push_back(frame); });
    EXPECT_EQ(loop.run(4), 4);
    // The quit path's last frame is announced too.
    EXPECT_EQ(announced, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(frames, 5);
}

// Work handed to the main thread must still run while the window is minimised.
TEST_F(RunLoopTest, TheIdleHandlerRunsWhileTheCallerIsStopped) {
    KVDirectorCaller::sharedDirectorCaller()->stopMainLoop();
    RunLoop loop(*view);
    int idles = 0;
    loop.setIdleHandler([&] {
        if (++idles == 3) {
            loop.requestQuit();
        }
    });
    EXPECT_EQ(loop.run(0), 0);
    EXPECT_EQ(idles, 3);
}

} // namespace
} // namespace kovra
