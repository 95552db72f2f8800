// posix_spawn of the service.
#include "app/native/svcclient/ServiceLauncher.h"

#include "engine/core/Log.h"
#include "engine/core/UserHome.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

// The process environment, walked by reducedEnvironment.
extern char** environ;

namespace kovra::svc {
namespace {

// The prefix tests run on whole entries. "HOME=" and "LANG=" include the '=', so HOMEDIR or
// LANGUAGE are not kept, while any XDG_ variable is.
std::vector<std::string> reducedEnvironment() {
    std::vector<std::string> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("HOME=", 0) == 0 || variable.rfind("XDG_", 0) == 0 ||
            variable.rfind("LANG=", 0) == 0) {
            kept.push_back(variable);
        }
    }
    return kept;
}

// The pointers point into the strings, which must outlive the result and must not be resized. The
// trailing null ends the list as posix_spawn requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

} // namespace

bool ServiceLauncher::launch(const ServiceClientConfig& config) {
    const std::string& program = config.serverProgram;
    // Only an absolute path that access reports as executable is started.
    if (program.empty() || program.front() != '/' || ::access(program.c_str(), X_OK) != 0) {
        kovra::log("game service: no service program at \"%s\" to start", program.c_str());
        return false;
    }
    if (config.serverDataDir.empty()) {
        kovra::log(
            "game service: no home to keep the service's data in (%s); start kovra-svc with --data FOLDER",
            kovra::noUserHomeReason().c_str());
        return false;
    }
    // argv[0] is the program's full path, and the service listens on the same endpoint this client
    // connects to.
    std::vector<std::string> arguments = {program,
                                          "--listen",
                                          config.endpoint(),
                                          "--data",
                                          config.serverDataDir,
                                          "--idle-exit",
                                          std::to_string(config.serverIdleExitSeconds),
                                          "--quiet"};
    std::vector<std::string> environment = reducedEnvironment();
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    // The child's stdin reads from /dev/null, and its stdout and stderr write to it.
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawnattr_init(&attributes);
    // POSIX_SPAWN_SETSID puts the service in a new session, away from the game's terminal and its
    // signals.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    // Both are destroyed whether or not the spawn worked.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number rather than setting errno, hence strerror(result).
    if (result != 0) {
        kovra::log("game service: cannot start %s: %s", program.c_str(), std::strerror(result));
        return false;
    }
    kovra::log("game service: started %s on %s", program.c_str(), config.endpoint().c_str());
    _started.push_back(pid);
    return true;
}

void ServiceLauncher::reap() {
    // With WNOHANG, waitpid does not block. It returns the pid of an ended child, which is then
    // erased from _started, and 0 for one still running, which stays.
    std::erase_if(_started, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == pid; });
}

} // namespace kovra::svc
