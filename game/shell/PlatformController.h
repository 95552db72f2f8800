// What the game asks of the native application controller, which owns the advertising flow and the
// reminders' permission callback.
#pragma once

class PlatformController {
public:
    virtual ~PlatformController() = default;

    // Whether the kept interstitial is loaded and can be shown now.
    virtual bool hasAdmobInterstitial() = 0;
    // Shows the kept interstitial; its dismissal reaches the play layer's didDismissAd(0).
    virtual void showAdmobInterstitial() = 0;
    // The answer to a request for alert permission.
    virtual void didRegisterUserNotificationSettings(bool alertsGranted) = 0;
};
