// Starts the engine on Linux and runs it until the window closes.
#pragma once

#include "app/native/HostOptions.h"
#include "app/native/OutputFile.h"

#include <functional>
#include <optional>
#include <vector>

namespace kovra {

class ApplicationController;

// What the main thread runs while the frame loop is stopped (the window is minimised): the work handed
// to it, and the scheduler's waiting functions. Match traffic and reminders go on meanwhile.
void runWorkWhileStopped();

// Builds the surface and the GL view with the application object's context attributes, hands the view
// to the director, launches through the application controller and then runs the loop, telling the
// controller of the application's life. Ends with the director purged. With the options it steps the
// clock by a fixed interval, seeds the random engine, and records or replays touches.
class NativeAppController {
public:
    NativeAppController(HostOptions options, ApplicationController& controller)
        : _options(std::move(options)), _controller(controller) {}

    // Called before each frame, after replayed touches: the exit code to end the run with, or nothing
    // to go on (the test driver's hook).
    using FrameHook = std::function<std::optional<int>()>;
    void setFrameHook(FrameHook hook) { _frameHook = std::move(hook); }
    // A file the run writes besides the command line's (the test driver's result), looked at with them
    // before the run starts.
    void addOutput(OutputFile output) { _outputs.push_back(std::move(output)); }

    // The process's exit code: 2 for a touches file that cannot be replayed, an output file that may
    // not be replaced or two outputs that are one file (refused before any frame), 1 when the program cannot
    // start (the console asked for cannot listen) or an output asked for was not written, else the frame
    // hook's code or 0.
    int run();

private:
    HostOptions _options;
    ApplicationController& _controller;
    FrameHook _frameHook;
    std::vector<OutputFile> _outputs;
};

} // namespace kovra
