// Libraries opened with dlopen.
#include "engine/platform/SharedLibrary.h"

#include <dlfcn.h>

namespace kovra {

SharedLibrary::SharedLibrary(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // RTLD_NOW resolves every symbol at opening, so a missing dependency fails here, not at a
        // later call; RTLD_LOCAL keeps them out of later libraries' lookups.
        void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* reason = dlerror();
            _error = name + " cannot be loaded: " + (reason != nullptr ? reason : "no reason given");
            // Later names are not tried; libraries opened so far stay in _handles.
            return;
        }
        _handles.push_back(handle);
    }
}

void* SharedLibrary::lookUp(const char* symbol) {
    for (void* handle : _handles) {
        if (void* found = dlsym(handle, symbol)) {
            return found;
        }
    }
    // Only the first problem is kept, whether a failed open or an earlier missing symbol.
    if (_error.empty()) {
        _error = std::string("the entry point ") + symbol + " is missing";
    }
    return nullptr;
}

} // namespace kovra
