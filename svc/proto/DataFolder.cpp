// The service's default data folder, under the user's own home.
#include "svc/proto/DataFolder.h"

#include "engine/core/UserHome.h"

#include <cstdlib>

namespace kovra::svc {
namespace {

const char* const kFolderName = "/kovra2-svc";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

std::string defaultDataFolder() {
    const std::string xdg = environment("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') {
        return xdg + kFolderName;
    }
    const std::string home = userHome();
    return home.empty() ? home : home + "/.local/share" + kFolderName;
}

} // namespace kovra::svc
