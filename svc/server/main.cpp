// kovra-svc: reads the command line, builds the service and runs it until SIGTERM or the idle exit.
#include "svc/server/CommandLine.h"
#include "svc/server/Server.h"

#include <signal.h>
#include <sys/signalfd.h>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace kovra::svc;
    const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.help) {
        std::fputs(commandLineHelp(), stdout);
        return kExitStopped;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "kovra-svc: %s (see --help)%s\n", line.error.c_str(), kNotStarted);
        return kExitBadSetup;
    }
    // SIGTERM and SIGINT arrive as a readable descriptor in the loop; SIGPIPE is never wanted.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    Server server(line.config);
    server.watchStopDescriptor(signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC));
    if (const int result = server.open(); result != 0) {
        return result;
    }
    return server.run();
}
