// The application object of the host's --demo option: the engine's demo scene.
#pragma once

#include "engine/platform/Application.h"

namespace kovra {

class DemoApplication : public Application {
public:
    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

} // namespace kovra
