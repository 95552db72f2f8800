// The user's home folder: the environment first, then the password file, only ever from the root.
#include "engine/core/UserHome.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kovra {
namespace {

// Rejects null (variable unset), the empty string and relative paths alike: "/home/u" passes,
// while "home/u" and "~" do not.
bool isFromRoot(const char* path) {
    return path != nullptr && path[0] == '/';
}

} // namespace

std::string userHome() {
    const char* home = std::getenv("HOME");
    if (isFromRoot(home)) {
        return home;
    }
    const passwd* user = ::getpwuid(::getuid());
    // A password entry with an empty or relative folder is refused the same way, giving the empty
    // string.
    return user != nullptr && isFromRoot(user->pw_dir) ? user->pw_dir : "";
}

std::string homeVariableRefusal() {
    const char* home = std::getenv("HOME");
    // An unset HOME gets no refusal here, so noUserHomeReason falls back to "HOME is not set".
    if (home == nullptr || isFromRoot(home)) {
        return {};
    }
    return home[0] == '\0' ? "HOME is empty"
                           : "HOME=\"" + std::string(home) + "\" is not a folder from the root";
}

std::string noUserHomeReason() {
    const std::string refused = homeVariableRefusal();
    return (refused.empty() ? "HOME is not set" : refused) + " and user " + std::to_string(::getuid()) +
           " has no entry in the password file";
}

} // namespace kovra
