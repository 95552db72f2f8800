// Internal schemes, the allowlist, and the hand-off to the confirmation panel.
#include "app/native/UrlRouter.h"

#include "app/native/desktop/UrlLauncher.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "app/native/overlay/UrlConfirmView.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kovra {
namespace {

constexpr std::string_view kHttps = "https://";
// Schemes of the game's own panels: they never reach the desktop.
constexpr std::array<std::string_view, 2> kInternalSchemes{"gamecenter", "app-settings"};
constexpr std::string_view kUnsafeCharacters = " \"'`<>\\;{}|^";

bool isUnsafe(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte >= 0x7f || kUnsafeCharacters.find(c) != std::string_view::npos;
}

std::string lowercase(std::string_view text) {
    std::string lower(text);
    // Each character goes through unsigned char before tolower, so bytes above 0x7f never reach it
    // as negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool isInternal(std::string_view url) {
    const std::size_t colon = url.find(':');
    // The scheme must match exactly, so "GameCenter:x" is not internal, and an address with no
    // colon never is.
    return colon != std::string_view::npos && std::find(kInternalSchemes.begin(), kInternalSchemes.end(),
                                                        url.substr(0, colon)) != kInternalSchemes.end();
}

std::string_view schemeOf(std::string_view url) {
    // With no colon, find gives npos and the whole address comes back as the scheme.
    return url.substr(0, url.find(':'));
}

} // namespace

UrlRouter::UrlRouter(std::vector<std::string> allowlist, PlatformConfig::OpenUrls mode,
                     std::unique_ptr<UrlLauncher> launcher, Clipboard& clipboard)
    : _allowlist(std::move(allowlist)), _mode(mode), _launcher(std::move(launcher)), _clipboard(clipboard) {
    // Hosts are lowercased once here because refusal() compares them with a host it has also
    // lowercased.
    for (std::string& host : _allowlist) {
        host = lowercase(host);
    }
}

UrlRouter::~UrlRouter() = default;

void UrlRouter::setInternalHandler(std::string_view scheme, std::function<void()> handler) {
    // Setting a scheme again replaces its earlier handler.
    _internal[std::string(scheme)] = std::move(handler);
}

bool UrlRouter::open(const std::string& url) {
    // Internal schemes are tried first, so they still open when opening addresses is turned off.
    if (isInternal(url)) {
        return openInternal(url);
    }
    if (_mode == PlatformConfig::OpenUrls::Off) {
        log("openURL: opening addresses is turned off (KOVRA_OPEN_URLS=off); \"%s\" is not opened",
            url.c_str());
        return false;
    }
    const std::string why = refusal(url);
    if (!why.empty()) {
        log("openURL: refused \"%s\": %s", url.c_str(), why.c_str());
        return false;
    }
    // With no launcher the panel can only offer a copy, whatever the mode says.
    const bool copyOnly = _mode == PlatformConfig::OpenUrls::Copy || !_launcher;
    if (SystemOverlayHost* host = SystemOverlayHost::shared()) {
        host->present(UrlConfirmView::create(url, *this, copyOnly));
    }
    // The return value is true once the address passes, whether or not an overlay host was there
    // to show the panel.
    return true;
}

bool UrlRouter::openInternal(const std::string& url) {
    // The transparent comparator lets the string_view scheme look up the map without building a
    // string. A scheme set with an empty handler counts as missing.
    const auto handler = _internal.find(schemeOf(url));
    if (handler == _internal.end() || !handler->second) {
        log("openURL: nothing here opens \"%s\"", url.c_str());
        return false;
    }
    handler->second();
    return true;
}

std::string UrlRouter::refusal(const std::string& url) const {
    // Checks run in order (length, characters, https prefix, user part, allowlist) and the first
    // one that fails gives the reason.
    if (url.size() > kLongestUrl) {
        return "it is longer than " + std::to_string(kLongestUrl) + " characters";
    }
    if (std::any_of(url.begin(), url.end(), isUnsafe)) {
        return "it holds a space, quote, control or other unsafe character";
    }
    if (lowercase(url.substr(0, kHttps.size())) != kHttps) {
        return "only https addresses are opened";
    }
    const std::string_view rest = std::string_view(url).substr(kHttps.size());
    const std::string host = lowercase(rest.substr(0, rest.find_first_of("/?#")));
    if (host.find('@') != std::string::npos) {
        return "it names a user before the host";
    }
    // Only exact host matches pass; a subdomain of a listed host does not.
    if (std::find(_allowlist.begin(), _allowlist.end(), host) == _allowlist.end()) {
        return "its host \"" + host + "\" is not on the allowlist";
    }
    return {};
}

void UrlRouter::launch(const std::string& url, std::function<void(bool opened)> answer) {
    // The address is checked again here, so launch() refuses anything open() would have refused,
    // whoever calls it.
    if (!_launcher || !refusal(url).empty()) {
        answer(false);
        return;
    }
    _launcher->open(url, std::move(answer));
}

} // namespace kovra
