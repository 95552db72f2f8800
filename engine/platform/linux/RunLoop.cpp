// The host's main-thread loop.
#include "engine/platform/linux/RunLoop.h"

#include "engine/platform/DirectorCaller.h"
#include "engine/platform/GLView.h"
#include "engine/platform/TextInputClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <signal.h>
#include <thread>

namespace kovra {
namespace {

// Written by the signal handler and read by the loop, hence atomic.
std::atomic<bool> s_signalledQuit{false};

void onQuitSignal(int) {
    // The handler only sets a flag; the loop does the quitting.
    s_signalledQuit = true;
}

// A signal ignored when the program started stays ignored: under nohup, or from a parent that keeps its
// own Ctrl-C.
void catchUnlessIgnored(int signal) {
    struct sigaction current {};
    // A null new action only reads the current disposition without changing it.
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return;
    }
    std::signal(signal, onQuitSignal);
}

bool callerRunning() {
    const KVDirectorCaller* caller = KVDirectorCaller::existingDirectorCaller();
    return caller != nullptr && caller->isRunning();
}

// Frame calls until the director has drawn one after start-up.
constexpr int kFramesToFirstDrawing = 2;

// While no frame is due, events are still pumped this often.
constexpr auto kIdlePoll = std::chrono::milliseconds(10);

} // namespace

RunLoop::RunLoop(GLView& view) : _view(view) {
    _view.retain();
}

RunLoop::~RunLoop() {
    _view.release();
}

void RunLoop::installSignalHandlers() {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        catchUnlessIgnored(signal);
    }
    // With SIGPIPE ignored, writing to a closed pipe or socket fails with an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
}

int RunLoop::run(int maxFrames) {
    // An end signalled during start-up still draws the first frame, for the quit path to keep: the
    // first call after start-up only takes the time (a step of zero), the second draws.
    for (int early = 0; early < kFramesToFirstDrawing && s_signalledQuit && callerRunning() && !engineEnded();
         ++early) {
        // Reached only when a quit signal came before the loop began; at most two frames are
        // called, and each early frame counts toward the total.
        callFrame();
        ++_framesCalled;
    }
    while (!shouldQuit() && !engineEnded()) {
        // Events go to this loop as the listener, before any frame is called.
        _view.getSurface()->pumpEvents(*this);
        if (shouldQuit()) {
            // A quit request made by those events ends the loop before another frame.
            break;
        }
        // No frame due means a sleep; otherwise maxFrames of 0 or less means no limit, and with 3
        // the loop stops after the third frame.
        if (!callDueFrame()) {
            waitForNextFrame();
        } else if (maxFrames > 0 && _framesCalled >= maxFrames) {
            break;
        }
    }
    // Quitting still runs the quit handler and one last frame unless the engine has ended.
    finish();
    return _framesCalled;
}

bool RunLoop::shouldQuit() const {
    return _quitRequested || s_signalledQuit;
}

bool RunLoop::engineEnded() const {
    // A surface that is gone is taken as the engine having been torn down.
    return _view.getSurface() == nullptr;
}

bool RunLoop::callDueFrame() {
    // The time is taken before the frame and handed to frameDone, so the next due time counts from
    // the frame's start.
    const auto now = std::chrono::steady_clock::now();
    KVDirectorCaller* caller = KVDirectorCaller::existingDirectorCaller();
    // Back-to-back skips the due check, calling frames one after another while the caller runs.
    if (caller == nullptr || !caller->isRunning() || !(_backToBack || caller->frameDue(now))) {
        return false;
    }
    callFrame();
    ++_framesCalled;
    // The frame may have torn the engine down, and the caller with it.
    if (KVDirectorCaller* survivor = KVDirectorCaller::existingDirectorCaller()) {
        survivor->frameDone(now);
    }
    return true;
}

void RunLoop::callFrame() {
    KVDirectorCaller* caller = KVDirectorCaller::existingDirectorCaller();
    if (caller == nullptr || engineEnded()) {
        return;
    }
    if (_frameStartHandler) {
        // The handler gets the number of frames called before this one.
        _frameStartHandler(_framesCalled);
    }
    // The director draws with GL, so the surface's context is made current before each frame.
    _view.getSurface()->makeCurrent();
    caller->doCaller();
}

void RunLoop::waitForNextFrame() const {
    const auto idleLimit = std::chrono::steady_clock::now() + kIdlePoll;
    const KVDirectorCaller* caller = KVDirectorCaller::existingDirectorCaller();
    const bool running = callerRunning();
    if (!running && _idleHandler) {
        _idleHandler();
    }
    // Sleeps until the next frame or 10 ms, whichever comes first, so events keep being pumped;
    // caller is not null whenever running is true.
    std::this_thread::sleep_until(running ? std::min(caller->nextFrameTime(), idleLimit) : idleLimit);
}

void RunLoop::finish() {
    if (engineEnded()) {
        return;
    }
    if (_quitHandler) {
        _quitHandler();
    }
    // One last frame lets the director act on what the quit handler did.
    callFrame();
}

void RunLoop::touchesBegan(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    _view.handleTouchesBegin(count, ids, xs, ys);
}

void RunLoop::touchesMoved(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    _view.handleTouchesMove(count, ids, xs, ys);
}

void RunLoop::touchesEnded(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    _view.handleTouchesEnd(count, ids, xs, ys);
}

void RunLoop::touchesCancelled(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    _view.handleTouchesCancel(count, ids, xs, ys);
}

void RunLoop::keyChanged(EventKeyboard::KeyCode code, bool pressed) {
    _view.handleKeyEvent(code, pressed);
}

void RunLoop::surfaceResized(int width, int height) {
    // Sizes come as integers from the surface and go to the view as floats.
    _view.frameSizeDidChange(static_cast<float>(width), static_cast<float>(height));
}

void RunLoop::enteredBackground() {
    if (_lifecycleObserver) {
        // True tells the observer the application went to the background.
        _lifecycleObserver(true);
    }
}

void RunLoop::enteredForeground() {
    if (_lifecycleObserver) {
        _lifecycleObserver(false);
    }
}

void RunLoop::quitRequested() {
    // Only a flag: the loop sees it after the events of the current pump.
    _quitRequested = true;
}

// ---- text input ----

void RunLoop::textInserted(const char* text, std::size_t length) {
    // Text that arrives with no text input client is dropped.
    if (TextInputClient* client = _view.getTextInputClient()) {
        client->insertText(std::string_view(text, length));
    }
}

void RunLoop::textMarked(const char* text, std::size_t length) {
    if (TextInputClient* client = _view.getTextInputClient()) {
        client->setMarkedText(std::string_view(text, length));
    }
}

void RunLoop::deleteBackward() {
    if (TextInputClient* client = _view.getTextInputClient()) {
        client->deleteBackward();
    }
}

} // namespace kovra
