// The web view's native side: addresses routed by scheme and opened in the user's browser.
#include "engine/widgets/native/UIWebViewWrapper.h"

#include "engine/core/Log.h"
#include "engine/platform/Application.h"

#include <algorithm>
#include <cctype>

namespace kovra {
namespace {

// The scheme of an address, lower case; empty when it has none.
std::string schemeOf(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) {
        return {};
    }
    std::string scheme = url.substr(0, colon);
    const bool valid = std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
    });
    if (!valid) {
        return {};
    }
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

bool isBrowserScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https" || scheme == "file";
}

} // namespace

void UIWebViewWrapper::setupWebView() {
    // Setting up only marks that a view exists; it gates the log lines in loadHTMLString and
    // loadData.
    _hasWebView = true;
}

void UIWebViewWrapper::setFrameWithX(float, float, float, float) {
    setupWebView();
}

bool UIWebViewWrapper::shouldStartLoadWithRequest(const std::string& url) const {
    const std::string scheme = schemeOf(url);
    if (!_jsScheme.empty() && scheme == schemeOf(_jsScheme + ":")) {
        if (onJsCallback) {
            onJsCallback(url);
        }
        return false;
    }
    // An empty address skips the delegate and is allowed; open then refuses it, since it has no
    // scheme.
    if (shouldStartLoading && !url.empty()) {
        return shouldStartLoading(url);
    }
    return true;
}

void UIWebViewWrapper::loadUrl(const std::string& url) {
    setupWebView();
    if (shouldStartLoadWithRequest(url)) {
        open(url);
    }
}

void UIWebViewWrapper::loadFile(const std::string& filePath) {
    setupWebView();
    // Relative paths are reported as failed loads without asking the delegate.
    if (filePath.empty() || filePath.front() != '/') {
        log("WebView: %s is not an absolute path", filePath.c_str());
        if (didFailLoading) {
            didFailLoading(filePath);
        }
        return;
    }
    const std::string url = "file://" + filePath;
    if (shouldStartLoadWithRequest(url)) {
        open(url);
    }
}

void UIWebViewWrapper::loadHTMLString(const std::string&, const std::string&) {
    // Nothing is logged before a view exists.
    if (_hasWebView) {
        log("WebView: pages given as text need an embedded browser, which this program has not");
    }
}

void UIWebViewWrapper::loadData(const std::string&, const std::string&, const std::string&,
                                const std::string&) {
    if (_hasWebView) {
        log("WebView: pages given as data need an embedded browser, which this program has not");
    }
}

void UIWebViewWrapper::evaluateJS(const std::string&) {
    setupWebView();
    log("WebView: no page runs in this program, so no script is evaluated");
}

void UIWebViewWrapper::open(const std::string& url) {
    Application* application = Application::getInstance();
    const bool allowed = isBrowserScheme(schemeOf(url));
    if (!allowed) {
        log("WebView: refused to open %s: only http, https and file addresses go to the browser",
            url.c_str());
    }
    // Finishing here means the host's opener accepted the address, not that a page loaded. A
    // refused scheme or a failed opener reaches didFailLoading.
    if (allowed && application != nullptr && application->openURL(url)) {
        if (didFinishLoading) {
            didFinishLoading(url);
        }
        return;
    }
    if (didFailLoading) {
        didFailLoading(url);
    }
}

} // namespace kovra
