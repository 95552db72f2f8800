// Start-up of the game, headless at 1136×640 with every preload: the time from the process's start
// to its first drawn frame (and the main thread's own CPU time to it, which a busy machine does not
// stretch), and the memory held then, next to the engine's demo for comparison (most
// of a process's memory is the software rasteriser's). Each measurement is a process of its own;
// prints one line per program and a summary. --tiny measures each once. The asset tree comes from
// KOVRA_ASSETS.
#include "app/native/AppController.h"
#include "app/native/DemoApplication.h"
#include "app/native/NativeAppController.h"
#include "app/native/PlainAppController.h"
#include "bench/ProcessMemory.h"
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
#include <string>
#include <sys/resource.h>
#include <vector>

namespace kovra {
namespace {

using Clock = std::chrono::steady_clock;

struct Measurement {
    double startupMs = 0.0;
    double cpuMs = 0.0; // the main thread's own CPU time to the first frame: start-up with no one else's load
    double rssMb = 0.0;
};

double mainThreadCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    const auto ms = [](const timeval& time) {
        return time.tv_sec * 1000.0 + time.tv_usec / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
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
            measurement.cpuMs = mainThreadCpuMs();
            measurement.rssMb = bench::residentMb();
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
    std::printf("startup_ms=%.1f startup_cpu_ms=%.1f rss_mb=%.1f\n", measurement.startupMs, measurement.cpuMs,
                measurement.rssMb);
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
                      std::sscanf(line.data(), "startup_ms=%lf startup_cpu_ms=%lf rss_mb=%lf",
                                  &measurement.startupMs, &measurement.cpuMs, &measurement.rssMb) == 3;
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
    std::vector<double> gameCpuMs;
    std::vector<double> gameMb;
    std::vector<double> demoMb;
    for (int run = 0; run < runs; ++run) {
        kovra::Measurement game;
        kovra::Measurement demo;
        if (!kovra::measureInChild(argv[0], "game", game) || !kovra::measureInChild(argv[0], "demo", demo)) {
            std::fprintf(stderr, "StartupTiming: a measurement failed (is KOVRA_ASSETS the asset tree?)\n");
            return 1;
        }
        std::printf("run=%d game_startup_ms=%.1f game_cpu_ms=%.1f game_rss_mb=%.1f demo_startup_ms=%.1f "
                    "demo_rss_mb=%.1f\n",
                    run, game.startupMs, game.cpuMs, game.rssMb, demo.startupMs, demo.rssMb);
        gameMs.push_back(game.startupMs);
        gameCpuMs.push_back(game.cpuMs);
        gameMb.push_back(game.rssMb);
        demoMb.push_back(demo.rssMb);
    }
    std::printf("startup_ms=%.1f startup_cpu_ms=%.1f rss_mb=%.1f game_adds_mb=%.1f\n", kovra::median(gameMs),
                kovra::median(gameCpuMs), kovra::median(gameMb),
                kovra::median(gameMb) - kovra::median(demoMb));
    return 0;
}
