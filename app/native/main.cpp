// Process entry of the Linux host.
#include "app/native/BlankApplication.h"
#include "app/native/NativeAppController.h"
#include "engine/platform/linux/Allocator.h"

#include <string>
#include <vector>

#include <cstdio>

int main(int argc, char** argv) {
    // Before any GL call: large per-frame buffers must not go back to the kernel every frame.
    kovra::tuneAllocatorForFrames();

    std::string error;
    const auto options = kovra::parseHostOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr,
                     "%s\nusage: kovra [--headless] [--frames N] [--size WIDTHxHEIGHT] [--screenshot "
                     "FILE.png] [--demo [engine|widgets]] [--console PORT [--console-address ADDRESS]]\n",
                     error.c_str());
        return 2;
    }
    kovra::BlankApplication application(options->demo);
    return kovra::NativeAppController(*options).run();
}
