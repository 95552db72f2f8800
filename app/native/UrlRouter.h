// Where the game's addresses go on Linux; installed as the application's URL opener.
#pragma once

#include "app/native/PlatformConfig.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

class Clipboard;
class UrlLauncher;

// The internal schemes ("gamecenter:", "app-settings:") open in-game panels and never reach the
// desktop. An https address whose host is on the allowlist opens a panel that asks first, then goes to
// the desktop (or, where opening is set to copy, only offers to copy it). Anything else is refused with
// a log line. Main thread only.
class UrlRouter {
public:
    static constexpr std::size_t kLongestUrl = 512;

    UrlRouter(std::vector<std::string> allowlist, PlatformConfig::OpenUrls mode,
              std::unique_ptr<UrlLauncher> launcher, Clipboard& clipboard);
    ~UrlRouter();

    // The application's open-URL operation: true when the address was taken (a panel shows).
    bool open(const std::string& url);
    // What an internal scheme (its name without the colon) opens.
    void setInternalHandler(std::string_view scheme, std::function<void()> handler);

    // Empty when the address may be opened, else why not.
    std::string refusal(const std::string& url) const;
    // Hands an allowed address to the desktop; the answer says whether it took it.
    void launch(const std::string& url, std::function<void(bool opened)> answer);
    Clipboard& clipboard() const { return _clipboard; }

private:
    bool openInternal(const std::string& url);

    std::vector<std::string> _allowlist; // lower-case hosts
    PlatformConfig::OpenUrls _mode;
    std::unique_ptr<UrlLauncher> _launcher; // null: nothing can open an address
    Clipboard& _clipboard;
    std::map<std::string, std::function<void()>, std::less<>> _internal;
};

} // namespace kovra
