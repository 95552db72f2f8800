// The line a program that StartupTiming times prints at its first drawn frame, so that the timing
// can read the game and its floor alike.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

namespace kovra::bench {

// "first_frame_ns=… cpu_ms=… peak_mb=…": now on the monotonic clock (the one the timing reads
// before it spawns the program), the CPU time of all the process's threads and its peak resident
// memory so far.
inline void printFirstFrameReport() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& time) {
        return time.tv_sec * 1000.0 + time.tv_usec / 1000.0;
    };
    std::printf("first_frame_ns=%lld cpu_ms=%.1f peak_mb=%.1f\n",
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                ms(usage.ru_utime) + ms(usage.ru_stime), static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
}

} // namespace kovra::bench
