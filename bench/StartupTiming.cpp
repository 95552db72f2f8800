// Start-up of the game, headless at 1136×640 with every preload: the time from the process's start
// to its first drawn frame, and the memory held then, next to the engine's demo for comparison (most
// of a process's memory is the software rasteriser's). Each measurement is a process of its own;
// prints one line per program and a summary. --tiny measures each once. The asset tree comes from
// KOVRA_ASSETS.
#include "app/native/AppController.h"
#include "app/native/DemoApplication.h"
#include "app/native/NativeAppController.h"
#include "app/native/PlainAppController.h"
#include "engine/core/EventCustom.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/linux/Allocator.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "game/shell/AppDelegate.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Clock = std::chrono::steady_clock;

struct Measurement {
    double startupMs = 0.0;
    double rssMb = 0.0;
};

double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        }
    }
    return 0.0;
}

// Runs the program the way the host does, with a fixed step so that the first drawn frame comes
// at once, and notes the time and memory when that frame is finished.
Measurement measureOnce(bool game, Clock::time_point processStart) {
    Measurement measurement;
    HostOptions options;
    options.headless = true;
    options.fixedStep = true;
    options.frames = 2; // the first frame after the scene starts is skipped by design
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [&measurement, processStart](EventCustom*) {
            if (measurement.startupMs > 0.0) {
                return;
            }
            KV_GL(Finish());
            measurement.startupMs =
                std::chrono::duration<double, std::milli>(Clock::now() - processStart).count();
            measurement.rssMb = residentMb();
        });
    if (game) {
        AppDelegate application;
        AppController controller(application);
        NativeAppController(options, controller).run();
    } else {
        DemoApplication application("engine");
        PlainAppController controller(application);
        NativeAppController(options, controller).run();
    }
    return measurement;
}

// One measurement in this process: prints "startup_ms=… rss_mb=…".
int runChild(bool game, Clock::time_point processStart) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("kovra-startup-" + std::to_string(::getpid()));
    ::setenv("KOVRA_HOME", home.c_str(), 1);
    // The game service's client works on its own thread; it is left out so that no run signs in to
    // a service that happens to answer on this machine.
    ::setenv("KOVRA_SERVICE", "off", 1);
    const Measurement measurement = measureOnce(game, processStart);
    std::filesystem::remove_all(home);
    std::printf("startup_ms=%.1f rss_mb=%.1f\n", measurement.startupMs, measurement.rssMb);
    return measurement.startupMs > 0.0 ? 0 : 1;
}

// Runs this program again to measure one program in a fresh process.
bool measureInChild(const char* self, const char* program, Measurement& measurement) {
    const std::string command = std::string(self) + " --child " + program + " 2>/dev/null | grep startup_ms=";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    std::array<char, 256> line{};
    const bool read = std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr &&
                      std::sscanf(line.data(), "startup_ms=%lf rss_mb=%lf", &measurement.startupMs,
                                  &measurement.rssMb) == 2;
    return ::pclose(pipe) == 0 && read;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace
} // namespace kovra

int main(int argc, char** argv) {
    const auto processStart = kovra::Clock::now();
    kovra::tuneAllocatorForFrames();
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0) {
        return kovra::runChild(std::strcmp(argv[2], "game") == 0, processStart);
    }
    const bool tiny = argc > 1 && std::strcmp(argv[1], "--tiny") == 0;
    const int runs = tiny ? 1 : 5;
    std::vector<double> gameMs;
    std::vector<double> gameMb;
    std::vector<double> demoMb;
    for (int run = 0; run < runs; ++run) {
        kovra::Measurement game;
        kovra::Measurement demo;
        if (!kovra::measureInChild(argv[0], "game", game) || !kovra::measureInChild(argv[0], "demo", demo)) {
            std::fprintf(stderr, "StartupTiming: a measurement failed (is KOVRA_ASSETS the asset tree?)\n");
            return 1;
        }
        std::printf("run=%d game_startup_ms=%.1f game_rss_mb=%.1f demo_startup_ms=%.1f demo_rss_mb=%.1f\n",
                    run, game.startupMs, game.rssMb, demo.startupMs, demo.rssMb);
        gameMs.push_back(game.startupMs);
        gameMb.push_back(game.rssMb);
        demoMb.push_back(demo.rssMb);
    }
    std::printf("startup_ms=%.1f rss_mb=%.1f game_adds_mb=%.1f\n", kovra::median(gameMs),
                kovra::median(gameMb), kovra::median(gameMb) - kovra::median(demoMb));
    return 0;
}
