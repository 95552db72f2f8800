// Which page each state shows.
#include "game/frontend/FrontEndPages.h"

#include "engine/platform/UserDefault.h"
#include "game/frontend/CustomiseClothingLayer.h"
#include "game/frontend/CustomiseHomeLayer.h"
#include "game/frontend/CustomiseIAPLayer.h"
#include "game/frontend/FrontEndScene.h"
#include "game/frontend/ModeLayer.h"
#include "game/frontend/ReadOnlyPages.h"
#include "game/frontend/SettingsLayer.h"
#include "game/frontend/TitleLayer.h"
#include "game/frontend/WeaponSelectSingleLayer.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/SaveKeys.h"

#include <string>

using namespace kovra;

namespace {

// Any nonzero saved count of single rounds counts as having played one.
bool playedASingleRound() {
    return UserDefault::getInstance()->getIntegerForKey(std::string(kSingleRoundsKey).c_str()) != 0;
}

} // namespace

// Maps each page state to a new layer. Title, mode and weapon pages use their own create; the
// store, settings, credits and stats pages go through CustomiseBaseLayer::createWithParent with
// the front end. The start states and unknown values get null, which buildPage logs while keeping
// the current page.
Layer* createFrontEndPage(int state, FrontEndScene* frontEnd) {
    switch (state) {
    case kStateTitle:
        return TitleLayer::create();
    case kStateModeSelect:
        // Mode select opens after the first single-player round; until then play goes to the weapons.
        if (playedASingleRound()) {
            return ModeLayer::create();
        }
        // Until then this state and the weapon-select state build the same single-player weapon
        // page.
        return WeaponSelectSingleLayer::create(frontEnd);
    case kStateWeaponSelectSingle:
        return WeaponSelectSingleLayer::create(frontEnd);
    case kStateWeaponSelectMulti:
        return WeaponSelectMultiLayer::create(frontEnd);
    case kStateCustomiseHome:
        return CustomiseBaseLayer::createWithParent<CustomiseHomeLayer>(frontEnd);
    case kStateCustomiseHair:
        return CustomiseBaseLayer::createWithParent<CustomiseHairLayer>(frontEnd);
    case kStateCustomiseHats:
        return CustomiseBaseLayer::createWithParent<CustomiseHatsLayer>(frontEnd);
    case kStateCustomiseTorso:
        return CustomiseBaseLayer::createWithParent<CustomiseTorsoLayer>(frontEnd);
    case kStateCustomiseShoes:
        return CustomiseBaseLayer::createWithParent<CustomiseShoesLayer>(frontEnd);
    case kStateCustomiseGlasses:
        return CustomiseBaseLayer::createWithParent<CustomiseGlassesLayer>(frontEnd);
    case kStateCustomiseFace:
        return CustomiseBaseLayer::createWithParent<CustomiseFaceLayer>(frontEnd);
    case kStateGetCoins:
        return CustomiseBaseLayer::createWithParent<CustomiseIAPLayer>(frontEnd);
    case kStateSettings:
        return CustomiseBaseLayer::createWithParent<SettingsLayer>(frontEnd);
    case kStateCredits:
        return CustomiseBaseLayer::createWithParent<CreditsLayer>(frontEnd);
    case kStateStats:
        return CustomiseBaseLayer::createWithParent<StatsLayer>(frontEnd);
    // A null here leaves the caller's current page up; the title is built instead only when no
    // page exists yet.
    default:
        return nullptr;
    }
}
