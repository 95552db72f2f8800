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

} // namespace kovra::svc
