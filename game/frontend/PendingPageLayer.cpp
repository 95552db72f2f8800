// The pages still to be built: one row of data each.
#include "game/frontend/PendingPageLayer.h"

#include "engine/scene/Label.h"
#include "game/frontend/FrontEndStates.h"
#include "game/frontend/StoreRules.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/ShootButton.h"

#include <array>

using namespace kovra;

namespace {

// One pending page: its state, header text and icon, window and header colours, the state its back
// button leads to, and its music.
struct PendingPage {
    int state;
    const char* title;
    const char* headerIcon;
    Color3B windowColour;
    Color3B headerMain;
    int backTarget;
    const char* music; // null: the music playing goes on
};

constexpr Color3B kSettingsColour{249, 160, 20};
constexpr Color3B kSettingsMain{198, 113, 2};

// Looked up by state, first match first; a state missing from these four rows has no pending page.
constexpr std::array<PendingPage, 4> kPendingPages{{
    {kStateGetCoins, "GET COINS", "getCoins", kStoreWindowColour, kStoreHeaderMain, kStateCustomiseHome,
     "store"},
    {kStateSettings, "SETTINGS", "settings", kSettingsColour, kSettingsMain, kStateTitle, nullptr},
    {kStateCredits, "CREDITS", "settings", kSettingsColour, kSettingsMain, kStateSettings, nullptr},
    {kStateStats, "STATS", "stats", kSettingsColour, kSettingsMain, kStateSettings, nullptr},
}};

constexpr const char* kNotice = "COMING SOON";
// Example: a window 640 high and a notice label 32 high give a scale of 0.08 × 640 / 32 = 1.6, so
// the notice is drawn 51.2 high.
constexpr float kNoticeHeight = 0.08f; // of the window height

// Linear search over the four rows; returns null for any state not listed.
const PendingPage* pendingPage(int state) {
    for (const PendingPage& page : kPendingPages) {
        if (page.state == state) {
            return &page;
        }
    }
    return nullptr;
}

} // namespace

PendingPageLayer* PendingPageLayer::create(int state, Node* parent) {
    // Rejects an unknown state before allocating, so no layer is built for it.
    if (pendingPage(state) == nullptr) {
        return nullptr;
    }
    auto* page = new (std::nothrow) PendingPageLayer();
    if (page == nullptr) {
        return nullptr;
    }
    // Must be set before initWithParent, which looks the row up again by this field.
    page->state = state;
    if (!page->initWithParent(parent)) {
        // The page is not yet autoreleased here, so it is deleted directly.
        delete page;
        return nullptr;
    }
    page->autorelease();
    return page;
}

bool PendingPageLayer::initWithParent(Node* parent) {
    const PendingPage* page = pendingPage(state);
    // The row is checked again before the base set-up, so initWithParent with an unlisted state
    // fails without building anything.
    if (page == nullptr || !CustomiseBaseLayer::initWithParent(parent)) {
        return false;
    }
    pageState = page->state;
    // A pending page has no content to page through, so the base's page label and both arrows are
    // hidden.
    for (Node* unused :
         {static_cast<Node*>(pageLabel), static_cast<Node*>(arrowRight), static_cast<Node*>(arrowLeft)}) {
        if (unused != nullptr) {
            unused->setVisible(false);
        }
    }
    setStoreWindowColour(page->windowColour);
    addHeader(page->title, page->headerIcon, page->windowColour, page->headerMain);
    // If the label or its fonts fail, the page is still built, just without the notice.
    if (DoubleLabel* notice = DoubleLabel::create();
        notice != nullptr && notice->setup("mainFont.fnt", "mainFontOverlay.fnt")) {
        notice->setString(kNotice);
        notice->overlayLabel->setColor(page->windowColour);
        notice->setColor(page->headerMain);
        const float height = notice->getContentSize().height;
        // A zero-height label keeps scale 1 rather than dividing by zero.
        notice->setScale(height > 0.0f ? kNoticeHeight * windowHeight / height : 1.0f);
        notice->setPosition(windowCentreX, windowCentreY);
        addChild(notice, 2);
    }
    if (backButton != nullptr) {
        // The back button's tag carries the row's target state: Settings for credits and stats,
        // the title for settings, and the customise home for free coins.
        backButton->setTag(page->backTarget);
    }
    listenToBackButton(false);
    // A null music entry leaves whatever track is playing untouched.
    if (page->music != nullptr) {
        app->playBGM(page->music, true);
    }
    return true;
}
