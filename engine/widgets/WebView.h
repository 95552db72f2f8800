// The web view widget: pages through the native web view, which on a desktop opens them in the
// user's browser.
#pragma once

#include "engine/core/Data.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/native/UIWebViewWrapper.h"

#include <functional>
#include <memory>
#include <string>

namespace kovra::experimental::ui {

// Addresses with the script scheme reach the script callback and are not opened; any other address
// asks the should-start callback and, when it agrees, opens in the browser: did-finish once the
// browser was started, did-fail when it could not be or the address was refused (only http, https
// and file addresses leave the program). Nothing is drawn in the game, and pages given as text or
// data, page scripts and the history need an embedded browser, which this program has not: they
// are refused with a log line or do nothing. Main thread only.
class WebView : public kovra::ui::Widget {
public:
    using ShouldStartLoadingCallback = std::function<bool(WebView* sender, const std::string& url)>;
    using WebViewCallback = std::function<void(WebView* sender, const std::string& url)>;

    // An autoreleased web view, or null.
    static WebView* create();

    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadURL(const std::string& url);
    // A file found through the search paths, opened as a file address; a file not found is logged
    // and reported to the did-fail callback with its name.
    void loadFile(const std::string& fileName);
    void loadHTMLString(const std::string& string, const std::string& baseURL = "");
    void loadData(const Data& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void evaluateJS(const std::string& script);
    void stopLoading();
    void reload();
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    void setScalesPageToFit(bool scalesPageToFit);

    void setOnShouldStartLoading(const ShouldStartLoadingCallback& callback) {
        _onShouldStartLoading = callback;
    }
    void setOnDidFinishLoading(const WebViewCallback& callback) { _onDidFinishLoading = callback; }
    void setOnDidFailLoading(const WebViewCallback& callback) { _onDidFailLoading = callback; }
    void setOnJSCallback(const WebViewCallback& callback) { _onJSCallback = callback; }
    const ShouldStartLoadingCallback& getOnShouldStartLoading() const { return _onShouldStartLoading; }
    const WebViewCallback& getOnDidFinishLoading() const { return _onDidFinishLoading; }
    const WebViewCallback& getOnDidFailLoading() const { return _onDidFailLoading; }
    const WebViewCallback& getOnJSCallback() const { return _onJSCallback; }

    bool init() override;
    void setVisible(bool visible) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    WebView() = default;

    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    // Calls back with the view held to the frame's end, since the callback may remove it.
    void deliver(const WebViewCallback& callback, const std::string& url);
    void holdUntilFrameEnd();

    std::unique_ptr<UIWebViewWrapper> _webView;
    std::string _jsScheme;
    ShouldStartLoadingCallback _onShouldStartLoading;
    WebViewCallback _onDidFinishLoading;
    WebViewCallback _onDidFailLoading;
    WebViewCallback _onJSCallback;
};

} // namespace kovra::experimental::ui
