// What the game's timing programs share: a temporary home, the director headless on a stepped clock
// with the moments after the update and after the draw noted, the game started on it, and the
// median.
#pragma once

#include "bench/HeadlessSurface.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventCustom.h"
#include "engine/core/RandomHelper.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "game/frontend/GameScenes.h"
#include "game/shell/AppDelegate.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kovra::bench {

using Clock = std::chrono::steady_clock;

// The director's stepped clock and the moments of the frame being timed.
struct FrameClock {
    Clock::time_point now = Clock::now();
    Clock::time_point afterUpdate;
    Clock::time_point afterDraw;

    // The director's clock one step later.
    void advance(float seconds) {
        now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
    }
};

// A home of its own under the temporary folder (KOVRA_HOME), removed at the end.
class TemporaryHome {
public:
    explicit TemporaryHome(const char* program)
        : _path(std::filesystem::temp_directory_path() /
                (std::string(program) + "-" + std::to_string(::getpid()))) {
        ::setenv("KOVRA_HOME", _path.c_str(), 1);
    }
    ~TemporaryHome() { std::filesystem::remove_all(_path); }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

private:
    std::filesystem::path _path;
};

// Gives the director a headless view of the size and the clock, noting the frame's moments; false
// (said on stderr) without a surface.
inline bool setUpHeadlessDirector(int width, int height, const char* program, FrameClock& clock) {
    std::unique_ptr<EglHeadlessSurface> surface = createHeadlessSurface(width, height, program);
    if (!surface) {
        return false;
    }
    Director* director = Director::getInstance();
    director->setClock([&clock] { return clock.now; });
    director->setOpenGLView(GLViewImpl::createWithSurface(std::move(surface)));
    EventDispatcher* events = director->getEventDispatcher();
    events->addCustomEventListener(Director::EVENT_AFTER_UPDATE,
                                   [&clock](EventCustom*) { clock.afterUpdate = Clock::now(); });
    events->addCustomEventListener(Director::EVENT_AFTER_DRAW,
                                   [&clock](EventCustom*) { clock.afterDraw = Clock::now(); });
    return true;
}

// The game started headless at the size on a temporary home, the random engine seeded with 1; the
// body runs with the application object and the clock, then the director ends. The body's status,
// or 1 without a surface.
template <class Body> int runGame(int width, int height, const char* program, Body body) {
    const TemporaryHome home(program);
    FrameClock clock;
    if (!setUpHeadlessDirector(width, height, program, clock)) {
        return 1;
    }
    Director* director = Director::getInstance();
    int status = 0;
    {
        AppDelegate app;
        installGameScenes(app);
        app.applicationDidFinishLaunching();
        RandomHelper::seedForTesting(1);
        status = body(app, clock);
        director->end();
        director->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    return status;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

inline double microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

} // namespace kovra::bench
