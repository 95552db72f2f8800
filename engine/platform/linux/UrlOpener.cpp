// xdg-open through posix_spawnp, reaped off the main thread.
#include "engine/platform/linux/UrlOpener.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kovra {

bool openUrlWithXdgOpen(const std::string& url) {
    if (url.empty() || url.front() == '-') {
        log("openURL: refused to open \"%s\"", url.c_str());
        return false;
    }
    return spawnDetached("xdg-open", url);
}

bool spawnDetached(const char* program, const std::string& argument) {
    std::string programName = program;
    std::string argumentCopy = argument;
    char* const argv[] = {programName.data(), argumentCopy.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
    if (error != 0) {
        log("Cannot start %s: %s", program, std::strerror(error));
        return false;
    }
    // The child may run for as long as it likes; a waiting thread keeps it from lingering as a zombie.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace kovra
