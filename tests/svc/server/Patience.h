// How long the service's tests wait for what must come: long enough that a machine-wide stall only
// slows a test, as a test that would hang on a fault must fail instead. What must not come is waited
// for a given time, or the service's clock stands still.
#pragma once

#include "tests/support/WaitUntil.h"

#include <chrono>

namespace kovra::svc::test {

inline constexpr int kPatienceMs =
    static_cast<int>(std::chrono::milliseconds(kovra::test::kPatience).count());

} // namespace kovra::svc::test
