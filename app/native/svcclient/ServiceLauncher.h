// Starts kovra-svc when the game finds none: by absolute path, with a fixed argument vector, in a
// session of its own, with standard streams on /dev/null and an environment cut down to HOME,
// XDG_* and LANG. The service exits by itself once idle; this only reaps it if it ends first.
#pragma once

#include "app/native/svcclient/ServiceClientConfig.h"

#include <sys/types.h>

#include <vector>

namespace kovra::svc {

class ServiceLauncher {
public:
    // Starts the program; false (and one log line) when it is missing or cannot be started.
    bool launch(const ServiceClientConfig& config);
    // Collects services that have ended, so none is left a zombie.
    void reap();
    // What launch() started and has not been reaped.
    const std::vector<pid_t>& started() const { return _started; }

private:
    std::vector<pid_t> _started;
};

} // namespace kovra::svc
