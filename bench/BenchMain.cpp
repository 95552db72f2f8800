// Entry point of every benchmark: the allocator is tuned before anything runs, as the engine's host does.
#include "engine/platform/linux/Allocator.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    kovra::tuneAllocatorForFrames();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
