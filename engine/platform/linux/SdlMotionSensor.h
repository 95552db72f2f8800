// The accelerometer through SDL's sensor API, where the machine has one (tablets, convertibles).
#pragma once

#include "engine/platform/MotionSensor.h"

#include <memory>

namespace kovra {

// The first accelerometer SDL finds, or null (logged once) when there is none.
std::unique_ptr<MotionSensor> openSdlMotionSensor();

} // namespace kovra
