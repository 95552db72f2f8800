// The game harness: environment, scripted frames, touches, pixels, and the teardown of every singleton.
#include "tests/support/GameHarness.h"

#include "app/native/AppController.h"
#include "app/native/TouchInjection.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/audio/linux/KAAudioManager.h"
#include "engine/audio/linux/KAAudioSession.h"
#include "engine/audio/linux/KASoundEngine.h"
#include "engine/audio/linux/OpenALDevice.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/RandomHelper.h"
#include "engine/platform/DirectorCaller.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/GLView.h"
#include "engine/platform/Image.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/GameCenterIos.h"
#include "tests/support/FixedGLView.h"
#include "tests/support/HeadlessGL.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kovra::test {
namespace {

// Every game test draws on the binary's shared context.
[[maybe_unused]] const bool kUsesGL = useHeadlessGL();

// The one touch id that tap, hold and drag press with, so each of those gestures is a single
// finger going down and coming up again.
constexpr int kTapTouchId = 0;

// A one-pixel frame buffer, or 0 (and nothing made) when the driver refuses it.
void makeScratchFramebuffer(GLuint& framebuffer, GLuint& colour) {
    // RGBA4 at one by one pixel is the least colour storage to ask for, and it is enough because
    // nothing here ever reads back from this buffer.
    KV_GL(GenRenderbuffers(1, &colour));
    KV_GL(BindRenderbuffer(GL_RENDERBUFFER, colour));
    KV_GL(RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 1, 1));
    KV_GL(GenFramebuffers(1, &framebuffer));
    KV_GL(BindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    KV_GL(FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour));
    // Completeness is tested while the scratch buffer is still bound; the surface's own frame
    // buffer is bound again whatever the result, so later reads and any drawing outside step()
    // land on the surface.
    const bool complete = KV_GL(CheckFramebufferStatus(GL_FRAMEBUFFER)) == GL_FRAMEBUFFER_COMPLETE;
    KV_GL(BindFramebuffer(GL_FRAMEBUFFER, headlessGL().getFramebuffer()));
    // On refusal both names are deleted and zeroed: stepsDrawLazily() then returns false, so every
    // step draws in full, and the destructor skips deleting them.
    if (!complete) {
        ADD_FAILURE() << "the driver refuses a one-pixel frame buffer; every step draws in full";
        KV_GL(DeleteFramebuffers(1, &framebuffer));
        KV_GL(DeleteRenderbuffers(1, &colour));
        framebuffer = 0;
        colour = 0;
    }
}

} // namespace

GameHarness::GameHarness(FrameSize frame, std::string assetRoot)
    : _frame(frame), _assetRoot(std::move(assetRoot)) {
    // Singletons left over by an earlier test in the binary are cleared before anything is built,
    // so this harness never starts from another test's director, caches or save store.
    tearDownSingletons();
    // The variables are set before the director and the game exist, and each earlier value is
    // recorded for the destructor to put back.
    setUpEnvironment();
    seed(kFirstSeed);
    _logs = std::make_unique<LogCapture>();
    _audio = std::make_unique<AudioLog>();
    // Sound goes to the loopback device rather than a real output; the destructor sets an empty
    // opener back.
    KASoundEngine::setDeviceOpener([] { return OpenALDevice::openLoopback(); });
    setUpDirector();
    // Made after setUpDirector has made the shared context current at the frame size; it returns
    // with the surface's frame buffer bound.
    makeScratchFramebuffer(_scratchFramebuffer, _scratchColour);
}

GameHarness::~GameHarness() {
    // The game is torn down first, while the sound and log captures still exist, so anything it
    // requests or logs while ending still has somewhere to go.
    tearDownGame();
    KASoundEngine::setDeviceOpener({});
    _audio.reset();
    _logs.reset();
    // The shared surface goes back to its default size, ready for the next test.
    headlessGL().resize(kHeadlessGLWidth, kHeadlessGLHeight);
    if (_scratchFramebuffer != 0) {
        KV_GL(DeleteFramebuffers(1, &_scratchFramebuffer));
        KV_GL(DeleteRenderbuffers(1, &_scratchColour));
    }
    // Restored newest first. For example, "off" set by the harness and then "on" set by a test
    // leaves two entries for the same name; undoing in reverse puts "off" back, then the value
    // from before the harness.
    for (auto entry = _previousEnvironment.rbegin(); entry != _previousEnvironment.rend(); ++entry) {
        if (entry->second) {
            ::setenv(entry->first.c_str(), entry->second->c_str(), 1);
        } else {
            ::unsetenv(entry->first.c_str());
        }
    }
}

// Scenes go first (their nodes use the skeleton data), then the application object with its caches.
void GameHarness::tearDownGame() {
    // The controller goes first because it was built over the application object reset below.
    _controller.reset();
    if (Director::hasInstance()) {
        Director::getInstance()->end();
        // The director is ended and run through one more loop pass, and the pool is then emptied,
        // so scenes and nodes are gone before the application object and its caches.
        Director::getInstance()->mainLoop();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    _app.reset();
    // tearDownSingletons checks hasInstance itself, so ending the director a second time there
    // does nothing more.
    tearDownSingletons();
}

std::string GameHarness::generatedAssetRoot() {
    return KOVRA_GENERATED_ASSETS;
}

void GameHarness::setUpEnvironment() {
    setEnvironment("KOVRA_HOME", _home.path().string());
    setEnvironment("KOVRA_ASSETS", _assetRoot);
    // Platform services that stay inside the test: no game service or internet time, reminders to a
    // file rather than the desktop, addresses only offered for copying.
    setEnvironment("KOVRA_SERVICE", "off");
    setEnvironment("KOVRA_NOTIFY", "file");
    setEnvironment("KOVRA_OPEN_URLS", "copy");
}

// Each call appends the earlier value (nullopt when the variable was unset) before overwriting it,
// so calls made twice for one name still unwind correctly.
void GameHarness::setEnvironment(const std::string& name, const std::string& value) {
    const char* previous = std::getenv(name.c_str());
    _previousEnvironment.emplace_back(name, previous != nullptr ? std::optional<std::string>(previous)
                                                                : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void GameHarness::setUpDirector() {
    // A size the surface refuses only records a failure; setup carries on regardless.
    if (!headlessGL().resize(_frame.width, _frame.height)) {
        ADD_FAILURE() << "the shared surface cannot be " << _frame.width << "x" << _frame.height;
    }
    headlessGL().makeCurrent();
    _director = Director::getInstance();
    // Frames see only the time that step() adds to _now. The director is ended in tearDownGame,
    // within the harness's life, so this lambda's hold on this is used no longer than that.
    _director->setClock([this] { return _now; });
    _director->setOpenGLView(
        FixedGLView::create(static_cast<float>(_frame.width), static_cast<float>(_frame.height)));
}

// For example {1136, 640} gives "1136x640", the name FrameSizeTestName gives each instance.
std::string frameSizeName(FrameSize frame) {
    return std::to_string(frame.width) + "x" + std::to_string(frame.height);
}

// ---- The game ----

AppDelegate& GameHarness::app() {
    if (!_app) {
        _app = std::make_unique<AppDelegate>();
    }
    return *_app;
}

AppController& GameHarness::controller() {
    if (!_controller) {
        // Building the controller also builds the application object, if app() has not done so
        // yet.
        _controller = std::make_unique<AppController>(app());
    }
    return *_controller;
}

void GameHarness::launch() {
    controller().willCreateSurface(_frame.width, _frame.height);
    EXPECT_TRUE(controller().didFinishLaunching());
    controller().didBecomeActive();
    step();
}

void GameHarness::restart() {
    // The store is written out before teardown. The home folder and the environment stay as they
    // are, so the next launch() reads the same save.
    UserDefault::getInstance()->flush();
    tearDownGame();
    setUpDirector();
}

void GameHarness::background() {
    controller().didEnterBackground();
}

void GameHarness::foreground() {
    controller().willEnterForeground();
    controller().didBecomeActive();
}

void GameHarness::runScene(Scene* scene) {
    // The first scene starts the director; any later one replaces the scene that is running.
    if (_director->getRunningScene() == nullptr) {
        _director->runWithScene(scene);
    } else {
        _director->replaceScene(scene);
    }
    step();
}

Scene* GameHarness::runNode(Node* node, int tag) {
    Scene* scene = Scene::create();
    // With Node::INVALID_TAG the node is added without a tag; any other tag is given at z-order 0.
    if (tag == Node::INVALID_TAG) {
        scene->addChild(node);
    } else {
        scene->addChild(node, 0, tag);
    }
    runScene(scene);
    return scene;
}

Scene* GameHarness::runningScene() const {
    return _director->getRunningScene();
}

// ---- Time ----

void GameHarness::step(float dt) {
    // dt seconds, truncated to the steady clock's tick.
    const auto tick =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<float>(dt));
    const unsigned before = _director->getTotalFrames();
    // Bound before the loop runs, so this frame's drawing lands in the one-pixel target.
    if (stepsDrawLazily()) {
        KV_GL(BindFramebuffer(GL_FRAMEBUFFER, _scratchFramebuffer));
    }
    _now += tick;
    _director->mainLoop();
    const auto* displayLink = static_cast<DisplayLinkDirector*>(_director);
    // No new frame while the animation runs means the director skipped its zero first step, so one
    // more pass is run. _now then moves by two ticks, but _elapsed only by dt.
    if (_director->getTotalFrames() == before && displayLink->isAnimationRunning()) {
        _now += tick;
        _director->mainLoop();
    }
    // The surface is bound again so that pixel reads and showLastFrame use it.
    KV_GL(BindFramebuffer(GL_FRAMEBUFFER, headlessGL().getFramebuffer()));
    // A frame drawn in full is already in the surface and needs no redraw when looked at.
    _lastFrameShown = !stepsDrawLazily();
    _elapsed += dt;
}

void GameHarness::advance(float seconds) {
    // For example, 0.5 s gives 30 frames; 0.001 s rounds to 0 frames and is raised to 1.
    const long frames = std::max(1L, std::lround(seconds / kFrameStep));
    for (long frame = 0; frame < frames; ++frame) {
        step();
    }
}

// done() is checked before any step, so a condition that already holds returns true with no frame
// drawn. The limit counts from the seconds stepped so far.
bool GameHarness::stepUntil(const std::function<bool()>& done, float limitSeconds) {
    const float limit = _elapsed + limitSeconds;
    while (!done()) {
        if (_elapsed >= limit) {
            return false;
        }
        step();
    }
    return true;
}

int GameHarness::framesUntil(const std::function<bool()>& done, int limit) {
    // done() is checked only after a step, so a condition that already holds still costs one frame
    // and returns 1.
    for (int frames = 1; frames <= limit; ++frames) {
        step();
        if (done()) {
            return frames;
        }
    }
    return -1;
}

// ---- Touches ----

void GameHarness::down(int id, Vec2 point) {
    injectTouch(TouchPhase::Began, id, point);
}

void GameHarness::move(int id, Vec2 point) {
    injectTouch(TouchPhase::Moved, id, point);
}

void GameHarness::up(int id, Vec2 point) {
    injectTouch(TouchPhase::Ended, id, point);
}

void GameHarness::cancel(int id, Vec2 point) {
    injectTouch(TouchPhase::Cancelled, id, point);
}

void GameHarness::tap(Vec2 point) {
    // A frame follows each phase, so the game handles the down and the up in different frames.
    down(kTapTouchId, point);
    step();
    up(kTapTouchId, point);
    step();
}

void GameHarness::hold(Vec2 point, float seconds) {
    down(kTapTouchId, point);
    advance(seconds);
    up(kTapTouchId, point);
    step();
}

void GameHarness::drag(Vec2 from, Vec2 to, float seconds) {
    down(kTapTouchId, from);
    const long frames = std::max(1L, std::lround(seconds / kFrameStep));
    // Move k of n goes to k/n of the way, so the last move lands exactly on to. For example, 0.05
    // s gives 3 moves: at 1/3, at 2/3 and at to.
    for (long frame = 1; frame <= frames; ++frame) {
        move(kTapTouchId, from.lerp(to, static_cast<float>(frame) / static_cast<float>(frames)));
        step();
    }
    up(kTapTouchId, to);
    step();
}

void GameHarness::pressKey(EventKeyboard::KeyCode code) {
    // The press and the release reach the view back to back, with no frame between them.
    _director->getOpenGLView()->handleKeyEvent(code, true);
    _director->getOpenGLView()->handleKeyEvent(code, false);
}

// ---- Seeing ----

void GameHarness::showLastFrame() const {
    // Nothing to do once this step's frame is in the surface, or after teardown, when no director
    // is left to draw.
    if (_lastFrameShown || !Director::hasInstance()) {
        return;
    }
    // Drawn while the surface's frame buffer is bound, as every step leaves it.
    _director->redrawFrame();
    _lastFrameShown = true;
}

// A point drawn just outside the frame (see designToFramePixels) reads the nearest pixel.
Color4B GameHarness::pixel(Vec2 point) const {
    showLastFrame();
    const Vec2 framePixel = designToFramePixels(point);
    // For example, at 1136x640 an edge point mapped to x 1136.0001 floors to 1136 and is clamped
    // to 1135.
    const int x = std::clamp(static_cast<int>(std::floor(framePixel.x)), 0, _frame.width - 1);
    const int row = std::clamp(static_cast<int>(std::floor(framePixel.y)), 0, _frame.height - 1);
    // The row is turned over for readPixel: at height 640, row 0 reads y 639.
    return readPixel(x, _frame.height - 1 - row);
}

std::vector<unsigned char> GameHarness::frame() const {
    showLastFrame();
    return readFrame(_frame.width, _frame.height);
}

bool GameHarness::saveFrame(const std::string& path) const {
    const std::vector<unsigned char> pixels = frame();
    Image* image = new Image();
    // A failed init skips the save; the image is released either way.
    const bool saved = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                              _frame.width, _frame.height, 8) &&
                       image->saveToFile(path, true);
    image->release();
    return saved;
}

void GameHarness::seed(std::uint32_t value) {
    // Both generators get the same value, so code drawing from either one repeats from run to run.
    RandomHelper::seedForTesting(value);
    std::srand(value);
}

// ---- Teardown ----

void tearDownSingletons() {
    // The director is ended, and the pool emptied, before the caches and stores its nodes might
    // still use are destroyed.
    if (Director::hasInstance()) {
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    GameCenterIos::destroyInstance();
    KovraAudio::SimpleAudioEngine::end();
    KAAudioManager::end();
    KAAudioSession::sharedInstance()->reset();
    SpriteFrameCache::destroyInstance();
    FontFNT::purgeCachedData();
    UserDefault::destroyInstance();
    FileUtils::destroyInstance();
    KVDirectorCaller::destroy();
    // Touch slots and queued main-thread work are cleared so that none of them reach the next
    // test.
    GLView::resetTouchSlots();
    MainThreadQueue::shared().clear();
}

} // namespace kovra::test
