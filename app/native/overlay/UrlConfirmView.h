// The panel that asks before an address leaves the game for the browser.
#pragma once

#include "app/native/overlay/OverlayView.h"

namespace kovra {

class UrlRouter;

// "Open in your browser?" with the whole address, OPEN, COPY LINK and CANCEL. When the desktop does
// not take the address (or opening is set to copy), only copying is offered.
class UrlConfirmView : public OverlayView {
public:
    static UrlConfirmView* create(const std::string& url, UrlRouter& router, bool copyOnly);

    const std::string& getUrl() const { return _url; }

private:
    bool build(const std::string& url, UrlRouter& router, bool copyOnly);
    void openInBrowser();
    void offerCopyOnly();
    void copyLink();

    std::string _url;
    UrlRouter* _router = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true); // the desktop's answer may come late
};

} // namespace kovra
