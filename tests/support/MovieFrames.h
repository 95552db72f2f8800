// For tests of movies, which the decoder plays in real time beside the scripted clock: frames are
// run in real time until what is awaited shows.
#pragma once

#include "engine/math/Color.h"

#include <chrono>
#include <thread>

namespace kovra::test {

// Calls frame() every 10 ms of real time until the condition holds or five seconds pass; returns
// the condition's last answer.
template <class Frame, class Condition> bool runFramesUntil(Frame&& frame, Condition&& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// A pixel of the test source's "blue" pattern.
inline bool isClipBlue(const Color4B& pixel) {
    return pixel.b > 200 && pixel.r < 40 && pixel.g < 40;
}

} // namespace kovra::test
