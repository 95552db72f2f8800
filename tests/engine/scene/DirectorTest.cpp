// The director's frame gating, pool draining, events, scene changes, projections and teardown,
// stepped by hand with a scripted clock on the shared headless GL context.
#include "engine/scene/Director.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/core/EventCustom.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"
#include "engine/platform/DirectorCaller.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/Scene.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace kovra {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A GL view with a fixed frame that counts its presents.
class CountingGLView : public GLView {
public:
    // The view is autoreleased, so until something else retains it, the only thing keeping it
    // alive is the current pool, which drops it at its next drain.
    static CountingGLView* create(float width, float height) {
        auto* view = new CountingGLView();
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }
    // Counts calls from the director's teardown; the purge test expects exactly one after end()
    // and the following mainLoop().
    void end() override { ++ends; }
    // Reports ready although no window stands behind it, so the director can treat the view as
    // usable on the headless context.
    bool isOpenGLReady() override { return true; }
    // Counts presents, so a test can tell drawn frames from skipped ones: the first frame after
    // startAnimation leaves this at zero.
    void swapBuffers() override { ++swaps; }
    void setIMEKeyboardState(bool) override {}

    int swaps = 0;
    int ends = 0;
};

// Deleted-object probe for the frame-end drain.
class DirectorProbe : public Ref {
public:
    // The flag must outlive the probe, because the destructor writes through the pointer after the
    // test has let go of the object.
    explicit DirectorProbe(bool* deleted) : _deleted(deleted) {}
    // Setting the flag here lets a test see the deletion without touching the freed object.
    ~DirectorProbe() override { *_deleted = true; }

private:
    bool* _deleted;
};

class DirectorTest : public ::testing::Test {
protected:
    // Each test gets the director singleton with a scripted clock, a per-frame update that logs
    // its step, and a counter of drawn frames.
    void SetUp() override {
        director = Director::getInstance();
        // The director reads time only from this lambda, so each frame's step is exactly what
        // advance() added to now.
        director->setClock([this] { return now; });
        // An empty steps vector means no update ran; each entry is the delta that one update was
        // given.
        director->getScheduler()->schedulePerFrame([this](float dt) { steps.push_back(dt); }, this, 0, false);
        director->getEventDispatcher()->setEnabled(true);
        // Counts frames that actually drew, as distinct from frames the director skipped.
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW,
                                                               [this](EventCustom*) { ++draws; });
    }

    void TearDown() override {
        // end() takes effect only on the next mainLoop(), so both calls are needed before the
        // singleton is gone and the next test's SetUp builds a fresh one.
        if (Director::hasInstance()) {
            Director::getInstance()->end();
            Director::getInstance()->mainLoop();
        }
        EXPECT_FALSE(Director::hasInstance());
    }

    void advance(double seconds) {
        // Seconds are converted to the clock's own duration; a negative value moves the clock
        // backwards.
        now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    // Advances the scripted clock by one step and runs one frame.
    void frame(double seconds) {
        advance(seconds);
        director->mainLoop();
    }

    // Starts well past the clock's epoch, so stepping back ten seconds stays valid.
    Clock::time_point now{std::chrono::seconds(100)};
    Director* director = nullptr;
    std::vector<float> steps;
    int draws = 0;
};

TEST_F(DirectorTest, FirstFrameAfterStartOrResumeIsSkipped) {
    // The first frame after startAnimation runs no update and draws nothing; the second gets the
    // full 0.25 s step and is counted as frame 1.
    director->startAnimation();
    frame(0.25);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(draws, 0);

    frame(0.25);
    ASSERT_EQ(steps.size(), 1u);
    // 0.25 is exactly representable, so exact float equality holds.
    EXPECT_EQ(steps[0], 0.25f);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(director->getTotalFrames(), 1u);

    // A pause followed by a resume skips the next frame again: the 0.5 s frame adds no step and no
    // draw, and only the frame after it updates.
    director->pause();
    director->resume();
    frame(0.5);
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_EQ(draws, 1);
    frame(0.5);
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(DirectorTest, StepComesFromTheInjectedClockAndNeverGoesBack) {
    director->startAnimation();
    // This frame is the skipped first frame, so a zero step here records nothing.
    frame(0.0);
    frame(1.5);
    // Moving the clock back ten seconds gives a delta of 0, not a negative one, and no further
    // step is recorded.
    advance(-10.0);
    director->mainLoop();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0], 1.5f);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
}

TEST_F(DirectorTest, StoppedAnimationDrawsNothing) {
    director->startAnimation();
    frame(0.25);
    // Once the animation is stopped, frames neither update nor draw, however far the clock moves.
    director->stopAnimation();
    frame(0.25);
    frame(0.25);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(draws, 0);
}

TEST_F(DirectorTest, PausedDirectorDrawsWithoutUpdating) {
    // The interval is set so the test can check that pausing swaps it out and resuming brings it
    // back.
    director->setAnimationInterval(1.0 / 60);
    director->startAnimation();
    frame(0.25);
    director->pause();
    EXPECT_TRUE(director->isPaused());
    // While paused, the director reports a 0.25 s interval in place of the 1/60 s set above.
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    // A second pause must not overwrite the saved interval with the paused one; the resume checks
    // below rely on this.
    director->pause();

    // The new interval restarts the animation, so the first paused frame is skipped too.
    frame(0.25);
    frame(0.25);
    frame(0.25);
    EXPECT_TRUE(steps.empty());
    // Of the three paused frames, the first is skipped, so two draws arrive and no update runs.
    EXPECT_EQ(draws, 2);

    director->resume();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    // A second resume leaves the restored 1/60 s in place.
    director->resume();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
}

// The shared main-thread queue is drained at the start of each drawn frame, before the scheduler,
// also while paused; what waits when the director ends is dropped unrun.
TEST_F(DirectorTest, MainThreadWorkRunsBeforeTheFrameUpdateAndIsDroppedAtTheEnd) {
    std::vector<std::string> order;
    // This update is keyed on &order, so it can be removed alone later without touching the
    // fixture's own update.
    director->getScheduler()->schedulePerFrame([&order](float) { order.push_back("update"); }, &order, 0, false);
    // Posted before the animation starts, the work waits for the first drawn frame, not the
    // skipped one.
    MainThreadQueue::shared().post([&order] { order.push_back("work"); });
    director->startAnimation();
    frame(0.25);
    EXPECT_TRUE(order.empty()) << "a skipped frame runs nothing";
    frame(0.25);
    EXPECT_EQ(order, (std::vector<std::string>{"work", "update"}));

    director->pause();
    frame(0.25);
    // Work posted while paused still runs on a later drawn frame, although no update does.
    MainThreadQueue::shared().post([&order] { order.push_back("paused work"); });
    frame(0.25);
    EXPECT_EQ(order.back(), "paused work");

    bool ran = false;
    MainThreadQueue::shared().post([&ran] { ran = true; });
    // Removes the update whose callback refers to this test's local vector before the director is
    // ended.
    director->getScheduler()->unscheduleUpdate(&order);
    director->end();
    director->mainLoop();
    // Ending the director empties the shared queue without running what waited, so the flag stays
    // false.
    EXPECT_FALSE(MainThreadQueue::shared().hasWaiting());
    EXPECT_FALSE(ran);
}

TEST_F(DirectorTest, AfterUpdateEventCarriesTheDirector) {
    void* userData = nullptr;
    // The listener copies the event's user data, so the check below sees what the director
    // attached to it.
    director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_UPDATE, [&](EventCustom* event) { userData = event->getUserData(); });
    director->startAnimation();
    frame(0.25);
    frame(0.25);
    EXPECT_EQ(userData, director);
}

TEST_F(DirectorTest, PoolIsDrainedAfterEveryFrame) {
    bool deleted = false;
    director->startAnimation();
    (new DirectorProbe(&deleted))->autorelease();
    frame(0.25);
    EXPECT_TRUE(deleted);

    bool deletedInFrame = false;
    // Inside an update, one probe is made and autoreleased; the guard stops a second one on later
    // frames.
    director->getScheduler()->schedulePerFrame(
        [&](float) {
            if (!deletedInFrame) {
                (new DirectorProbe(&deletedInFrame))->autorelease();
            }
        },
        &deletedInFrame, 0, false);
    frame(0.25);
    // The probe made during the update is already gone after the same frame, so the drain follows
    // the update.
    EXPECT_TRUE(deletedInFrame);
}

TEST_F(DirectorTest, EndPurgesOnTheNextLoopAndALaterDirectorIsNew) {
    CountingGLView* view = CountingGLView::create(480, 320);
    // Snapshot of the count before the director takes the view; after the purge it must be the
    // same again, so whatever hold the director took was given back.
    const uint32_t referencesBefore = view->getReferenceCount();
    director->setOpenGLView(view);
    director->end();
    // end() alone leaves the singleton in place; only the next mainLoop() purges it.
    EXPECT_TRUE(Director::hasInstance());
    director->mainLoop();
    EXPECT_FALSE(Director::hasInstance());
    EXPECT_EQ(view->ends, 1);
    EXPECT_EQ(view->getReferenceCount(), referencesBefore);

    // getInstance() after the purge builds a new director with no frames counted and no view.
    director = Director::getInstance();
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_EQ(director->getOpenGLView(), nullptr);
}

// The teardown takes the shared state with it, so a director made afterwards starts clean; what was
// set in the key-value store is written out first, not lost.
TEST_F(DirectorTest, EndPurgesTheSharedStateAndKeepsTheStoredValues) {
    // A per-process temporary home keeps parallel runs of this test apart.
    const fs::path home = fs::temp_directory_path() / ("kovra-director-" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("KOVRA_HOME", home.c_str(), 1);
    // Both singletons are destroyed so they are rebuilt against the new KOVRA_HOME.
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();
    const std::string font = (home / "tiny.fnt").string();
    // A minimal font file: one common line and one glyph, enough for FNTConfigLoadFile to succeed.
    std::ofstream(font) << "common lineHeight=10\nchar id=65 x=0 y=0 width=4 height=4 xadvance=5\n";

    BMFontConfiguration* configuration = FNTConfigLoadFile(font);
    ASSERT_NE(configuration, nullptr);
    // Retaining the old configuration keeps its address taken, so a new load after the purge
    // cannot land at the same pointer and pass the comparison below by chance.
    configuration->retain();
    // An animation with no frames is enough to check that the cache is emptied.
    AnimationCache::getInstance()->addAnimation(Animation::create({}, 0.1f), "idle");
    FileUtils::getInstance()->setSearchPaths({"extra/"});
    // A value that must survive the purge: it is read back from a rebuilt store below.
    UserDefault::getInstance()->setIntegerForKey("coins", 7);

    director->end();
    director->mainLoop();

    // After the purge the font cache no longer holds the old configuration, so loading the file
    // again gives a new object.
    EXPECT_NE(FNTConfigLoadFile(font), configuration);
    configuration->release();
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("idle"), nullptr);
    const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
    EXPECT_EQ(std::find_if(paths.begin(), paths.end(),
                           [](const std::string& path) { return path.ends_with("extra/"); }),
              paths.end());
    // The value reads back as 7 from the store rebuilt after the purge, so it was written out
    // before the teardown.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("coins"), 7);

    // Drops the cached font data and the singletons pointing into the temporary home before it is
    // deleted.
    FontFNT::purgeCachedData();
    UserDefault::destroyInstance();
    FileUtils::destroyInstance();
    unsetenv("KOVRA_HOME");
    fs::remove_all(home);
}

TEST_F(DirectorTest, TheFrameCallerRunsTheMainLoop) {
    director->startAnimation();
    // The first call is the skipped frame; only the second, a quarter second later, logs a step.
    KVDirectorCaller::sharedDirectorCaller()->doCaller();
    advance(0.25);
    KVDirectorCaller::sharedDirectorCaller()->doCaller();
    EXPECT_EQ(steps.size(), 1u);
}

TEST_F(DirectorTest, ViewSuppliesSizesAndPresentsEachDrawnFrame) {
    CountingGLView* view = CountingGLView::create(480, 320);
    director->setOpenGLView(view);
    // With no design resolution set, the window and visible sizes are the view's 480 × 320 frame.
    EXPECT_EQ(director->getWinSize(), Size(480, 320));
    EXPECT_EQ(director->getVisibleSize(), Size(480, 320));

    director->setContentScaleFactor(2.0f);
    // The pixel size is the window size times the factor: 480 × 2 = 960 and 320 × 2 = 640.
    EXPECT_EQ(director->getWinSizeInPixels(), Size(960, 640));

    director->startAnimation();
    frame(0.25);
    // No present on the skipped first frame, one on the first drawn frame.
    EXPECT_EQ(view->swaps, 0);
    frame(0.25);
    EXPECT_EQ(view->swaps, 1);

    view->setDesignResolutionSize(240, 160, ResolutionPolicy::SHOW_ALL);
    // A design resolution replaces the frame size as the window size.
    EXPECT_EQ(director->getWinSize(), Size(240, 160));
}

TEST_F(DirectorTest, TouchesFromTheViewReachListenersInWorldCoordinates) {
    CountingGLView* view = CountingGLView::create(480, 320);
    director->setOpenGLView(view);
    director->setProjection(Director::Projection::_2D);
    Vec2 began;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* touch, Event*) {
        began = touch->getLocation();
        return true;
    };
    // Priority -1 is the fixed priority this listener is registered with.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);

    const intptr_t id = 7;
    const float x = 100;
    const float y = 20;
    // Begin and end are both sent, so the touch is not left open after the test.
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    EXPECT_NEAR(began.x, 100.0f, 1e-3f);
    // The y axis is flipped against the 320-pixel height: view y 20 becomes world y 320 − 20 =
    // 300.
    EXPECT_NEAR(began.y, 300.0f, 1e-3f);
}

// The window's keys reach keyboard listeners through the view: Escape, the back key, among them.
TEST_F(DirectorTest, KeysFromTheViewReachKeyboardListeners) {
    CountingGLView* view = CountingGLView::create(480, 320);
    director->setOpenGLView(view);
    std::vector<std::pair<EventKeyboard::KeyCode, bool>> heard;
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) {
        heard.emplace_back(code, true);
    };
    listener->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) {
        heard.emplace_back(code, false);
    };
    // Priority 1 is the fixed priority this listener is registered with.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_ESCAPE, true);
    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_ESCAPE, false);
    const std::vector<std::pair<EventKeyboard::KeyCode, bool>> expected{
        {EventKeyboard::KeyCode::KEY_ESCAPE, true}, {EventKeyboard::KeyCode::KEY_ESCAPE, false}};
    // The press and the release both arrive, in the order they were sent.
    EXPECT_EQ(heard, expected);
}

// ---- scenes ----

using Journal = std::vector<std::string>;

// Writes "name:event" when it enters, exits, is cleaned up and is deleted.
class ProbeScene : public Scene {
public:
    // The name is set before init() so every journal entry carries it, and the object comes back
    // autoreleased.
    static ProbeScene* create(const std::string& name, Journal* journal) {
        auto* scene = new ProbeScene(journal);
        scene->setName(name);
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~ProbeScene() override { record("deleted"); }

    // Recorded after the base enter, and exit and cleanup before their base calls, so each entry
    // marks the point where the override runs.
    void onEnter() override {
        Scene::onEnter();
        record("enter");
    }
    void onExit() override {
        record("exit");
        Scene::onExit();
    }
    void cleanup() override {
        record("cleanup");
        Scene::cleanup();
    }

private:
    // Private, so scenes are only made through create(), which names and autoreleases them.
    explicit ProbeScene(Journal* journal) : _journal(journal) {}
    void record(const char* event) { _journal->push_back(getName() + ":" + event); }

    // Not owned: the journal must outlive every scene that writes to it, including their
    // destructors.
    Journal* _journal;
};

// Steps: "run X" and "replace X" (each scene made at its first mention), "frame" (a quarter of a
// second later), and "end" (purge, then the pool is drained so that every scene let go of is gone).
// The animation starts stopped, so only running a scene starts the frames.
struct TransitionCase {
    const char* name;
    std::vector<std::string> steps;
    Journal expected;
    // How many log lines containing "refused" the steps must produce.
    int refusals;
};

TEST_F(DirectorTest, SceneChangesEnterExitCleanUpAndReleaseEachScene) {
    const std::vector<TransitionCase> cases = {
        {"run A", {"run A", "frame", "frame", "end"}, {"A:enter", "A:exit", "A:cleanup", "A:deleted"}, 0},
        {"run A, replace B",
         {"run A", "frame", "frame", "replace B", "frame", "end"},
         {"A:enter", "A:exit", "A:cleanup", "A:deleted", "B:enter", "B:exit", "B:cleanup", "B:deleted"},
         0},
        {"replace B then C before the next frame",
         {"run A", "frame", "frame", "replace B", "replace C", "frame", "end"},
         {"A:enter", "B:cleanup", "A:exit", "A:cleanup", "A:deleted", "C:enter", "B:deleted", "C:exit",
          "C:cleanup", "C:deleted"},
         0},
        {"replace B then C before anything ran",
         {"replace B", "replace C", "frame", "frame", "end"},
         {"B:cleanup", "B:deleted", "C:enter", "C:exit", "C:cleanup", "C:deleted"},
         0},
        {"replace with the waiting scene",
         {"run A", "frame", "frame", "replace B", "replace B", "frame", "end"},
         {"A:enter", "A:exit", "A:cleanup", "A:deleted", "B:enter", "B:exit", "B:cleanup", "B:deleted"},
         0},
        {"replace with the first scene before it ran",
         {"run A", "replace A", "frame", "frame", "end"},
         {"A:enter", "A:exit", "A:cleanup", "A:deleted"},
         0},
        {"replace with no running scene starts the frames",
         {"replace A", "frame", "frame", "end"},
         {"A:enter", "A:exit", "A:cleanup", "A:deleted"},
         0},
        {"replace with the running scene is refused",
         {"run A", "frame", "frame", "replace A", "frame", "end"},
         {"A:enter", "A:exit", "A:cleanup", "A:deleted"},
         1},
        {"run while a scene runs is refused",
         {"run A", "frame", "frame", "run B", "frame", "end"},
         {"A:enter", "B:deleted", "A:exit", "A:cleanup", "A:deleted"},
         1},
    };
    // Ends the fixture's director first, so each row starts from a director built by getInstance()
    // below.
    director->end();
    director->mainLoop();
    for (const TransitionCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Counts log lines per row, for the refusal check.
        test::LogCapture capture;
        Journal journal;
        std::map<std::string, ProbeScene*> scenes;
        // Returns the same scene on later mentions, so "replace A" after "run A" passes the very
        // object that was run.
        const auto sceneNamed = [&](const std::string& name) {
            ProbeScene*& scene = scenes[name];
            if (scene == nullptr) {
                scene = ProbeScene::create(name, &journal);
            }
            return scene;
        };
        director = Director::getInstance();
        // The new director has no clock yet; without this the scripted steps would not drive its
        // frames.
        director->setClock([this] { return now; });
        director->stopAnimation();
        for (const std::string& step : row.steps) {
            // rfind with position 0 is a prefix test; substr(4) and substr(8) take the scene name
            // after "run " and "replace ".
            if (step.rfind("run ", 0) == 0) {
                director->runWithScene(sceneNamed(step.substr(4)));
            } else if (step.rfind("replace ", 0) == 0) {
                director->replaceScene(sceneNamed(step.substr(8)));
            } else if (step == "frame") {
                frame(0.25);
            } else {
                director->end();
                director->mainLoop();
                // Clearing the pool deletes scenes the director let go of but that still sit in
                // it: in the refused-run row, B is never entered and is deleted only once its pool
                // entry is cleared.
                PoolManager::getInstance()->getCurrentPool()->clear();
            }
        }
        // In the row where B then C replace A before the next frame, B is cleaned up at once when
        // C displaces it, before A exits; C enters on the frame, and B is deleted only afterwards.
        EXPECT_EQ(journal, row.expected);
        EXPECT_EQ(capture.count("refused"), row.refusals);
        // Stops at once if a director survived, since the next row would otherwise run on leftover
        // state.
        ASSERT_FALSE(Director::hasInstance());
    }
}

TEST_F(DirectorTest, AfterVisitIsSentOnlyWhileASceneRuns) {
    int visits = 0;
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_VISIT,
                                                           [&](EventCustom*) { ++visits; });
    director->startAnimation();
    frame(0.25);
    frame(0.25);
    // Without a running scene the drawn frame still sends the after-draw event but no after-visit
    // event.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(visits, 0);

    director->runWithScene(Scene::create());
    frame(0.25);
    frame(0.25);
    // After the scene is run, two more frames give exactly one after-visit event.
    EXPECT_EQ(visits, 1);
    EXPECT_NE(director->getRunningScene(), nullptr);
}

// ---- projections ----

// The 3D projection's eye distance (height / 1.1566) sees a hair more than the window (0.16 %), so
// its mapping is that close, not exact.
struct ProjectionCase {
    Director::Projection projection;
    // Tolerance for the clip-space corners.
    float clipTolerance;
    // Tolerance for points mapped back into world space by convertToGL.
    float worldTolerance;
};

// Combines the director fixture's setup with a projection parameter.
class DirectorProjectionTest : public DirectorTest, public ::testing::WithParamInterface<ProjectionCase> {};

Vec3 toClip(Director* director, const Vec3& world) {
    const Mat4 clip = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) *
                      director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    Vec4 out;
    clip.transformVector(Vec4(world.x, world.y, world.z, 1.0f), &out);
    // The divide by w matters only for the 3D projection, whose w is not 1.
    return Vec3(out.x / out.w, out.y / out.w, out.z / out.w);
}

TEST_P(DirectorProjectionTest, WindowCornersMapToClipCornersAndViewPointsToWorld) {
    director->setOpenGLView(CountingGLView::create(480, 320));
    director->setProjection(GetParam().projection);

    const Vec3 bottomLeft = toClip(director, Vec3(0, 0, 0));
    const Vec3 topRight = toClip(director, Vec3(480, 320, 0));
    const float clipTolerance = GetParam().clipTolerance;
    EXPECT_NEAR(bottomLeft.x, -1.0f, clipTolerance);
    EXPECT_NEAR(bottomLeft.y, -1.0f, clipTolerance);
    EXPECT_NEAR(topRight.x, 1.0f, clipTolerance);
    EXPECT_NEAR(topRight.y, 1.0f, clipTolerance);

    const float worldTolerance = GetParam().worldTolerance;
    // View coordinates run downward from the top-left, so view (0, 0) maps to world (0, 320) and
    // view (480, 320) maps to world (480, 0).
    const Vec2 topLeftOfView = director->convertToGL(Vec2(0, 0));
    const Vec2 bottomRightOfView = director->convertToGL(Vec2(480, 320));
    EXPECT_NEAR(topLeftOfView.x, 0.0f, worldTolerance);
    EXPECT_NEAR(topLeftOfView.y, 320.0f, worldTolerance);
    EXPECT_NEAR(bottomRightOfView.x, 480.0f, worldTolerance);
    EXPECT_NEAR(bottomRightOfView.y, 0.0f, worldTolerance);

    // A round trip through world space must come back within 1e-2 of the starting view point.
    const Vec2 backToView = director->convertToUI(director->convertToGL(Vec2(100, 20)));
    EXPECT_NEAR(backToView.x, 100.0f, 1e-2f);
    EXPECT_NEAR(backToView.y, 20.0f, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(BothProjections, DirectorProjectionTest,
                         ::testing::Values(ProjectionCase{Director::Projection::_2D, 1e-5f, 1e-2f},
                                           ProjectionCase{Director::Projection::_3D, 2e-3f, 0.5f}));

TEST_F(DirectorTest, ThreeDimensionalProjectionPutsTheEyeAtZEye) {
    director->setOpenGLView(CountingGLView::create(480, 320));
    director->setProjection(Director::Projection::_3D);
    // 320 / 1.1566 ≈ 276.67, so the far plane below is ≈ 436.67.
    const float zEye = 320 / 1.1566f;
    EXPECT_FLOAT_EQ(director->getZEye(), zEye);

    // The perspective's near and far planes, read back from the projection matrix.
    Mat4 perspective;
    Mat4::createPerspective(60, 480.0f / 320.0f, 10, zEye + 160, &perspective);
    Mat4 lookAt;
    // The eye sits over the window's centre, (240, 160), at zEye, looking straight down the z axis
    // with y up.
    Mat4::createLookAt(Vec3(240, 160, zEye), Vec3(240, 160, 0), Vec3(0, 1, 0), &lookAt);
    const Mat4 expected = perspective * lookAt;
    const Mat4 actual = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    for (int i = 0; i < 16; ++i) {
        // The index is printed so a mismatch names the matrix entry.
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << i;
    }
}

TEST_F(DirectorTest, ProjectionChangedEventIsSent) {
    int changes = 0;
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                           [&](EventCustom*) { ++changes; });
    director->setOpenGLView(CountingGLView::create(480, 320));
    director->setProjection(Director::Projection::_2D);
    // Two events arrive across setting the view and setting the projection.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
}

TEST_F(DirectorTest, MatrixStacksPushPopAndIgnoreUnknownTypes) {
    const auto modelView = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;
    Mat4 translation;
    Mat4::createTranslation(1, 2, 3, &translation);
    director->pushMatrix(modelView);
    director->multiplyMatrix(modelView, translation);
    // Multiplying the freshly pushed identity by the translation leaves exactly the translation.
    EXPECT_EQ(director->getMatrix(modelView), translation);
    director->popMatrix(modelView);
    EXPECT_EQ(director->getMatrix(modelView), Mat4::IDENTITY);

    // A value outside the named stack types: loading into it is ignored and reading it gives the
    // identity.
    const auto unknown = static_cast<MATRIX_STACK_TYPE>(7);
    director->loadMatrix(unknown, translation);
    EXPECT_EQ(director->getMatrix(unknown), Mat4::IDENTITY);
}

// ---- settings read at creation ----

struct SettingCase {
    const char* key;
    Value value;
    double interval;
    Director::Projection projection;
};

TEST(DirectorSettings, FrameRateAndProjectionComeFromTheConfiguration) {
    // The first row leaves the projection at its 3D default; an unrecognised name also gives 3D;
    // projection rows expect the 1/60 s interval.
    const std::vector<SettingCase> cases = {
        {"kovra.engine.fps", Value(30), 1.0 / 30, Director::Projection::_3D},
        {"kovra.engine.gl.projection", Value("2d"), 1.0 / 60, Director::Projection::_2D},
        {"kovra.engine.gl.projection", Value("3d"), 1.0 / 60, Director::Projection::_3D},
        {"kovra.engine.gl.projection", Value("custom"), 1.0 / 60, Director::Projection::CUSTOM},
        {"kovra.engine.gl.projection", Value("bogus"), 1.0 / 60, Director::Projection::_3D},
    };
    for (const SettingCase& row : cases) {
        SCOPED_TRACE(row.key + std::string(" = ") + row.value.asString());
        // Set before getInstance(), so the director reads it while being built.
        Configuration::getInstance()->setValue(row.key, row.value);
        Director* director = Director::getInstance();
        EXPECT_DOUBLE_EQ(director->getAnimationInterval(), row.interval);
        EXPECT_EQ(director->getProjection(), row.projection);
        director->end();
        director->mainLoop();
        // Later rows expect 1/60 s again, so the fps value set in the first row does not carry
        // over the purge.
        ASSERT_FALSE(Director::hasInstance());
    }
}

} // namespace
} // namespace kovra
