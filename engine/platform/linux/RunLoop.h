// The host's main-thread loop: window-system events between frames, frames at the animation interval.
#pragma once

#include "engine/platform/NativeSurface.h"

#include <functional>

namespace kovra {

class GLView;

// Pumps the view's surface events into the GL view (touches, keys) and the lifecycle observer
// (background, foreground), and calls the frame caller whenever a frame is due: the host's stand-in
// for the phone's run loop and display link. The loop ends when a quit is asked for, when the frame
// limit is reached, or when the engine tears itself down (the view gives up its surface).
class RunLoop : public NativeSurfaceListener {
public:
    explicit RunLoop(GLView& view);
    ~RunLoop() override;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Runs until the loop ends (maxFrames 0: no frame limit). Unless the engine already tore itself
    // down, the quit handler runs and then one more frame, so that a director told to end can purge.
    // Returns the number of frames called before that last one.
    int run(int maxFrames);
    // Work to do before the last frame (flush stores, end the director).
    void setQuitHandler(std::function<void()> handler) { _quitHandler = std::move(handler); }
    // Told of going to the background (true) and back (false).
    void setLifecycleObserver(std::function<void(bool background)> observer) {
        _lifecycleObserver = std::move(observer);
    }
    // Called before each frame with the number of frames called so far.
    void setFrameStartHandler(std::function<void(int frame)> handler) {
        _frameStartHandler = std::move(handler);
    }
    // Called between polls while the frame caller is stopped (at least ten times a second), so that
    // work handed to the main thread still runs while no frame does.
    void setIdleHandler(std::function<void()> handler) { _idleHandler = std::move(handler); }
    // Frames back to back, as fast as they run, rather than on the frame caller's schedule.
    void setBackToBack(bool backToBack) { _backToBack = backToBack; }
    void requestQuit() { _quitRequested = true; }

    // SIGTERM, SIGINT and SIGHUP (the terminal went away) ask the running loop to quit, unless the
    // program started with them ignored; SIGPIPE is ignored.
    static void installSignalHandlers();

private:
    void touchesBegan(int count, const intptr_t ids[], const float xs[], const float ys[]) override;
    void touchesMoved(int count, const intptr_t ids[], const float xs[], const float ys[]) override;
    void touchesEnded(int count, const intptr_t ids[], const float xs[], const float ys[]) override;
    void touchesCancelled(int count, const intptr_t ids[], const float xs[], const float ys[]) override;
    void keyChanged(EventKeyboard::KeyCode code, bool pressed) override;
    void surfaceResized(int width, int height) override;
    void enteredBackground() override;
    void enteredForeground() override;
    void quitRequested() override;
    void textInserted(const char* text, std::size_t length) override;
    void textMarked(const char* text, std::size_t length) override;
    void deleteBackward() override;

    bool shouldQuit() const;
    bool engineEnded() const;
    // Returns false when there was no frame due.
    bool callDueFrame();
    void callFrame();
    void waitForNextFrame() const;
    void finish();

    GLView& _view; // retained
    std::function<void()> _quitHandler;
    std::function<void(bool background)> _lifecycleObserver;
    std::function<void(int frame)> _frameStartHandler;
    std::function<void()> _idleHandler;
    bool _backToBack = false;
    bool _quitRequested = false;
    int _framesCalled = 0;
};

} // namespace kovra
