// The front end's layer, found by platform callbacks and the achievement popups under the front-end tag
// of the menu's scene.
#pragma once

#include "engine/scene/Layer.h"

// The front end's pages and actions.
enum FrontEndStates : int {
    kStateTitle = 0,
    kStateModeSelect = 1,
    kStateWeaponSelectSingle = 2,
    kStateWeaponSelectMulti = 3,
    kStateCustomiseHome = 4,
    kStateCustomiseHair = 5,
    kStateCustomiseHats = 6,
    kStateCustomiseTorso = 7,
    kStateCustomiseShoes = 8,
    kStateCustomiseGlasses = 9,
    kStateCustomiseFace = 10,
    kStateGetCoins = 11,
    kStateSettings = 12,
    kStateStartSinglePlayer = 13,
    kStateStartMultiplayer = 14,
    kStateCredits = 15,
    kStateStats = 16,
};

// So far what the shell reads of the front end: the page it shows. The front end builds on this class.
class FrontEndScene : public kovra::Layer {
public:
    int currentState = kStateTitle; // the FrontEndStates value of the page shown
};
