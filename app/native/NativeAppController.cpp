// Start-up and run of the Linux host.
#include "app/native/NativeAppController.h"

#include "app/native/ScreenCapture.h"
#include "engine/audio/linux/KANotificationCenter.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Application.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/linux/NativeSurfaceFactory.h"
#include "engine/platform/linux/RunLoop.h"
#include "engine/platform/linux/UrlOpener.h"
#include "engine/scene/Director.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace kovra {
namespace {

void printFrameRate(int frames, std::chrono::steady_clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("frames=%d seconds=%.3f fps=%.1f\n", frames, seconds, seconds > 0 ? frames / seconds : 0.0);
}

// The audio layer hears of the application's life through its notification bus, whose deliveries
// from worker threads run on the main thread through the scheduler.
void installAudioNotifications(RunLoop& loop) {
    KANotificationCenter* notifications = KANotificationCenter::getInstance();
    notifications->setMainThreadRunner([](std::function<void()> function) {
        Director::getInstance()->getScheduler()->performFunctionInEngineThread(std::move(function));
    });
    loop.setLifecycleObserver([notifications](bool background) {
        notifications->post(background ? UIApplicationWillResignActiveNotification
                                       : UIApplicationDidBecomeActiveNotification);
    });
}

} // namespace

int NativeAppController::run() {
    Application* application = Application::getInstance();
    if (application == nullptr) {
        log("no application object to run");
        return 1;
    }
    application->initGLContextAttrs();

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
    GLViewImpl* view = GLViewImpl::createWithSurface(std::move(surface));
    Director::getInstance()->setOpenGLView(view);
    Application::setUrlOpener(&openUrlWithXdgOpen);
    application->run();

    RunLoop::installSignalHandlers();
    RunLoop loop(*view, *application);
    std::unique_ptr<ScreenCapture> capture;
    if (!_options.screenshot.empty()) {
        capture = std::make_unique<ScreenCapture>(_options.screenshot);
    }
    installAudioNotifications(loop);
    // The director's teardown ends the view, and with it the surface: the loop's last frame does it.
    loop.setQuitHandler([&capture] {
        if (capture) {
            capture->save();
            capture.reset();
        }
        UserDefault::getInstance()->flush();
        KANotificationCenter::getInstance()->post(UIApplicationWillTerminateNotification);
        Director::getInstance()->end();
    });
    const auto start = std::chrono::steady_clock::now();
    const int frames = loop.run(_options.frames);
    if (_options.frames > 0) {
        printFrameRate(frames, std::chrono::steady_clock::now() - start);
    }
    return 0;
}

} // namespace kovra
