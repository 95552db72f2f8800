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
// half the cores. The sends cost about as much as everything else the loop does (on loopback the
// receiver's work is charged to them), so thousands of players need them; a few hundred do not.
int defaultWriteThreads(std::size_t maxSessions, int cores);

} // namespace kovra::svc
