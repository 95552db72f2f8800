// The title page.
#include "game/frontend/TitleLayer.h"

#include "game/shell/AppDelegate.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/ShootButton.h"

#include <new>

namespace {

constexpr ButtonLook kPlayButton{"playButton.json", "play", {13, 217, 2}, kStateModeSelect};
constexpr ButtonLook kSettingsButton{"settingsButton.json", "settings", {252, 144, 3}, kStateSettings};
constexpr ButtonLook kCustomiseButton{
    "customiseButton.json", "customise", {63, 212, 234}, kStateCustomiseHome};
constexpr float kCustomiseScale = 0.8f; // of the play button's

} // namespace

TitleLayer* TitleLayer::create() {
    auto* page = new (std::nothrow) TitleLayer();
    if (page != nullptr && page->init()) {
        page->autorelease();
        return page;
    }
    delete page;
    return nullptr;
}

bool TitleLayer::init() {
    // A failed page setup makes create return null.
    if (!initPage(kStateTitle, "Title")) {
        return false;
    }
    // The "new" tag is only made when all three buttons were built; it is created hidden-ready
    // first and added only while a clothing item is new.
    if (addButtons(kPlayButton, kSettingsButton, kCustomiseButton, kCustomiseScale)) {
        middleButton->createNewLabel();
        if (app->areThereNewClothingItems()) {
            middleButton->addNewLabel();
        }
    }
    // The title music starts even when the buttons could not be built.
    app->playBGM("title", true);
    return true;
}
