// The web view's native side on a desktop: pages open in the user's browser through the host's URL
// opener. There is no embedded browser, so nothing is drawn in the game and no page script runs.
#pragma once

#include <functional>
#include <string>

namespace kovra {

// The owner fills the callbacks and the script scheme, then calls the operations. Addresses with
// the script scheme reach the script callback and are not opened; other addresses go to the
// should-start callback and, when it agrees, to the browser. Only http, https and (for loadFile)
// file addresses leave the program; anything else is refused with a log line and reported as a
// failed load. Main thread only.
class UIWebViewWrapper {
public:
    using UrlCallback = std::function<void(const std::string& url)>;
    using ShouldStartCallback = std::function<bool(const std::string& url)>;

    // The should-start, did-finish and did-fail callbacks start empty.
    UIWebViewWrapper() = default;

    // Makes the stand-in for the platform's view; the first load, frame or script does it.
    void setupWebView();
    bool hasWebView() const { return _hasWebView; }
    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }
    // The browser's window is the user's: the frame only sets the view up.
    void setFrameWithX(float x, float y, float width, float height);
    void setJavascriptInterfaceScheme(const std::string& scheme) { _jsScheme = scheme; }

    void loadUrl(const std::string& url);
    // An absolute path; opened as a file address.
    void loadFile(const std::string& filePath);
    // Pages given as text can't be shown without an embedded browser: refused with a log line, and
    // without a view (as on the phone) nothing happens at all.
    void loadHTMLString(const std::string& html, const std::string& baseUrl);
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseUrl);
    // No page runs here: refused with a log line once a view exists.
    void evaluateJS(const std::string& script);

    // Nothing to stop, reload or go back to: a page, once opened, belongs to the browser.
    void stopLoading() {}
    void reload() {}
    void goBack() {}
    void goForward() {}
    bool canGoBack() const { return false; }
    bool canGoForward() const { return false; }
    void setScalesPageToFit(bool) {}

    // The delegate's decision for a request; false when the page must not load it.
    bool shouldStartLoadWithRequest(const std::string& url) const;

    ShouldStartCallback shouldStartLoading;
    UrlCallback didFinishLoading;
    UrlCallback didFailLoading;
    UrlCallback onJsCallback;

private:
    void open(const std::string& url);

    std::string _jsScheme;
    bool _hasWebView = false;
    bool _visible = true;
};

} // namespace kovra
