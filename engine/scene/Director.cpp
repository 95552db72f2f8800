// The director's frame, its matrix stacks and projections, and its life from first use to purge.
#include "engine/scene/Director.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/core/Console.h"
#include "engine/core/EventAcceleration.h"
#include "engine/core/EventCustom.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Scheduler.h"
#include "engine/core/StringUtils.h"
#include "engine/core/Touch.h"
#include "engine/math/Saturate.h"
#include "engine/platform/AccelerometerDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/DirectorCaller.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/platform/Image.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/ConsoleCommands.h"
#include "engine/scene/DrawPrimitives.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/FontFreeType.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"

#include <algorithm>
#include <cfloat>
#include <string>
#include <utility>

namespace kovra {

// The statistics labels' digit image, rendered into a PNG at build time.
extern const unsigned char kv_fps_images_png[];
unsigned int kv_fps_images_len();

namespace {

Director* s_sharedDirector = nullptr;

// The scene stack holds the running or waiting scene; its storage is reserved once.
constexpr ssize_t kSceneStackCapacity = 15;
// Frames drawn while paused come four per second.
constexpr double kPausedAnimationInterval = 0.25;
// The 3D projection puts the eye where a 60-degree field of view sees exactly the window height.
constexpr float kZEyeDivisor = 1.1566f;
constexpr float kDirectorOrthoDepth = 1024.0f;

// The statistics labels: cells of the digit image, refresh period of the frame rate, and spacing.
constexpr const char* kStatsTextureKey = "/kv_fps_images";
constexpr int kStatsCellWidth = 12;
constexpr int kStatsCellHeight = 32;
constexpr int kStatsFirstCharacter = '.';
constexpr float kStatsRefreshInterval = 0.1f;
constexpr float kStatsLineSpacing = 22.0f;

// The frame caller's frame: the main loop of whichever director exists.
void runMainLoop() {
    // Frames that arrive with no director, before the first getInstance or after the destructor,
    // are ignored.
    if (s_sharedDirector != nullptr) {
        s_sharedDirector->mainLoop();
    }
}

Vec2 viewToWorld(const Vec2& point) {
    // Touch coordinates go through whichever director getInstance returns; during the destructor
    // the hook is removed first, so this never builds a new director after teardown.
    return Director::getInstance()->convertToGL(point);
}

// Any other text leaves the default format alone.
void applyPngPixelFormatSetting(const std::string& text) {
    // The setting names "rgba5551" and the format RGB5A1 differ; the text must match exactly,
    // including case.
    if (text == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    } else if (text == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    } else if (text == "rgba5551") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);
    }
}

// The digit image's texture, made once per texture cache; null (logged by the image) when the
// embedded PNG does not decode.
Texture2D* statsTexture(TextureCache* cache) {
    // A second call with the same cache returns the stored texture, so createStatsLabel drops the
    // key first when it wants a fresh texture.
    if (Texture2D* stored = cache->getTextureForKey(kStatsTextureKey)) {
        return stored;
    }
    auto* image = new Image();
    Texture2D* texture = nullptr;
    // The image is only a decoding step: it is released on both paths, and the cache's texture is
    // the only result kept.
    if (image->initWithImageData(kv_fps_images_png, kv_fps_images_len())) {
        texture = cache->addImage(image, kStatsTextureKey);
    }
    image->release();
    return texture;
}

// A retained label in the image's pixels, scaled to points by the factor; null when it can't be made.
LabelAtlas* makeStatsLabel(const std::string& text, Texture2D* texture, float pointsPerPixel) {
    LabelAtlas* label = LabelAtlas::create();
    if (label == nullptr) {
        return nullptr;
    }
    // The label's geometry stays in image pixels; the scale set below turns it into points
    // instead.
    label->setIgnoreContentScaleFactor(true);
    if (!label->initWithString(text, texture, kStatsCellWidth, kStatsCellHeight, kStatsFirstCharacter)) {
        return nullptr;
    }
    // The caller owns this reference; releaseStatsLabels gives it back.
    label->retain();
    label->setScale(pointsPerPixel);
    return label;
}

// Settings other than "3d", "2d" and "custom" give the fallback, which setDefaultValues passes as
// 3D.
Director::Projection projectionFromSetting(const std::string& text, Director::Projection fallback) {
    if (text == "3d") {
        return Director::Projection::_3D;
    }
    if (text == "2d") {
        return Director::Projection::_2D;
    }
    if (text == "custom") {
        return Director::Projection::CUSTOM;
    }
    return fallback;
}

} // namespace

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

// ---- life ----

Director* Director::getInstance() {
    // Only the first call creates the director; later calls return it until the destructor clears
    // the pointer.
    if (s_sharedDirector == nullptr) {
        // Published before init, so that everything init calls finds the instance.
        s_sharedDirector = new DisplayLinkDirector();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

bool Director::hasInstance() {
    return s_sharedDirector != nullptr;
}

Director::Director() = default;

bool Director::init() {
    // Configuration is read before the clock exists; nothing in setDefaultValues depends on
    // timing.
    setDefaultValues();
    _clock = [] {
        return std::chrono::steady_clock::now();
    };
    // No step can be measured before the first frame; the first one is skipped.
    takeFrameTime();
    // For example, init at t=0 and the first frame at t=0.5 s would otherwise give a 0.5 s update
    // step; with the flag the step is 0 and drawScene skips that frame.
    _nextDeltaTimeZero = true;

    // The textures' factor may be left over from a director before this one.
    Texture2D::setContentScaleFactor(_contentScaleFactor);
    _scenesStack.reserve(kSceneStackCapacity);
    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    // The action manager is ticked by the scheduler at system priority, so actions advance inside
    // _scheduler->update in drawScene.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    _eventDispatcher = new EventDispatcher();
    _eventAfterDraw = new EventCustom(EVENT_AFTER_DRAW);
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new EventCustom(EVENT_AFTER_VISIT);
    _eventAfterVisit->setUserData(this);
    _eventAfterUpdate = new EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new EventCustom(EVENT_PROJECTION_CHANGED);
    _eventProjectionChanged->setUserData(this);
    // The texture cache gets the scheduler so that it can post its results into frames, and
    // destroyTextureCache waits for it before releasing.
    _textureCache = new TextureCache(_scheduler);
    // The stacks must be reset before any projection is loaded; setProjection only happens later,
    // when a view is set.
    resetMatrixStack();
    _renderer = new Renderer();
    createConsole();
    // Accelerometer readings become events only when drawScene calls deliverPending, so they
    // arrive on the frame thread.
    KVAccelerometerDispatcher::sharedAccelerometerDispatcher()->setSink([this](const Acceleration& reading) {
        EventAcceleration event(reading);
        _eventDispatcher->dispatchEvent(&event);
    });
    Touch::setViewToWorld(&viewToWorld);
    // From here on the platform's frame callback reaches this director's mainLoop through
    // runMainLoop.
    KVDirectorCaller::sharedDirectorCaller()->setFrameFunction(&runMainLoop);
    return true;
}

void Director::createConsole() {
    _console = new Console();
    // Every log line is copied to the console until the destructor clears the forwarder.
    addEngineCommands(*_console);
    setLogForwarder([console = _console](const char* text) { console->log(text); });
}

void Director::setDefaultValues() {
    Configuration* configuration = Configuration::getInstance();
    // For example, the default 60 gives an interval of about 0.0167 s, and a setting of 30 gives
    // about 0.0333 s; pause later stores this value in _oldAnimationInterval.
    const double fps = configuration->getValue("kovra.engine.fps", Value(60)).asDouble();
    _animationInterval = 1.0 / fps;
    _oldAnimationInterval = _animationInterval;
    _displayStats = configuration->getValue("kovra.engine.display_fps", Value(false)).asBool();
    const std::string projection =
        configuration->getValue("kovra.engine.gl.projection", Value("3d")).asString();
    _projection = projectionFromSetting(projection, Projection::_3D);
    const std::string pngFormat =
        configuration->getValue("kovra.engine.texture.pixel_format_for_png", Value("rgba8888")).asString();
    applyPngPixelFormatSetting(pngFormat);
    Image::setPVRImagesHavePremultipliedAlpha(
        configuration->getValue("kovra.engine.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

// Scenes and labels go first: their nodes still use the scheduler, action manager and dispatcher.
Director::~Director() {
    // The same release also runs in purgeDirector; each pointer is nulled there, so a second call
    // finds nothing to release.
    releaseStatsLabels();
    if (_runningScene != nullptr) {
        _runningScene->release();
    }
    if (_overlayRoot != nullptr) {
        _overlayRoot->release();
    }
    _scenesStack.clear();
    if (_openGLView != nullptr) {
        // The delegate is cleared before the release so that the view can no longer call back into
        // a director that is being destroyed.
        _openGLView->setDelegate(nullptr);
        _openGLView->release();
    }
    if (_scheduler != nullptr) {
        _scheduler->release();
    }
    if (_actionManager != nullptr) {
        _actionManager->release();
    }
    for (EventCustom* event :
         {_eventAfterDraw, _eventAfterVisit, _eventAfterUpdate, _eventProjectionChanged}) {
        if (event != nullptr) {
            event->release();
        }
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->release();
    }
    // Waits for the texture cache's work to stop before freeing it; after purgeDirector it is
    // already null and nothing happens.
    destroyTextureCache();
    delete _renderer;
    KVAccelerometerDispatcher::sharedAccelerometerDispatcher()->setSink(nullptr);
    // Cleared before the console is released, so that no log line reaches a freed console.
    setLogForwarder(nullptr);
    if (_console != nullptr) {
        _console->release();
    }
    Configuration::destroyInstance();
    Touch::setViewToWorld(nullptr);
    // After this, getInstance would build a fresh director rather than return the freed one.
    s_sharedDirector = nullptr;
}

void Director::end() {
    // An installed end handler replaces the purge entirely: the director keeps running unless the
    // handler stops it.
    if (_endHandler) {
        _endHandler();
        return;
    }
    // The purge waits for the next mainLoop, so the frame that called end finishes with every
    // object still alive.
    _purgeDirectorInNextLoop = true;
}

void Director::purgeDirector() {
    _endHandler = nullptr;
    // Timers are removed first so that nothing scheduled fires while scenes and caches are being
    // torn down.
    _scheduler->unscheduleAll();
    // What waits there belongs to the run that ends here.
    MainThreadQueue::shared().clear();
    // With the dispatcher off, the scenes' exit calls below can dispatch no input or custom
    // events; setOpenGLView turns it back on.
    _eventDispatcher->setEnabled(false);
    purgeScenes();
    stopAnimation();
    releaseStatsLabels();
    FontFreeType::shutdownFreeType();
    FontFNT::purgeCachedData();
    DrawPrimitives::free();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    GLProgramCache::destroyInstance();
    // The caches are destroyed after the scenes, whose cleanup may still reach them.
    FileUtils::destroyInstance();
    UserDefault::flushAndDestroyInstance();
    destroyTextureCache();
    // The state cache forgets GL state; the matrix stacks go back to one identity each with it.
    GL::invalidateStateCache();
    // The matrix stacks are reset together with the GL state cache, so no stale projection
    // survives into a later director.
    resetMatrixStack();
    if (_openGLView != nullptr) {
        _openGLView->end();
        _openGLView->setDelegate(nullptr);
        _openGLView->release();
        _openGLView = nullptr;
    }
    // The director's own reference goes last and triggers the destructor, which then finds most
    // members already null.
    release();
}

void Director::purgeScenes() {
    if (Scene* running = std::exchange(_runningScene, nullptr)) {
        // The running scene was entered and holds the director's retain, so it gets exit, cleanup
        // and release; the waiting scene was never entered or retained here and only gets cleanup.
        running->onExit();
        running->cleanup();
        running->release();
    }
    if (Scene* waiting = std::exchange(_nextScene, nullptr)) {
        waiting->cleanup();
    }
    _scenesStack.clear();
    // The overlay is entered as soon as it is created, so it always gets the same three calls as
    // the running scene.
    if (Scene* overlay = std::exchange(_overlayRoot, nullptr)) {
        overlay->onExit();
        overlay->cleanup();
        overlay->release();
    }
}

void Director::pause() {
    if (_paused) {
        return;
    }
    // The interval in use before pausing is kept here so that resume can restore it; a second
    // pause returns early and never overwrites it with 0.25.
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(kPausedAnimationInterval);
    _paused = true;
}

void Director::resume() {
    if (!_paused) {
        return;
    }
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    // The first frame after resuming measures no time, so the wall time spent paused never reaches
    // the scheduler as one large step.
    _deltaTime = 0.0f;
    _nextDeltaTimeZero = true;
}

// ---- the frame ----

void Director::setClock(Clock clock) {
    _clock = std::move(clock);
    // The new clock becomes the baseline, so the next step is never measured between readings from
    // two different clocks.
    takeFrameTime();
}

void Director::takeFrameTime() {
    _lastUpdate = _clock();
}

void Director::calculateDeltaTime() {
    const auto now = _clock();
    // Set by init, resume and startAnimation; each of them makes the following frame's step zero.
    if (_nextDeltaTimeZero) {
        _nextDeltaTimeZero = false;
        _deltaTime = 0.0f;
    } else {
        const std::chrono::duration<float> step = now - _lastUpdate;
        // A clock that goes backwards gives zero rather than a negative step, which also skips the
        // frame in drawScene.
        _deltaTime = std::max(0.0f, step.count());
    }
    _lastUpdate = now;
}

void Director::drawScene() {
    calculateDeltaTime();
    // A step this small means the frame is skipped whole: nothing is updated, drawn or presented.
    if (_deltaTime < FLT_EPSILON) {
        return;
    }
    // Results handed over by other threads since the last frame, before anything of this frame runs.
    MainThreadQueue::shared().drain();
    if (_openGLView != nullptr) {
        // Input is polled before the scheduler runs, so touches and keys dispatched in this frame
        // are seen by this frame's update.
        _openGLView->pollEvents();
    }
    KVAccelerometerDispatcher::sharedAccelerometerDispatcher()->deliverPending();
    // While paused the frame is still drawn four times a second, but the scheduler, and with it
    // the actions, does not advance.
    if (!_paused) {
        _scheduler->update(_deltaTime);
        dispatchDirectorEvent(_eventAfterUpdate);
    }
    clearFrame();
    if (_nextScene != nullptr) {
        // The scene switch happens after the update and before the visit, so the new scene is
        // drawn in the frame in which it enters.
        setNextScene();
    }
    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // Shader time is counted in frames, not wall time: frame 120 at a 1/60 s interval gives 2.0.
    // While paused the 0.25 s interval is used instead, so time jumps ahead faster.
    GLProgram::setFrameTime(static_cast<float>(_totalFrames * _animationInterval));
    if (renderScenes()) {
        // The after-visit event fires only when some scene was rendered.
        dispatchDirectorEvent(_eventAfterVisit);
    }
    if (_displayStats) {
        // The statistics count only frames that drawScene finishes; redrawFrame neither counts
        // frames nor updates the labels.
        countStatsFrame();
        drawStats();
    }
    _renderer->render();
    dispatchDirectorEvent(_eventAfterDraw);
    // The push and pop bracket everything the scenes and labels did to the modelview stack, so
    // each frame starts from the same top matrix.
    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    ++_totalFrames;
    if (_openGLView != nullptr) {
        _openGLView->swapBuffers();
    }
    if (_displayStats) {
        // This measures the time from the frame's start, as taken in calculateDeltaTime, to after
        // the swap; the label shows the value from the frame before.
        const std::chrono::duration<float> work = _clock() - _lastUpdate;
        _secondsPerFrame = work.count();
    }
}

// This redraws the current state only: no time step, update, scene switch, events, frame count or
// buffer swap.
void Director::redrawFrame() {
    clearFrame();
    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    renderScenes();
    if (_displayStats) {
        drawStats();
    }
    _renderer->render();
    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Director::clearFrame() {
    if (_openGLView != nullptr) {
        // Without a view there is no GL context to clear, so nothing is issued.
        KV_GL(Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    }
}

bool Director::renderScenes() {
    if (_runningScene == nullptr && _overlayRoot == nullptr) {
        return false;
    }
    // Draw statistics are reset only when something is rendered, so the counts read by
    // countStatsFrame describe this frame's scenes.
    _renderer->clearDrawStats();
    if (_runningScene != nullptr) {
        _runningScene->render(_renderer);
    }
    if (_overlayRoot != nullptr) {
        // The overlay is rendered after the running scene in every frame, whichever scene is
        // running.
        _overlayRoot->render(_renderer);
    }
    return true;
}

// No transition scenes exist in this engine, so both sides always get their full lifecycle calls.
void Director::setNextScene() {
    Scene* outgoing = _runningScene;
    if (outgoing != nullptr) {
        outgoing->onExitTransitionDidStart();
        outgoing->onExit();
        // Cleanup is requested only by replaceScene; runWithScene turns it off, and the first
        // scene has no outgoing scene anyway.
        if (_sendCleanupToScene) {
            outgoing->cleanup();
        }
    }
    // Read after the exit: a callee may have replaced the waiting scene.
    _runningScene = _nextScene;
    _nextScene = nullptr;
    if (_runningScene != nullptr) {
        // The running scene holds its own reference from the director, which is given back here on
        // the next switch, in purgeScenes or in the destructor.
        _runningScene->retain();
    }
    if (outgoing != nullptr) {
        // The outgoing scene is released only after the incoming one is retained, so it may be
        // freed here once its exit calls have finished.
        outgoing->release();
    }
    if (_runningScene != nullptr) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

void Director::dispatchDirectorEvent(EventCustom* event) {
    _eventDispatcher->dispatchEvent(event);
}

// ---- scenes ----

void Director::runWithScene(Scene* scene) {
    if (scene == nullptr) {
        log("Director::runWithScene: refused a null scene");
        return;
    }
    // The stack is empty only before the first scene and after purgeScenes, so this call starts
    // one run.
    if (!_scenesStack.empty()) {
        log("Director::runWithScene: refused %s, a scene is already running or waiting; use replaceScene",
            scene->getDescription().c_str());
        return;
    }
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
    // startAnimation makes the first frame's step zero, so that frame is skipped and the scene
    // enters on the frame after it.
    startAnimation();
}

// The stack's top is the running or waiting scene: replacing it, rather than appending, lets go of
// a waiting scene that never ran.
void Director::replaceScene(Scene* scene) {
    if (scene == nullptr) {
        log("Director::replaceScene: refused a null scene");
        return;
    }
    // Asking again for the scene that is already waiting does nothing, so it is not cleaned up and
    // set again.
    if (scene == _nextScene) {
        return;
    }
    if (scene == _runningScene) {
        log("Director::replaceScene: refused %s, which is the running scene",
            scene->getDescription().c_str());
        return;
    }
    if (_scenesStack.empty()) {
        runWithScene(scene);
        return;
    }
    // A waiting scene that is being displaced has never been retained as the running scene; it is
    // exited only if something has already entered it, then cleaned up.
    if (Scene* waiting = std::exchange(_nextScene, nullptr)) {
        if (waiting->isRunning()) {
            waiting->onExit();
        }
        waiting->cleanup();
    }
    _sendCleanupToScene = true;
    // The size is at least one here, because the empty case returned above.
    _scenesStack.replace(_scenesStack.size() - 1, scene);
    _nextScene = scene;
}

Scene* Director::getOverlayRoot() {
    if (_overlayRoot == nullptr) {
        // The overlay is created on the first request and entered at once, so nodes added to it
        // run without a scene switch.
        _overlayRoot = Scene::create();
        _overlayRoot->retain();
        _overlayRoot->onEnter();
        _overlayRoot->onEnterTransitionDidFinish();
    }
    return _overlayRoot;
}

// ---- view and sizes ----

void Director::setOpenGLView(GLView* view) {
    if (view == _openGLView) {
        return;
    }
    // GPU information is gathered even when the view is being removed, since this happens before
    // the null check.
    Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
    if (view != nullptr) {
        // The new view is retained before the old one is released, in the same order as
        // setNextScene.
        view->retain();
    }
    if (_openGLView != nullptr) {
        _openGLView->setDelegate(nullptr);
        _openGLView->release();
    }
    _openGLView = view;
    if (view == nullptr) {
        return;
    }
    view->setDelegate(this);
    _winSizeInPoints = view->getDesignResolutionSize();
    _renderer->setCullingWindowSize(_winSizeInPoints);
    // The statistics labels need the view's scale and visible origin, so they are built only once
    // a view exists.
    createStatsLabel();
    setGLDefaultValues();
    _renderer->initGLView();
    // This undoes the disable in purgeDirector; input arrives only while a view is attached.
    _eventDispatcher->setEnabled(true);
}

void Director::setGLDefaultValues() {
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    KV_GL(Disable(GL_DEPTH_TEST));
    setProjection(_projection);
    KV_GL(ClearColor(0.0f, 0.0f, 0.0f, 1.0f));
}

void Director::glViewDidChangeDesignResolution(GLView* view) {
    // A design resolution change rebuilds the labels and the projection just as a new view does,
    // but the GL view itself is not reinitialised.
    _winSizeInPoints = view->getDesignResolutionSize();
    _renderer->setCullingWindowSize(_winSizeInPoints);
    createStatsLabel();
    setGLDefaultValues();
}

void Director::glViewDispatchTouchEvent(EventTouch* event) {
    _eventDispatcher->dispatchEvent(event);
}

void Director::glViewDispatchKeyEvent(EventKeyboard* event) {
    _eventDispatcher->dispatchEvent(event);
}

Size Director::getWinSizeInPixels() const {
    // For example, a 480 by 320 window at a scale factor of 2 is 960 by 640 pixels.
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const {
    return _openGLView != nullptr ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    return _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

void Director::setContentScaleFactor(float scaleFactor) {
    // An unchanged factor returns at once, which avoids rebuilding the labels and their texture.
    if (scaleFactor == _contentScaleFactor) {
        return;
    }
    _contentScaleFactor = scaleFactor;
    Texture2D::setContentScaleFactor(scaleFactor);
    createStatsLabel();
}

void Director::destroyTextureCache() {
    if (_textureCache == nullptr) {
        return;
    }
    _textureCache->waitForQuit();
    _textureCache->release();
    _textureCache = nullptr;
}

void Director::setViewport() {
    if (_openGLView != nullptr) {
        // The viewport covers the whole window in points; the view converts it to pixels.
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
    }
}

float Director::getZEye() const {
    // For example, a height of 640 gives an eye about 553.3 away.
    return _winSizeInPoints.height / kZEyeDivisor;
}

Vec2 Director::convertToGL(const Vec2& point) const {
    Mat4 clipTransform = getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) *
                         getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // The touch is given the clip depth of the point the combined transform maps from the origin,
    // so that the inverse lands on that depth.
    const float zClip = clipTransform.m[14] / clipTransform.m[15];
    const Size designSize =
        _openGLView != nullptr ? _openGLView->getDesignResolutionSize() : _winSizeInPoints;
    // View y grows downwards and clip y upwards: with a 960 by 640 design, point (480, 320)
    // becomes clip (0, 0) and point (0, 0) becomes (-1, 1).
    const Vec3 clip(2.0f * point.x / designSize.width - 1.0f, 1.0f - 2.0f * point.y / designSize.height,
                    zClip);
    Vec4 world;
    clipTransform.getInversed().transformVector(Vec4(clip.x, clip.y, clip.z, 1.0f), &world);
    // The division by w undoes the perspective of the 3D projection; for the 2D projection w stays
    // 1.
    return Vec2(world.x / world.w, world.y / world.w);
}

Vec2 Director::convertToUI(const Vec2& point) const {
    const Mat4 clipTransform = getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) *
                               getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    Vec4 clip;
    clipTransform.transformVector(Vec4(point.x, point.y, 0.0f, 1.0f), &clip);
    const Size designSize =
        _openGLView != nullptr ? _openGLView->getDesignResolutionSize() : _winSizeInPoints;
    // This is the inverse of convertToGL's mapping: clip (-1, 1) returns to (0, 0) and clip (0, 0)
    // to the middle of the design size.
    return Vec2(designSize.width * (clip.x / clip.w + 1.0f) * 0.5f,
                designSize.height * (1.0f - clip.y / clip.w) * 0.5f);
}

// ---- statistics ----

void Director::createStatsLabel() {
    if (_openGLView == nullptr) {
        return;
    }
    std::string frameRateText = "00.0";
    std::string drawCallText = "000";
    std::string vertexText = "00000";
    // When labels already exist their texts are carried over, so a rebuild keeps the last values
    // shown.
    if (_frameRateLabel != nullptr) {
        frameRateText = _frameRateLabel->getString();
        drawCallText = _drawCallLabel->getString();
        vertexText = _vertexLabel->getString();
        releaseStatsLabels();
        // The texture is dropped from the cache so that statsTexture decodes it again under the
        // current content scale factor.
        _textureCache->removeTextureForKey(kStatsTextureKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    // The image's pixels stand as pixels on screen: its points at the content scale factor, and no
    // smaller where the view draws the design smaller than the frame (a page made for a larger frame),
    // which would shrink the digits under what a player reads.
    const float shrink = std::min(1.0f, _openGLView->getScaleY());
    // For example, a factor of 2 with a scale of 0.5 gives 1 / (2 × 0.5) = 1, while a factor of 2
    // with a scale of 1.5 caps the shrink at 1 and gives 0.5. A scale of zero or below counts as
    // 1.
    const float pointsPerPixel = 1.0f / (_contentScaleFactor * (shrink > 0.0f ? shrink : 1.0f));
    const PixelFormat savedFormat = Texture2D::getDefaultAlphaPixelFormat();
    // The digits are decoded in RGBA4444 only for this texture; the previous default is restored
    // right after, on every path.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    if (Texture2D* texture = statsTexture(_textureCache)) {
        _frameRateLabel = makeStatsLabel(frameRateText, texture, pointsPerPixel);
        _drawCallLabel = makeStatsLabel(drawCallText, texture, pointsPerPixel);
        _vertexLabel = makeStatsLabel(vertexText, texture, pointsPerPixel);
    }
    Texture2D::setDefaultAlphaPixelFormat(savedFormat);
    // Either all three labels exist or none does, which is why countStatsFrame and drawStats check
    // only the frame-rate label.
    if (_frameRateLabel == nullptr || _drawCallLabel == nullptr || _vertexLabel == nullptr) {
        releaseStatsLabels();
        return;
    }
    // The spacing is truncated to whole points: 22 × 0.5 gives 11, and 22 × 0.75 gives 16.
    const auto spacing = static_cast<float>(truncateSaturating<int>(kStatsLineSpacing * pointsPerPixel));
    const Vec2 origin = getVisibleOrigin();
    // The labels are stacked from the visible origin upwards, with the frame rate lowest and the
    // vertices on top.
    _vertexLabel->setPosition(origin + Vec2(0.0f, 2.0f * spacing));
    _drawCallLabel->setPosition(origin + Vec2(0.0f, spacing));
    _frameRateLabel->setPosition(origin);
}

void Director::releaseStatsLabels() {
    for (LabelAtlas** label : {&_frameRateLabel, &_drawCallLabel, &_vertexLabel}) {
        if (*label != nullptr) {
            (*label)->release();
            *label = nullptr;
        }
    }
}

void Director::countStatsFrame() {
    ++_framesSinceRefresh;
    // Frames and time are gathered even without labels, so the first reading after labels appear
    // spans everything counted since the last reset.
    _accumDt += _deltaTime;
    if (_frameRateLabel == nullptr) {
        return;
    }
    if (_accumDt > kStatsRefreshInterval) {
        // For example, at 60 frames per second the seventh frame brings the sum to about 0.117 s,
        // past the 0.1 s period, giving 7 / 0.117 ≈ 60.0.
        _frameRate = static_cast<float>(_framesSinceRefresh) / _accumDt;
        _framesSinceRefresh = 0;
        _accumDt = 0.0f;
        _frameRateLabel->setString(StringUtils::format("%.1f / %.3f", _frameRate, _secondsPerFrame));
    }
    // Labels are re-rendered only when a count changes, which avoids building a new string every
    // frame.
    if (_renderer->getDrawnBatches() != _shownDrawCalls) {
        _shownDrawCalls = _renderer->getDrawnBatches();
        _drawCallLabel->setString(
            StringUtils::format("GL calls:%6lu", static_cast<unsigned long>(_shownDrawCalls)));
    }
    if (_renderer->getDrawnVertices() != _shownVertices) {
        _shownVertices = _renderer->getDrawnVertices();
        _vertexLabel->setString(
            StringUtils::format("GL verts:%6lu", static_cast<unsigned long>(_shownVertices)));
    }
}

void Director::drawStats() {
    if (_frameRateLabel == nullptr) {
        return;
    }
    // The labels are drawn with the identity transform rather than through a scene, and so are
    // drawn in every frame that drawStats runs.
    _vertexLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawCallLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _frameRateLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

// ---- matrices and projection ----

void Director::pushMatrix(MATRIX_STACK_TYPE type) {
    // Every matrix call goes to the one shared stack, so matrices set by one director remain until
    // resetMatrixStack.
    MatrixStack::shared().push(type);
}

void Director::popMatrix(MATRIX_STACK_TYPE type) {
    MatrixStack::shared().pop(type);
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type) {
    MatrixStack::shared().loadIdentity(type);
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& matrix) {
    MatrixStack::shared().load(type, matrix);
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& matrix) {
    MatrixStack::shared().multiply(type, matrix);
}

Mat4 Director::getMatrix(MATRIX_STACK_TYPE type) const {
    return MatrixStack::shared().top(type);
}

void Director::resetMatrixStack() {
    MatrixStack::shared().reset();
}

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    setViewport();
    // Without a window there is no aspect ratio; the matrices wait for one.
    const bool hasWindow = size.width > 0 && size.height > 0;
    // Without a window the CUSTOM branch loads nothing: the matrices stay as they are, yet the
    // chosen projection is still stored and the event still fires.
    switch (hasWindow ? projection : Projection::CUSTOM) {
    case Projection::_2D: {
        Mat4 orthographic;
        // The 2D projection maps the window one to one in points, with depths from -1024 to 1024
        // kept.
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -kDirectorOrthoDepth,
                                          kDirectorOrthoDepth, &orthographic);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthographic);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::_3D: {
        const float zEye = getZEye();
        Mat4 perspective;
        // The far plane reaches half a window height past the eye's distance; at a height of 640
        // the planes are 10 and about 873.3.
        Mat4::createPerspective(60, size.width / size.height, 10, zEye + size.height / 2, &perspective);
        Mat4 lookAt;
        const Vec3 eye(size.width / 2, size.height / 2, zEye);
        const Vec3 center(size.width / 2, size.height / 2, 0.0f);
        Mat4::createLookAt(eye, center, Vec3(0.0f, 1.0f, 0.0f), &lookAt);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, perspective);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, lookAt);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    default:
        break;
    }
    _projection = projection;
    // The flag is set whichever case ran, so the programs pick up the projection stack's current
    // top on their next use.
    GL::setProjectionMatrixDirty();
    dispatchDirectorEvent(_eventProjectionChanged);
}

// ---- DisplayLinkDirector ----

void DisplayLinkDirector::setAnimationInterval(double interval) {
    _animationInterval = interval;
    // When animation is stopped, the interval is only stored here; the next startAnimation passes
    // it to the application.
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::startAnimation() {
    takeFrameTime();
    _invalid = false;
    if (Application* application = Application::getInstance()) {
        application->setAnimationInterval(_animationInterval);
    }
    // Every start makes the following frame's step zero, so the time spent stopped is never handed
    // to the scheduler.
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::stopAnimation() {
    _invalid = true;
}

void DisplayLinkDirector::mainLoop() {
    // Before anything else, so that console commands also reach a paused or stopped director.
    if (Console* console = getConsole()) {
        console->runEngineThreadWork();
    }
    // An end request is handled here, before drawing, and nothing further runs in this loop
    // because the director has just been freed.
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
        return;
    }
    if (!_invalid) {
        drawScene();
        // Autoreleased objects made during this frame are freed after it is drawn; a stopped
        // director drains nothing.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace kovra
