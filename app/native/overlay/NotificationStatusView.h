// The panel behind the platform's settings address: why alerts are unavailable, and a second look.
#pragma once

#include "app/native/overlay/OverlayView.h"

#include <functional>
#include <memory>

class Notifications;

namespace kovra {

// Says why reminders cannot be shown (no notification server on the session bus, or turned off in the
// settings). CHECK AGAIN looks again and hands the answer to the permission step, which refreshes the
// settings page; CLOSE closes.
class NotificationStatusView : public OverlayView {
public:
    using PermissionStep = std::function<void(bool alertsAllowed)>;

    static NotificationStatusView* create(Notifications& notifications, PermissionStep applyPermission);

private:
    bool build(Notifications& notifications, PermissionStep applyPermission);
    void checkAgain();
    std::string statusText() const;

    Notifications* _notifications = nullptr;
    PermissionStep _applyPermission;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace kovra
