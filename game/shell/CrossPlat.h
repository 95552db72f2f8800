// The game's one way to the platform's services, made at start-up and kept until the process ends.
// Each service keeps a section of its own below.
#pragma once

#include "game/shell/PopupQueue.h"

// Owned by the application object (AppDelegate::crossPlat). Main thread only.
class CrossPlat {
public:
    // The queue starts empty; the first video network is drawn from the shared random engine.
    CrossPlat();

    // ---- Popup queue ----

    PopupQueue popupQueue; // the front popup is on screen

    // ---- Rewarded video ----

    int videoProvider = 0; // the network the next video offer tries first, 0 to 2
};
