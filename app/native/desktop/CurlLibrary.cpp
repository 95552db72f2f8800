// libcurl through dlopen.
#include "app/native/desktop/CurlLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace kovra {
namespace {

template <class Function> bool resolve(void* library, const char* symbol, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, symbol));
    return function != nullptr;
}

// What opening a name gave: the library, or why not. Kept so that a missing library is looked for once.
struct Opened {
    CurlLibrary library;
    bool ok = false;
    std::string error;
};

Opened openNamed(const std::string& name) {
    Opened opened;
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        opened.error = "libcurl cannot be loaded: " + std::string(reason != nullptr ? reason : name);
        return opened;
    }
    CURLcode (*globalInit)(long) = nullptr;
    CurlLibrary& curl = opened.library;
    if (!resolve(handle, "curl_global_init", globalInit) ||
        !resolve(handle, "curl_easy_init", curl.easyInit) ||
        !resolve(handle, "curl_easy_setopt", curl.easySetopt) ||
        !resolve(handle, "curl_easy_perform", curl.easyPerform) ||
        !resolve(handle, "curl_easy_getinfo", curl.easyGetinfo) ||
        !resolve(handle, "curl_easy_cleanup", curl.easyCleanup) ||
        !resolve(handle, "curl_easy_strerror", curl.easyStrerror)) {
        opened.error = "libcurl " + name + " lacks an entry point";
        return opened;
    }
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
        found = byName.emplace(name, openNamed(name)).first;
    }
    error = found->second.error;
    return found->second.ok ? &found->second.library : nullptr;
}

} // namespace kovra
