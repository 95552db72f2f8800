// The application object of the host's --demo option: the engine's demo scene.
#pragma once

#include "engine/platform/Application.h"

#include <string>
#include <utility>

namespace kovra {

class GLView;

// The demo pages are laid out for a frame of 1136×640 points: the view shows them whole at one
// scale, and a frame of another shape gives its longer side more points.
void fitDemoPageToView(GLView& view);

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
