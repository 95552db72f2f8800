// Constants that the test files of one program share, named once: pi, and the opaque colours the
// drawing tests paint with and read back. A file names those it uses (`using test::kRed;`).
#pragma once

#include "engine/math/Color.h"

#include <numbers>

namespace kovra::test {

inline constexpr float kPi = std::numbers::pi_v<float>;

inline constexpr Color4B kRed(255, 0, 0, 255);
inline constexpr Color4B kGreen(0, 255, 0, 255);
inline constexpr Color4B kBlue(0, 0, 255, 255);
inline constexpr Color4B kWhite(255, 255, 255, 255);
inline constexpr Color4B kBlack(0, 0, 0, 255);

} // namespace kovra::test
