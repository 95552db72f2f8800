// For tests of movies, which the decoder plays in real time beside the scripted clock: frames are
// run in real time until what is awaited shows.
#pragma once

#include "engine/math/Color.h"
#include "tests/support/WaitUntil.h"

namespace kovra::test {

// Calls frame() with a little real time after each until the condition holds; whether it held before
// the patience ran out.
template <class Frame, class Condition> bool runFramesUntil(Frame&& frame, Condition&& condition) {
    return waitUntil(condition, frame);
}

// A pixel of the test source's "blue" pattern.
inline bool isClipBlue(const Color4B& pixel) {
    return pixel.b > 200 && pixel.r < 40 && pixel.g < 40;
}

} // namespace kovra::test
