// Process entry of the Linux host: the game (on a developer page with --demo-game), or the engine's
// demo with --demo.
#include "app/native/AppController.h"
#include "app/native/AssetFilesCheck.h"
#include "app/native/DemoApplication.h"
#include "app/native/DressingDemoScene.h"
#include "app/native/HomeLock.h"
#include "app/native/NativeAppController.h"
#include "app/native/PlainAppController.h"
#include "app/native/RoundDemo.h"
#include "app/native/ServiceDemoScene.h"
#include "app/native/TestDriver.h"
#include "engine/audio/linux/OpenALDevice.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/FileUtilsLinux.h"
#include "engine/platform/linux/Allocator.h"
#include "engine/platform/linux/RunLoop.h"
#include "game/shell/AppDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cstdio>

namespace {

int runDemo(const kovra::HostOptions& options) {
    kovra::DemoApplication application(options.demo);
    kovra::PlainAppController controller(application);
    return kovra::NativeAppController(options, controller).run();
}

// A test driver's script is read before anything starts, so that a bad one is refused at once; its
// result is one of the run's outputs, and one that was not written fails a run that succeeded.
int runGame(const kovra::HostOptions& options) {
    std::unique_ptr<kovra::TestDriver> driver;
    std::string error;
    if (!kovra::TestDriver::fromEnvironment(driver, error)) {
        std::fprintf(stderr, "%s\n", kovra::oneLine(error).c_str());
        return 2;
    }
    AppDelegate application;
    if (options.gameDemo == "dressing") {
        application.setFirstScene(&DressingDemoScene::createScene);
    } else if (options.gameDemo == "service") {
        application.setFirstScene(&ServiceDemoScene::createScene);
    } else if (const std::optional<RoundDemoChoice> round = parseRoundDemo(options.gameDemo)) {
        application.setFirstScene(
            [&application, choice = *round] { return createRoundDemoScene(application, choice); });
    }
    AppController controller(application);
    kovra::NativeAppController host(options, controller);
    if (driver) {
        host.setFrameHook([&driver] { return driver->frameStarting(); });
        host.addOutput({"the test driver's result", driver->resultPath(), &kovra::TestDriver::resultRefusal});
    }
    const int exitCode = host.run();
    return exitCode == 0 && driver && driver->resultFailed() ? 1 : exitCode;
}

// Where the program finds no assets, not the files the game's first screen reads, or files that are not
// the ones the install wrote, it would run to a black window or a title without buttons; said before
// anything starts. The demo pages read the same install, and it is checked the same way.
bool assetsFound(const kovra::FileUtilsLinux& files, const kovra::HostOptions& options) {
    const std::string problem = options.demo.empty()
                                    ? kovra::gameAssetsProblem(files, options.width, options.height)
                                    : kovra::demoAssetsProblem(files);
    if (!problem.empty()) {
        std::fprintf(stderr, "kovra: %s\n", kovra::oneLine(problem).c_str());
    }
    return problem.empty();
}

} // namespace

int main(int argc, char** argv) {
    // First: an end asked for while the program starts (its checks, its home, the slow start-up) ends it
    // through its quit path once started, rather than killing it.
    kovra::RunLoop::installSignalHandlers();
    // Before any GL call: large per-frame buffers must not go back to the kernel every frame.
    kovra::tuneAllocatorForFrames();
    // Before any thread: it sets the environment.
    kovra::OpenALDevice::quietOutputSearch();

    std::string error;
    const auto options = kovra::parseHostOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(kovra::hostHelp(), stdout);
        return 0;
    }
    // A frame the game is not laid out for is no mistyped option: the usage would not help, the nearest
    // frame does.
    if (const std::string refusal = kovra::frameRefusal(*options); !refusal.empty()) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return 2;
    }
    // The host's own file layer: it knows where the assets and the home are.
    const auto& files = dynamic_cast<const kovra::FileUtilsLinux&>(*kovra::FileUtils::getInstance());
    if (!assetsFound(files, *options)) {
        return 1;
    }
    // Looked at before the home is locked, as a bad option is.
    if (const std::string problem = files.homeProblem(); !problem.empty()) {
        std::fprintf(stderr, "kovra: %s\n", kovra::oneLine(problem).c_str());
        return 2;
    }
    // Before anything reads or writes the home, or signs in as its player.
    const std::string home = files.getWritablePath();
    const kovra::HomeLock lock(home);
    if (lock.outcome() == kovra::HomeLock::Outcome::HeldElsewhere) {
        std::fprintf(stderr,
                     "kovra: another game is running from %s; leaving it to that one (KOVRA_HOME=DIR gives a "
                     "game a home of its own)\n",
                     kovra::oneLine(home).c_str());
        return kovra::kExitHomeInUse;
    }
    return options->demo.empty() ? runGame(*options) : runDemo(*options);
}
