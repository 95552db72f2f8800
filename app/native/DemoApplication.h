// The application object of the host until the game's own takes its place: a cleared frame, or the
// engine's demo scene.
#pragma once

#include "engine/platform/Application.h"

namespace kovra {

class BlankApplication : public Application {
public:
    explicit BlankApplication(bool demo) : _demo(demo) {}

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

private:
    bool _demo;
};

} // namespace kovra
