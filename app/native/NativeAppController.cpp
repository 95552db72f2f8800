// Start-up and run of the Linux host.
#include "app/native/NativeAppController.h"

#include "app/native/ApplicationController.h"
#include "app/native/DeviceServices.h"
#include "app/native/OutputFile.h"
#include "app/native/ScreenCapture.h"
#include "app/native/TouchRecorder.h"
#include "app/native/TouchReplay.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/audio/linux/KANotificationCenter.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/RandomHelper.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtilsLinux.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/HomeFile.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/linux/NativeSurfaceFactory.h"
#include "engine/platform/linux/RunLoop.h"
#include "engine/platform/linux/UrlOpener.h"
#include "engine/scene/Director.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace kovra {
namespace {

void printFrameRate(int frames, std::chrono::steady_clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("frames=%d seconds=%.3f fps=%.1f\n", frames, seconds, seconds > 0 ? frames / seconds : 0.0);
}

// The audio layer hears of the application's life through its notification bus, whose deliveries
// from worker threads run on the main thread through the scheduler. The director is made here, on
// the main thread, before any worker posts.
void installAudioNotifications() {
    Director::getInstance();
    KANotificationCenter::getInstance()->setMainThreadRunner([](std::function<void()> function) {
        Director::getInstance()->getScheduler()->performFunctionInEngineThread(std::move(function));
    });
}

// Background: the audio layer, then the controller. Back again: the audio layer, the controller's
// foreground and then its activation.
void installLifecycle(RunLoop& loop, ApplicationController& controller) {
    loop.setLifecycleObserver([&controller](bool background) {
        KANotificationCenter::getInstance()->post(background ? UIApplicationWillResignActiveNotification
                                                             : UIApplicationDidBecomeActiveNotification);
        if (background) {
            controller.didEnterBackground();
            return;
        }
        controller.willEnterForeground();
        controller.didBecomeActive();
    });
    loop.setIdleHandler(&runWorkWhileStopped);
}

// A clock that moves on by exactly one animation interval before each frame.
class SteppedClock {
public:
    void install() {
        Director::getInstance()->setClock([this] { return _now; });
    }
    void step() {
        const double interval = Director::getInstance()->getAnimationInterval();
        _now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(interval));
    }

private:
    std::chrono::steady_clock::time_point _now{};
};

// The files of the game's own that outputs may not replace: the lock it holds on its home, and its
// assets (a screenshot over one of its pictures would garble the next start).
OwnFiles ownFiles() {
    const FileUtils* files = FileUtils::getInstance();
    const auto* linuxFiles = dynamic_cast<const FileUtilsLinux*>(files);
    return {files->getWritablePath() + kHomeLockFileName,
            linuxFiles != nullptr ? linuxFiles->getAssetRoot() : std::string()};
}

} // namespace

void runWorkWhileStopped() {
    MainThreadQueue::shared().drain();
    Director::getInstance()->getScheduler()->performWaitingFunctions();
}

int NativeAppController::run() {
    std::optional<TouchReplay> replay;
    if (!_options.replayTouches.empty()) {
        std::string error;
        std::optional<std::vector<TouchRecord>> records = readTouchScript(_options.replayTouches, error);
        if (!records) {
            std::fprintf(stderr, "%s\n", oneLine(error).c_str());
            return 2;
        }
        replay.emplace(std::move(*records));
    }
    std::vector<OutputFile> outputs{{"--screenshot", _options.screenshot, &ScreenCapture::refusal},
                                    {"--record-touches", _options.recordTouches, &TouchRecorder::refusal}};
    outputs.insert(outputs.end(), _outputs.begin(), _outputs.end());
    if (!outputsMayBeWritten(outputs, ownFiles())) {
        return 2;
    }
    if (_options.seed) {
        RandomHelper::seedForTesting(*_options.seed);
    }
    Application* application = Application::getInstance();
    if (application == nullptr) {
        log("no application object to run");
        return 1;
    }
    application->initGLContextAttrs();
    installAudioNotifications();
    _controller.willCreateSurface(_options.width, _options.height);

    NativeSurfaceOptions surfaceOptions;
    surfaceOptions.width = _options.width;
    surfaceOptions.height = _options.height;
    surfaceOptions.attributes = GLView::getGLContextAttrs();
    surfaceOptions.headless = _options.headless;
    GLViewImpl::setNativeSurfaceFactory(&createNativeSurface);
    std::unique_ptr<NativeSurface> surface = createNativeSurface(surfaceOptions);
    if (!surface) {
        return 1;
    }
    const bool headless = surface->isHeadless();
    GLViewImpl* view = GLViewImpl::createWithSurface(std::move(surface));
    Director::getInstance()->setOpenGLView(view);
    Application::setUrlOpener(&openUrlWithXdgOpen);
    SteppedClock steppedClock;
    if (_options.fixedStep) {
        steppedClock.install();
    }
    if (!startDeviceServices(_options) || !_controller.didFinishLaunching()) {
        return 1;
    }
    _controller.didBecomeActive();

    // Nothing on screen says how to stop a headless run that has no frame count.
    if (headless && _options.frames == 0) {
        log("Running headless with no frame count: Ctrl-C or SIGTERM ends it");
    }
    RunLoop loop(*view);
    // An end asked for from within (the console's "director end") goes through the quit path too.
    Director::getInstance()->setEndHandler([&loop] { loop.requestQuit(); });
    installLifecycle(loop, _controller);
    loop.setBackToBack(_options.fixedStep);
    std::optional<int> exitCode;
    loop.setFrameStartHandler([&](int) {
        if (_options.fixedStep) {
            steppedClock.step();
        }
        if (replay) {
            replay->deliver(Director::getInstance()->getTotalFrames());
        }
        if (_frameHook && !exitCode && (exitCode = _frameHook())) {
            loop.requestQuit();
        }
    });
    std::unique_ptr<ScreenCapture> capture;
    if (!_options.screenshot.empty()) {
        capture = std::make_unique<ScreenCapture>(_options.screenshot);
    }
    std::unique_ptr<TouchRecorder> recorder;
    if (!_options.recordTouches.empty()) {
        recorder = std::make_unique<TouchRecorder>(_options.recordTouches);
    }
    // The director's teardown ends the view, and with it the surface: the loop's last frame does it.
    bool outputsWritten = true;
    loop.setQuitHandler([&] {
        if (capture) {
            outputsWritten = capture->save();
            capture.reset();
        }
        if (recorder) {
            outputsWritten = recorder->finish() && outputsWritten;
            recorder.reset();
        }
        _controller.willTerminate();
        UserDefault::getInstance()->flush();
        KANotificationCenter::getInstance()->post(UIApplicationWillTerminateNotification);
        Director::getInstance()->setEndHandler(nullptr);
        Director::getInstance()->end();
    });
    const auto start = std::chrono::steady_clock::now();
    const int frames = loop.run(_options.frames);
    // The sound engine outlives the director: its device is closed last.
    KovraAudio::SimpleAudioEngine::end();
    if (_options.frames > 0) {
        printFrameRate(frames, std::chrono::steady_clock::now() - start);
    }
    // An output asked for and not written, or a file of the game's own found broken (named as it was
    // read), fails a run that would otherwise have succeeded.
    const bool failed = !outputsWritten || FileUtils::brokenInstallNamed();
    return failed && exitCode.value_or(0) == 0 ? 1 : exitCode.value_or(0);
}

} // namespace kovra
