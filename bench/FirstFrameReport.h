// The line a program that StartupTiming times prints at its first drawn frame, so that the timing
// can read the game and its floor alike.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

namespace kovra::bench {

// "first_frame_ns=… cpu_ms=… main_cpu_ms=… peak_mb=…": now on the monotonic clock (the one the timing
// reads before it spawns the program), the CPU time of all the process's threads, that of the calling
// (main) thread, which a busy machine stretches far less than the wall clock, and the peak resident
// memory so far.
inline void printFirstFrameReport() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    rusage process{};
    ::getrusage(RUSAGE_SELF, &process);
    rusage thread{};
    ::getrusage(RUSAGE_THREAD, &thread);
    const auto ms = [](const rusage& usage) {
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    std::printf("first_frame_ns=%lld cpu_ms=%.1f main_cpu_ms=%.1f peak_mb=%.1f\n",
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, ms(process), ms(thread),
                static_cast<double>(process.ru_maxrss) / 1024.0);
    std::fflush(stdout);
}

} // namespace kovra::bench
