// The clock since boot, or the source a test put in its place.
#include "game/shell/BootClock.h"

#include <utility>

namespace {

BootClockSource& currentSource() {
    static BootClockSource source;
    return source;
}

} // namespace

void current_utc_time(timespec* time) {
    if (time == nullptr) {
        return;
    }
    if (const BootClockSource& source = currentSource()) {
        *time = source();
        return;
    }
    if (clock_gettime(CLOCK_BOOTTIME, time) != 0) {
        *time = timespec{};
    }
}

BootClockSource setBootClockSource(BootClockSource source) {
    return std::exchange(currentSource(), std::move(source));
}
