// Asking before opening, opening, and copying the address instead.
#include "app/native/overlay/UrlConfirmView.h"

#include "app/native/UrlRouter.h"
#include "app/native/desktop/Clipboard.h"
#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/OverlayStyle.h"
#include "app/native/overlay/SystemOverlayHost.h"

#include <new>

namespace kovra {

// Returns an autoreleased view, or null when allocation or build fails; a view whose build failed
// is deleted here rather than returned.
UrlConfirmView* UrlConfirmView::create(const std::string& url, UrlRouter& router, bool copyOnly) {
    auto* view = new (std::nothrow) UrlConfirmView();
    if (view != nullptr && view->build(url, router, copyOnly)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool UrlConfirmView::build(const std::string& url, UrlRouter& router, bool copyOnly) {
    _url = url;
    _router = &router;
    // Copy-only mode changes the title and leaves out OPEN, so the panel then offers only COPY
    // LINK and CANCEL.
    if (!initWithTitle(copyOnly ? "Copy the link?" : "Open in your browser?")) {
        return false;
    }
    addText(url, overlay::kSmallTextHeight);
    if (!copyOnly) {
        addButton("OPEN", [this] { openInBrowser(); });
    }
    addButton("COPY LINK", [this] { copyLink(); });
    addButton("CANCEL", [this] { close(); });
    return true;
}

void UrlConfirmView::openInBrowser() {
    // OPEN is disabled while the desktop's answer is awaited, so a second press cannot start a
    // second launch.
    if (OverlayButton* open = findButton("OPEN")) {
        open->setEnabled(false);
    }
    // The answer may arrive after the view is gone; the weak copy of _alive then fails to lock,
    // because the view owned it, and the answer is dropped instead of touching freed members.
    _router->launch(_url, [this, alive = std::weak_ptr<bool>(_alive)](bool opened) {
        if (!alive.lock()) {
            return;
        }
        if (opened) {
            close();
        } else {
            offerCopyOnly();
        }
    });
}

void UrlConfirmView::offerCopyOnly() {
    // After a failed launch, OPEN is removed and a note is added; COPY LINK and CANCEL stay.
    removeButton("OPEN");
    addText("The browser could not be opened. Copy the link instead.", overlay::kSmallTextHeight);
}

void UrlConfirmView::copyLink() {
    _router->clipboard().setText(_url);
    // The toast appears only when a system overlay host already exists; the panel closes either
    // way.
    if (SystemOverlayHost* host = SystemOverlayHost::existing()) {
        host->toast("Link copied");
    }
    close();
}

} // namespace kovra
