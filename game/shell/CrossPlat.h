// The game's one way to the platform's services, made at start-up and kept until the process ends.
// Each service keeps a section of its own below.
#pragma once

#include "game/shell/InternetTime.h"
#include "game/shell/PopupQueue.h"

#include <cstdint>

struct PlatformServices;

// Owned by the application object (AppDelegate::crossPlat), over the platform services it was given.
// Main thread only.
class CrossPlat {
public:
    // The queue starts empty; the first video network is drawn from the shared random engine.
    explicit CrossPlat(PlatformServices& services);

    // ---- Popup queue ----

    PopupQueue popupQueue; // the front popup is on screen

    // ---- Analytics (null texts count as empty) ----

    void sendAnalyticsEvent(const char* category, const char* action, const char* label, int value);
    void setAnalyticsScreen(const char* name);

    // ---- Rewarded video ----

    int videoProvider = 0; // the network the next video offer tries first, 0 to 2

    // Whether a rewarded video is ready: network 0, else 1, else 2.
    bool hasVideoAd();
    // Shows network 1's video for the running round's offer when it is ready.
    bool showVideoAdAdColony();

    // ---- Alerts ----

    // On asks for alert permission first (its answer reaches the native controller); either way
    // "alerts" is written and the save flushed.
    void setAlertsOn(bool on);

    // ---- Internet time ----

    // Stores the internet time as the bonus round's end ("st2", "st4").
    void saveInternetTimeAsynch();
    // Makes the bonus round due when the wait since the stored end has passed by the internet time.
    void getInternetTimeAsynch();

private:
    PlatformServices& _services;
    InternetTime _internetTime;
};
