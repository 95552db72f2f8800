// The application object of the host until the game's own takes its place: a cleared frame, or the
// engine's demo scene.
#pragma once

#include "engine/platform/Application.h"

#include <string>
#include <utility>

namespace kovra {

class BlankApplication : public Application {
public:
    // demo names the demo page to run ("engine" or "widgets"); empty runs none.
    explicit BlankApplication(std::string demo) : _demo(std::move(demo)) {}

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

private:
    std::string _demo;
};

} // namespace kovra
