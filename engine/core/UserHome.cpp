// The user's home folder: the environment first, then the password file.
#include "engine/core/UserHome.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kovra {

std::string userHome() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return home;
    }
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string noUserHomeReason() {
    return std::string(std::getenv("HOME") != nullptr ? "HOME is empty" : "HOME is not set") + " and user " +
           std::to_string(::getuid()) + " has no entry in the password file";
}

} // namespace kovra
