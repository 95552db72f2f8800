// The mode-select page.
#include "game/frontend/ModeLayer.h"

#include "engine/platform/UserDefault.h"
#include "game/frontend/FrontEndScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/EquipperNode.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/PopupContent.h"
#include "game/shell/SaveKeys.h"

#include <new>
#include <string>

namespace {

// The tags are front-end state values: the single-player button carries the weapon-select state
// for single play, and the back button carries the title state, the same state goBack changes to.
constexpr ButtonLook kSingleButton{
    "singleplayerButton.json", "singleplayer", {13, 217, 2}, kStateWeaponSelectSingle};
constexpr ButtonLook kModeBackButton{"backButton.json", "back", {253, 32, 35}, kStateTitle};
constexpr ButtonLook kMultiButton{
    "multiplayerButton.json", "multiplayer", {148, 47, 254}, kStateWeaponSelectMulti};
// Passed to addButtons as the multiplayer button's scale; at 1 it is drawn the same size as the
// single-player button.
constexpr float kMultiScale = 1.0f; // of the single-player button's

} // namespace

ModeLayer* ModeLayer::create() {
    // A failed init deletes the page at once, and deleting null after a failed allocation does
    // nothing; only a fully built page is handed back autoreleased.
    auto* page = new (std::nothrow) ModeLayer();
    if (page != nullptr && page->init()) {
        page->autorelease();
        return page;
    }
    delete page;
    return nullptr;
}

bool ModeLayer::init() {
    // When the base set-up fails, create deletes the page and returns null.
    if (!initPage(kStateModeSelect, "Mode Select")) {
        return false;
    }
    addButtons(kSingleButton, kModeBackButton, kMultiButton, kMultiScale);
    // Without a running front end the preview figure is not dressed, but the music and the
    // first-visit unlock still run.
    FrontEndScene* frontEnd = runningFrontEnd();
    if (frontEnd != nullptr) {
        EquipperNode::equipAll(app->equipped, frontEnd->figure);
    }
    app->playBGM("title", true);
    // Runs after the buttons are added, so any popup is queued once the page is complete.
    unlockVersusOnFirstVisit(frontEnd);
    return true;
}

void ModeLayer::goBack() {
    if (FrontEndScene* frontEnd = runningFrontEnd()) {
        frontEnd->changeState(pageState, kStateTitle);
    }
}

void ModeLayer::unlockVersusOnFirstVisit(FrontEndScene* frontEnd) {
    kovra::UserDefault* store = kovra::UserDefault::getInstance();
    // Once the key is true, every later visit returns here, so the unlock and its popup happen at
    // most once per save.
    if (store->getBoolForKey(std::string(kMultiUnlockedKey).c_str(), false)) {
        return;
    }
    // The key is saved and flushed before the popup is queued, so the unlock is kept even if the
    // popup is never answered.
    store->setBoolForKey(std::string(kMultiUnlockedKey).c_str(), true);
    store->flush();
    PopupContent content;
    content.config = KovraPopup::LargeIconOk;
    content.tint = {176, 55, 253};
    content.title = "VERSUS UNLOCKED!";
    content.message = "Try some multiplayer!\nTake on the world!";
    content.iconFrame = "header buttons/HEADERmulti.png";
    content.purchaseMode = true;
    queuePopup(frontEnd, content);
}
