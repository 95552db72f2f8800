// The device clock since boot, which the bonus-round timer measures with; tests replace it.
#pragma once

#include <ctime>
#include <functional>

using BootClockSource = std::function<timespec()>;

// Reads the clock since boot (CLOCK_BOOTTIME, which keeps counting through suspend) into the timespec.
void current_utc_time(timespec* time);

// Replaces the clock; an empty source restores the kernel's. Returns the previous source.
BootClockSource setBootClockSource(BootClockSource source);
