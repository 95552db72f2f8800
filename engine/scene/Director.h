// The director: the one object that runs the engine, frame by frame.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"
#include "engine/math/Mat4.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/MatrixStack.h"

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace kovra {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class LabelAtlas;
class Renderer;
class TextureCache;
class Scene;
class Scheduler;

// Owns the scheduler and the event dispatcher, keeps the matrix stacks and the projection, holds the
// GL view and the running scene, and computes each frame's time step. Its concrete form, DisplayLinkDirector,
// is stepped by the frame caller once per frame. While statistics are displayed, three labels in the
// window's bottom-left corner show the frame rate, the draw calls and the vertices of the frame
// before. Main thread only.
class Director : public Ref, public GLViewDelegate {
public:
    enum class Projection {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_UPDATE;

    // The time source of the frame step: monotonic, steady_clock unless a test scripts it.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Builds the director on first use; init runs after the instance is published.
    static Director* getInstance();
    // Whether a director exists, without building one.
    static bool hasInstance();

    ~Director() override;
    virtual bool init();

    // ---- frame timing (implemented by DisplayLinkDirector) ----
    virtual void setAnimationInterval(double interval) = 0;
    virtual void startAnimation() = 0;
    virtual void stopAnimation() = 0;
    virtual void mainLoop() = 0;

    // One frame: the work waiting in MainThreadQueue::shared(), input, the scheduler (unless
    // paused), a waiting scene, drawing. A step too small to measure skips the whole frame.
    void drawScene();
    // The last frame's picture drawn again into the bound frame buffer, advancing and announcing
    // nothing: for a drawable that did not keep it.
    void redrawFrame();
    void setClock(Clock clock);
    // Marks the director for teardown at the next main-loop call; with an end handler, asks that
    // instead.
    void end();
    // Where a host with a quit path of its own (outputs to write, the store to flush) takes an end
    // asked for from within, such as the console's "director end"; its quit path clears the handler
    // and ends the director itself. Cleared when the director is torn down.
    void setEndHandler(std::function<void()> handler) { _endHandler = std::move(handler); }
    // Frames still draw while paused (at 4 per second) but nothing is updated.
    void pause();
    void resume();

    // ---- scenes (a new scene enters at the next drawn frame) ----
    // Starts the animation with the first scene. Refused with a log line when a scene already runs
    // or waits.
    void runWithScene(Scene* scene);
    // The running scene leaves with cleanup when the new one enters. A scene still waiting to enter
    // is dropped with cleanup (and is not leaked); the waiting scene itself is ignored; the running
    // scene is refused with a log line, since it would be cleaned up and then enter again. With no
    // scene running or waiting this is runWithScene.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }

    // ---- overlay (system views that stand above every scene) ----
    // A root drawn after the running scene in a pass of its own, whose nodes take touches before the
    // scene's, and which stays when scenes are replaced. Made and entered on first use; purged with the
    // director.
    Scene* getOverlayRoot();
    // The overlay root when one was made, without making it.
    Scene* existingOverlayRoot() const { return _overlayRoot; }

    // ---- view and sizes ----
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return _openGLView; }
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // A changed factor re-creates the statistics labels.
    void setContentScaleFactor(float scaleFactor);
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setViewport();
    void setGLDefaultValues();
    // View coordinates (design units, origin top left) to world coordinates and back.
    Vec2 convertToGL(const Vec2& point) const;
    Vec2 convertToUI(const Vec2& point) const;

    // ---- matrices and projection (the stacks are the process-wide MatrixStack) ----
    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& matrix);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& matrix);
    Mat4 getMatrix(MATRIX_STACK_TYPE type) const;
    void resetMatrixStack();
    void setProjection(Projection projection);
    Projection getProjection() const { return _projection; }
    float getZEye() const;

    // ---- accessors ----
    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache; }
    // Stops the cache's loader thread and drops the cache.
    void destroyTextureCache();
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    // The debug console; it listens only once asked to (Console::listenOnTCP).
    Console* getConsole() const { return _console; }
    double getAnimationInterval() const { return _animationInterval; }
    bool isPaused() const { return _paused; }
    float getDeltaTime() const { return _deltaTime; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    bool isDisplayStats() const { return _displayStats; }
    // The statistics labels; null until a GL view is set.
    LabelAtlas* getFrameRateLabel() const { return _frameRateLabel; }
    LabelAtlas* getDrawCallLabel() const { return _drawCallLabel; }
    LabelAtlas* getVertexLabel() const { return _vertexLabel; }

    // GLViewDelegate; a design-resolution change re-creates the statistics labels.
    void glViewDidChangeDesignResolution(GLView* view) override;
    void glViewDispatchTouchEvent(EventTouch* event) override;
    void glViewDispatchKeyEvent(EventKeyboard* event) override;

protected:
    Director();

    void purgeDirector();
    // Swaps the waiting scene in: the running one exits (and is cleaned up after a replace), the
    // new one enters.
    void setNextScene();
    void setDefaultValues();
    // The debug console with every command, and the log hand-off to it.
    void createConsole();
    void calculateDeltaTime();
    // The time from which the next frame step is measured.
    void takeFrameTime();

    double _animationInterval = 0.0;
    double _oldAnimationInterval = 0.0;
    bool _purgeDirectorInNextLoop = false;
    std::function<void()> _endHandler; // empty: end() tears down at the next loop
    bool _nextDeltaTimeZero = false;

private:
    void dispatchDirectorEvent(EventCustom* event);
    // The running scene exits and is cleaned up, a waiting one is cleaned up, and the stack is let go.
    void purgeScenes();
    // (Re-)creates the statistics labels from the built-in digit image, keeping their texts, at the
    // visible origin. Nothing without a GL view, which the texture needs.
    void createStatsLabel();
    void releaseStatsLabels();
    void clearFrame();
    // Queues the running scene's and the overlay's commands (each scene renders its own); false when
    // there is neither.
    bool renderScenes();
    // Counts the frame and refreshes the texts that changed.
    void countStatsFrame();
    // Queues the labels' commands.
    void drawStats();

    Scheduler* _scheduler = nullptr;             // owned
    ActionManager* _actionManager = nullptr;     // owned; stepped before every other update
    EventDispatcher* _eventDispatcher = nullptr; // owned
    Renderer* _renderer = nullptr;               // owned
    TextureCache* _textureCache = nullptr;       // owned
    Console* _console = nullptr;                 // owned; receives every log line
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;

    Clock _clock;
    std::chrono::steady_clock::time_point _lastUpdate;
    float _deltaTime = 0.0f;
    GLView* _openGLView = nullptr; // retained
    bool _displayStats = false;
    bool _paused = false;
    unsigned int _totalFrames = 0;
    float _secondsPerFrame = 0.0f;
    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;

    float _accumDt = 0.0f; // since the frame rate was last refreshed
    float _frameRate = 0.0f;
    unsigned int _framesSinceRefresh = 0;
    ssize_t _shownDrawCalls = 0; // the counts the labels show
    ssize_t _shownVertices = 0;
    LabelAtlas* _frameRateLabel = nullptr; // retained
    LabelAtlas* _drawCallLabel = nullptr;  // retained
    LabelAtlas* _vertexLabel = nullptr;    // retained

    Scene* _runningScene = nullptr; // retained
    Scene* _overlayRoot = nullptr;  // owned; running from when it is made
    Scene* _nextScene = nullptr;    // held by the scene stack until it runs
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;
};

// The director driven by the frame caller: while the animation is stopped ("invalid") the main loop
// draws nothing.
class DisplayLinkDirector : public Director {
public:
    void setAnimationInterval(double interval) override;
    void startAnimation() override;
    void stopAnimation() override;
    void mainLoop() override;

    bool isAnimationRunning() const { return !_invalid; }

private:
    friend class Director;
    DisplayLinkDirector() = default;

    bool _invalid = false;
};

} // namespace kovra
