// The application object of the host until the game's own takes its place: a cleared frame.
#pragma once

#include "engine/platform/Application.h"

namespace kovra {

class BlankApplication : public Application {
public:
    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

} // namespace kovra
