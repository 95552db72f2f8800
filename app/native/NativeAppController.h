// Starts the engine on Linux and runs it until the window closes.
#pragma once

#include "app/native/HostOptions.h"

namespace kovra {

// Builds the surface and the GL view with the application's context attributes, hands the view to
// the director, runs the application object and then the run loop. Ends with the director purged.
class NativeAppController {
public:
    explicit NativeAppController(HostOptions options) : _options(options) {}

    // The process's exit code.
    int run();

private:
    HostOptions _options;
};

} // namespace kovra
