// The mode-select page: single player, multiplayer and back, first reached after one single-player
// round.
#pragma once

#include "game/frontend/MenuPageLayer.h"

// Dresses the preview figure in the saved outfit. Its first visit ever unlocks versus play with a
// popup. Main thread only.
class ModeLayer : public MenuPageLayer {
public:
    // Null when the layer cannot be built.
    static ModeLayer* create();
    bool init() override;
    // To the title page, as the back button; nothing without a running front end or while a change is
    // pending.
    void goBack() override;

private:
    ModeLayer() = default;

    // "multiUnlocked" set once, with its popup.
    void unlockVersusOnFirstVisit(FrontEndScene* frontEnd);
};
