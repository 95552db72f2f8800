// The application object of the host's --demo option: the engine's demo scene.
#pragma once

#include "engine/platform/Application.h"

#include <string>
#include <utility>

namespace kovra {

class DemoApplication : public Application {
public:
    // demo names the demo page to run ("engine" or "widgets").
    explicit DemoApplication(std::string demo) : _demo(std::move(demo)) {}

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

private:
    std::string _demo;
};

} // namespace kovra
