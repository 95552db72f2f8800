// The web view widget over the native web view.
#include "engine/widgets/WebView.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/NativeViewFrame.h"
#include "engine/widgets/WidgetCreate.h"

#include <new>

namespace kovra::experimental::ui {

WebView* WebView::create() {
    // The nothrow new yields null on allocation failure instead of throwing.
    return kovra::ui::finishCreate(new (std::nothrow) WebView());
}

bool WebView::init() {
    if (!Widget::init()) {
        return false;
    }
    // The wrapper is owned through _webView, so the hooks, which capture this, are destroyed
    // together with the view.
    _webView = std::make_unique<UIWebViewWrapper>();
    _webView->shouldStartLoading = [this](const std::string& url) {
        // With no should-start callback every address is allowed to load.
        if (!_onShouldStartLoading) {
            return true;
        }
        // Same hold and copy as deliver, but the callback's answer goes back to the wrapper.
        holdUntilFrameEnd();
        const ShouldStartLoadingCallback callback = _onShouldStartLoading;
        return callback(this, url);
    };
    _webView->didFinishLoading = [this](const std::string& url) {
        deliver(_onDidFinishLoading, url);
    };
    _webView->didFailLoading = [this](const std::string& url) {
        deliver(_onDidFailLoading, url);
    };
    _webView->onJsCallback = [this](const std::string& url) {
        deliver(_onJSCallback, url);
    };
    return true;
}

void WebView::deliver(const WebViewCallback& callback, const std::string& url) {
    // An empty callback returns without the retain and autorelease.
    if (!callback) {
        return;
    }
    holdUntilFrameEnd();
    // The copy keeps the function alive if the callback replaces itself through a setter.
    const WebViewCallback copy = callback;
    copy(this, url);
}

// The native view that calls back is still at work when the callback removes this view.
void WebView::holdUntilFrameEnd() {
    // Retain followed by autorelease leaves the count unchanged now but defers one release to the
    // autorelease pool, so the view outlives a callback that removes it.
    retain();
    autorelease();
}

void WebView::setJavascriptInterfaceScheme(const std::string& scheme) {
    // The scheme is also kept here so copySpecialProperties can hand it to a clone.
    _jsScheme = scheme;
    _webView->setJavascriptInterfaceScheme(scheme);
}

void WebView::loadURL(const std::string& url) {
    _webView->loadUrl(url);
}

void WebView::loadFile(const std::string& fileName) {
    FileUtils* files = FileUtils::getInstance();
    // Without FileUtils the path stays empty and the failure branch below is taken.
    const std::string path = files != nullptr ? files->fullPathForFilename(fileName) : std::string();
    // Only an absolute path to an existing file is loaded; a name that resolves to a path not
    // beginning with '/' is treated as missing.
    if (path.empty() || path.front() != '/' || !files->isFileExist(path)) {
        // A page of the game's own that is missing has been named as a broken install in the asking.
        if (files == nullptr || !files->isNamedAsBroken(path)) {
            log("WebView: %s is not found", fileName.c_str());
        }
        // The failure is reported with the name the caller gave, not the resolved path.
        deliver(_onDidFailLoading, fileName);
        return;
    }
    _webView->loadFile(path);
}

void WebView::loadHTMLString(const std::string& string, const std::string& baseURL) {
    _webView->loadHTMLString(string, baseURL);
}

void WebView::loadData(const Data& data, const std::string& mimeType, const std::string& encoding,
                       const std::string& baseURL) {
    std::string bytes;
    // Null or empty data is passed on as an empty string.
    if (data.getBytes() != nullptr && data.getSize() > 0) {
        // The bytes are copied by size, so zero bytes inside the data are kept.
        bytes.assign(reinterpret_cast<const char*>(data.getBytes()),
                     static_cast<std::size_t>(data.getSize()));
    }
    _webView->loadData(bytes, mimeType, encoding, baseURL);
}

void WebView::evaluateJS(const std::string& script) {
    _webView->evaluateJS(script);
}

void WebView::stopLoading() {
    _webView->stopLoading();
}

void WebView::reload() {
    _webView->reload();
}

bool WebView::canGoBack() const {
    return _webView->canGoBack();
}

bool WebView::canGoForward() const {
    return _webView->canGoForward();
}

void WebView::goBack() {
    _webView->goBack();
}

void WebView::goForward() {
    _webView->goForward();
}

void WebView::setScalesPageToFit(bool scalesPageToFit) {
    _webView->setScalesPageToFit(scalesPageToFit);
}

void WebView::setVisible(bool visible) {
    Widget::setVisible(visible);
    _webView->setVisible(visible);
}

void WebView::draw(Renderer*, const Mat4&, uint32_t flags) {
    // The native frame is recomputed only on visits whose flags mark the transform as dirty.
    if ((flags & kVisitFlagTransformDirty) != 0) {
        const Rect frame = kovra::ui::nativeViewFrame(this);
        _webView->setFrameWithX(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

// ---- cloning ----

kovra::ui::Widget* WebView::createCloneInstance() {
    return WebView::create();
}

void WebView::copySpecialProperties(Widget* model) {
    auto* web = dynamic_cast<WebView*>(model);
    if (web == nullptr) {
        return;
    }
    // The scheme goes through its setter so the native wrapper receives it; the callbacks are
    // plain copies shared with the model.
    setJavascriptInterfaceScheme(web->_jsScheme);
    _onShouldStartLoading = web->_onShouldStartLoading;
    _onDidFinishLoading = web->_onDidFinishLoading;
    _onDidFailLoading = web->_onDidFailLoading;
    _onJSCallback = web->_onJSCallback;
}

} // namespace kovra::experimental::ui
