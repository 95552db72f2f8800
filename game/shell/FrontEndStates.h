// The front end's pages and actions by number: a page's buttons carry the number they lead to as
// their tag, and the application object keeps the page the next front end opens with, which a round
// or a match also sets on its way back.
#pragma once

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
    kStateStartSinglePlayer = 13, // an action: a round replaces the front end
    kStateStartMultiplayer = 14,  // an action: the game service's matchmaker over the front end
    kStateCredits = 15,
    kStateStats = 16,
};

inline constexpr int kFirstFrontEndState = kStateTitle;
inline constexpr int kLastFrontEndState = kStateStats;

inline constexpr bool isFrontEndState(int state) {
    return state >= kFirstFrontEndState && state <= kLastFrontEndState;
}
