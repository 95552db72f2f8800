// The alerts status panel.
#include "app/native/overlay/NotificationStatusView.h"

#include "app/native/overlay/OverlayStyle.h"
#include "game/shell/Notifications.h"

#include <new>

namespace kovra {

// Returns the view autoreleased, or null when it cannot be allocated or built.
NotificationStatusView* NotificationStatusView::create(Notifications& notifications,
                                                       PermissionStep applyPermission) {
    auto* view = new (std::nothrow) NotificationStatusView();
    if (view != nullptr && view->build(notifications, std::move(applyPermission))) {
        view->autorelease();
        return view;
    }
    // A view whose build failed is deleted here instead of being autoreleased; after a failed
    // nothrow allocation the pointer is null and the delete does nothing.
    delete view;
    return nullptr;
}

bool NotificationStatusView::build(Notifications& notifications, PermissionStep applyPermission) {
    _notifications = &notifications;
    _applyPermission = std::move(applyPermission);
    if (!initWithTitle("ALERTS")) {
        return false;
    }
    addText(statusText());
    addButton("CHECK AGAIN", [this] { checkAgain(); });
    addButton("CLOSE", [this] { close(); });
    return true;
}

// Being permitted and having an empty reason both give the same line, so the panel never shows a
// blank status.
std::string NotificationStatusView::statusText() const {
    const std::string reason = _notifications->unavailableReason();
    return _notifications->permitted() || reason.empty() ? "Reminders can be shown." : reason;
}

void NotificationStatusView::checkAgain() {
    // The callback holds its own copy of the permission step, so the step runs even when the view
    // is already gone. It holds only a weak pointer to _alive, so the status text (index 0, the
    // first text added in build) is refreshed only while the view still exists.
    _notifications->checkPermission(
        [this, apply = _applyPermission, alive = std::weak_ptr<bool>(_alive)](bool allowed) {
            if (apply) {
                apply(allowed);
            }
            if (alive.lock()) {
                setTextAt(0, statusText());
            }
        });
}

} // namespace kovra
