// libcurl through dlopen.
#include "app/native/desktop/CurlLibrary.h"

#include "engine/platform/SharedLibrary.h"

#include <map>
#include <mutex>

namespace kovra {
namespace {

// What opening a name gave: the library, or why not. Kept so that a missing library is looked for once.
struct Opened {
    CurlLibrary library;
    bool ok = false;
    std::string error;
};

Opened openNamed(const std::string& name) {
    Opened opened;
    // Each entry point is resolved straight into the struct kept in the cache. globalInit is
    // needed only here, so it is called once per name.
    SharedLibrary library({name});
    CURLcode (*globalInit)(long) = nullptr;
    CurlLibrary& curl = opened.library;
    library.resolve("curl_global_init", globalInit);
    library.resolve("curl_easy_init", curl.easyInit);
    library.resolve("curl_easy_setopt", curl.easySetopt);
    library.resolve("curl_easy_perform", curl.easyPerform);
    library.resolve("curl_easy_getinfo", curl.easyGetinfo);
    library.resolve("curl_easy_cleanup", curl.easyCleanup);
    library.resolve("curl_easy_strerror", curl.easyStrerror);
    if (!library.isComplete()) {
        opened.error = "libcurl is unavailable: " + library.getError();
        return opened;
    }
    // This runs only after every entry point has resolved, and under open's mutex, so two calls to
    // open never enter curl_global_init at once.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        opened.error = "libcurl could not be initialised";
        return opened;
    }
    opened.ok = true;
    return opened;
}

} // namespace

const CurlLibrary* CurlLibrary::open(const std::string& name, std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, Opened> byName;
    const std::lock_guard<std::mutex> lock(mutex);
    auto found = byName.find(name);
    if (found == byName.end()) {
        // std::map elements keep their address as others are added, so the pointer returned stays
        // valid for the rest of the process.
        found = byName.emplace(name, openNamed(name)).first;
    }
    // error is overwritten on every call, so a success leaves it as openNamed left it, with no
    // message set.
    error = found->second.error;
    return found->second.ok ? &found->second.library : nullptr;
}

} // namespace kovra
