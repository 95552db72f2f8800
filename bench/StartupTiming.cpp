// Start-up of the game against its floor, headless at 1136×640, each a whole process timed from
// outside: from just before the process is spawned to its first drawn frame, and the CPU time of all
// its threads to that frame. The game runs with every preload, a fresh home, no service and null
// audio, after the program's check of its assets against the install's list; the floor (StartupFloor beside
// this program) makes the same EGL context, compiles one program, decodes and uploads the images of the
// game's first screen and draws one quad, in series, with the allocator as it comes; the tuned floor is the
// same with the allocator tuned as the game tunes it; the bare context is the floor without images. The four
// take turns after a warm-up, so that all see the same load; prints one line per run, then the medians and
// the game's ratios to the floor and to the tuned floor.
// --tiny measures each once without a warm-up. The asset tree comes from KOVRA_ASSETS.
#include "app/native/AppController.h"
#include "app/native/AssetFilesCheck.h"
#include "app/native/NativeAppController.h"
#include "bench/FirstFrameReport.h"
#include "engine/core/EventCustom.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/platform/FileUtilsLinux.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/linux/Allocator.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "game/shell/AppDelegate.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace kovra {
namespace {

using Clock = std::chrono::steady_clock;

// What a measured process reports at its first frame.
struct Report {
    double frameMs = 0.0;   // from the spawn to the frame
    double cpuMs = 0.0;     // all its threads, to the frame
    double mainCpuMs = 0.0; // its main thread, to the frame
    double peakMb = 0.0;    // the most it held resident so far
};

// ---- The game, in a process of its own ----

// Runs the game the way the host does, with a fixed step so that the first drawn frame comes at once,
// and reports when that frame is finished.
int runGame() {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("kovra-startup-" + std::to_string(::getpid()));
    ::setenv("KOVRA_HOME", home.c_str(), 1);
    // The game service's client works on its own thread; it is left out so that no run signs in to
    // a service that happens to answer on this machine.
    ::setenv("KOVRA_SERVICE", "off", 1);
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    HostOptions options;
    const auto& files = dynamic_cast<const FileUtilsLinux&>(*FileUtils::getInstance());
    if (!gameAssetsProblem(files, options.width, options.height).empty()) {
        return 1;
    }
    options.headless = true;
    options.fixedStep = true;
    options.frames = 2; // the first frame after the scene starts is skipped by design
    bool reported = false;
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW,
                                                                          [&reported](EventCustom*) {
                                                                              if (reported) {
                                                                                  return;
                                                                              }
                                                                              KV_GL(Finish());
                                                                              bench::printFirstFrameReport();
                                                                              reported = true;
                                                                          });
    {
        AppDelegate application;
        AppController controller(application);
        NativeAppController(options, controller).run();
    }
    std::filesystem::remove_all(home);
    return reported ? 0 : 1;
}

// ---- Measuring from outside ----

// Spawns the program and reads its report; nothing when it cannot start, prints no report or fails.
std::optional<Report> measure(const std::vector<std::string>& command) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t child = 0;
    const Clock::time_point spawned = Clock::now();
    const int failed = ::posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    if (failed != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    const std::size_t line = output.find("first_frame_ns=");
    long long frameNs = 0;
    Report report;
    if (line == std::string::npos ||
        std::sscanf(output.c_str() + line, "first_frame_ns=%lld cpu_ms=%lf main_cpu_ms=%lf peak_mb=%lf",
                    &frameNs, &report.cpuMs, &report.mainCpuMs, &report.peakMb) != 4) {
        return std::nullopt;
    }
    const auto spawnNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(spawned.time_since_epoch()).count();
    report.frameMs = static_cast<double>(frameNs - spawnNs) / 1e6;
    return report;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The figures of one program over the runs.
struct Series {
    std::vector<double> frameMs;
    std::vector<double> cpuMs;
    std::vector<double> mainCpuMs;
    std::vector<double> peakMb;

    void add(const Report& report) {
        frameMs.push_back(report.frameMs);
        cpuMs.push_back(report.cpuMs);
        mainCpuMs.push_back(report.mainCpuMs);
        peakMb.push_back(report.peakMb);
    }
};

// The game's figure over the floor's, run by run, and their median.
double medianRatio(const std::vector<double>& game, const std::vector<double>& floor) {
    std::vector<double> ratios;
    for (std::size_t run = 0; run < game.size(); ++run) {
        ratios.push_back(game[run] / floor[run]);
    }
    return median(ratios);
}

int measureAll(const std::string& self, bool tiny) {
    const std::string floor = (std::filesystem::path(self).parent_path() / "StartupFloor").string();
    const std::vector<std::vector<std::string>> commands{
        {self, "--child"}, {floor}, {floor, "--tuned"}, {floor, "--bare"}};
    const int warmUps = tiny ? 0 : 1;
    const int runs = tiny ? 1 : 9;
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("lp_num_threads=%s runs=%d\n", threads != nullptr ? threads : "default", runs);
    std::vector<Series> series(commands.size());
    for (int run = -warmUps; run < runs; ++run) {
        std::vector<Report> reports;
        for (const std::vector<std::string>& command : commands) {
            const std::optional<Report> report = measure(command);
            if (!report) {
                std::fprintf(stderr, "StartupTiming: %s failed (is KOVRA_ASSETS the asset tree?)\n",
                             command[0].c_str());
                return 1;
            }
            reports.push_back(*report);
        }
        if (run < 0) {
            continue;
        }
        for (std::size_t program = 0; program < reports.size(); ++program) {
            series[program].add(reports[program]);
        }
        std::printf(
            "run=%d game_ms=%.1f game_cpu_ms=%.1f game_main_cpu_ms=%.1f floor_ms=%.1f floor_cpu_ms=%.1f "
            "floor_main_cpu_ms=%.1f tuned_floor_ms=%.1f tuned_floor_cpu_ms=%.1f bare_ms=%.1f "
            "bare_cpu_ms=%.1f\n",
            run, reports[0].frameMs, reports[0].cpuMs, reports[0].mainCpuMs, reports[1].frameMs,
            reports[1].cpuMs, reports[1].mainCpuMs, reports[2].frameMs, reports[2].cpuMs, reports[3].frameMs,
            reports[3].cpuMs);
    }
    const Series& game = series[0];
    const Series& floorSeries = series[1];
    const Series& tuned = series[2];
    const Series& bare = series[3];
    std::printf("startup_ms=%.1f floor_ms=%.1f bare_ms=%.1f ratio=%.2f startup_cpu_ms=%.1f floor_cpu_ms=%.1f "
                "bare_cpu_ms=%.1f cpu_ratio=%.2f main_cpu_ms=%.1f floor_main_cpu_ms=%.1f main_cpu_ratio=%.2f "
                "peak_mb=%.1f floor_peak_mb=%.1f\n",
                median(game.frameMs), median(floorSeries.frameMs), median(bare.frameMs),
                medianRatio(game.frameMs, floorSeries.frameMs), median(game.cpuMs), median(floorSeries.cpuMs),
                median(bare.cpuMs), medianRatio(game.cpuMs, floorSeries.cpuMs), median(game.mainCpuMs),
                median(floorSeries.mainCpuMs), medianRatio(game.mainCpuMs, floorSeries.mainCpuMs),
                median(game.peakMb), median(floorSeries.peakMb));
    std::printf("tuned_floor_ms=%.1f tuned_ratio=%.2f tuned_floor_cpu_ms=%.1f tuned_cpu_ratio=%.2f "
                "tuned_floor_main_cpu_ms=%.1f tuned_main_cpu_ratio=%.2f tuned_floor_peak_mb=%.1f\n",
                median(tuned.frameMs), medianRatio(game.frameMs, tuned.frameMs), median(tuned.cpuMs),
                medianRatio(game.cpuMs, tuned.cpuMs), median(tuned.mainCpuMs),
                medianRatio(game.mainCpuMs, tuned.mainCpuMs), median(tuned.peakMb));
    return 0;
}

} // namespace
} // namespace kovra

int main(int argc, char** argv) {
    kovra::tuneAllocatorForFrames();
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        return kovra::runGame();
    }
    const bool tiny = argc > 1 && std::strcmp(argv[1], "--tiny") == 0;
    return kovra::measureAll(std::filesystem::canonical("/proc/self/exe").string(), tiny);
}
