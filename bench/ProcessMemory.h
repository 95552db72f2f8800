// The process's memory as the kernel counts it, for the timing programs' rss_mb= figures.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace kovra::bench {

// A "/proc/self/status" figure in MB (or another process's status file's): "VmRSS" is what is
// resident now, "VmHWM" the most that has been resident so far. 0 when the line is missing.
inline double processStatusMb(const std::string& field, const std::string& path = "/proc/self/status") {
    std::ifstream status(path);
    const std::string prefix = field + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
        }
    }
    return 0.0;
}

inline double residentMb() {
    return processStatusMb("VmRSS");
}

inline double peakResidentMb() {
    return processStatusMb("VmHWM");
}

} // namespace kovra::bench
