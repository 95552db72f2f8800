// The host's device services: the motion sensor where the machine has one, and the debug console
// when asked for.
#pragma once

#include "app/native/HostOptions.h"

namespace kovra {

// After the director has its view: a windowed host looks for an accelerometer; "--console" starts
// the debug console on its address (127.0.0.1 unless "--console-address" says otherwise). False when
// that console cannot listen (logged): the run it was asked for cannot go on.
bool startDeviceServices(const HostOptions& options);

} // namespace kovra
