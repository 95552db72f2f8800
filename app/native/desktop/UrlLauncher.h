// Handing an address to the desktop to open in the user's browser.
#pragma once

#include <functional>
#include <string>

namespace kovra {

// Never blocks: whether the desktop took the address is answered later on the main thread.
class UrlLauncher {
public:
    using Answer = std::function<void(bool opened)>;

    virtual ~UrlLauncher() = default;

    virtual void open(const std::string& url, Answer answer) = 0;
};

} // namespace kovra
