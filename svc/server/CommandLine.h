// The service's command line.
#pragma once

#include "svc/server/ServerConfig.h"

#include <string>
#include <vector>

namespace kovra::svc {

struct CommandLine {
    ServerConfig config;
    bool help = false;
    std::string error; // non-empty: the line was refused, and why
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);
const char* commandLineHelp();
// Writer threads when --write-threads is not given: one per 2,500 seats, at most four and at most
// half the cores. A busy relay spends about three quarters of its time in sends, one per relayed
// frame (on loopback the receiver's work is charged to them): thousands of players need the writers,
// a few hundred do not.
int defaultWriteThreads(std::size_t maxSessions, int cores);

} // namespace kovra::svc
