// The controller of an application object with nothing around it: the engine's demo.
#pragma once

#include "app/native/ApplicationController.h"

namespace kovra {

class Application;

// Runs the application object and hands it the background and foreground notices.
class PlainAppController : public ApplicationController {
public:
    explicit PlainAppController(Application& application) : _application(application) {}

    bool didFinishLaunching() override;
    void didBecomeActive() override {}
    void didEnterBackground() override;
    void willEnterForeground() override;
    void willTerminate() override {}

private:
    Application& _application;
};

} // namespace kovra
