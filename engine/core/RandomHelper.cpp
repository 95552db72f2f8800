// Seeding of the process-wide random engine.
#include "engine/core/RandomHelper.h"

#include <chrono>
#include <exception>

namespace kovra {
namespace {

// The device is opened once and kept until exit. Should it be missing, the clock still gives each run its
// own sequence rather than letting an exception escape the engine.
std::uint32_t drawSeed() {
    try {
        static std::random_device device("/dev/urandom");
        return device();
    } catch (const std::exception&) {
        return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

} // namespace

std::mt19937& RandomHelper::getEngine() {
    static std::mt19937 engine(drawSeed());
    return engine;
}

void RandomHelper::seedForTesting(std::uint32_t seed) {
    getEngine().seed(seed);
}

} // namespace kovra
