// The customise home page.
#include "game/frontend/CustomiseHomeLayer.h"

#include "engine/core/Touch.h"
#include "game/frontend/FrontEndScene.h"
#include "game/frontend/FrontEndServices.h"
#include "game/frontend/PageButtons.h"
#include "game/frontend/StoreRules.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/EquipperNode.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/ShootButton.h"

#include <array>
#include <optional>

using namespace kovra;

namespace {

// Shared by the six clothing buttons; only the get-coins button has a shot colour of its own.
constexpr Color3B kCategoryShotColour{63, 212, 234};

// One home button: the look makePageButton builds it from, its caption, and the category whose
// new-item mask decides whether it shows a new label.
struct HomeButton {
    ButtonLook look;
    const char* caption;
    std::optional<ItemCategory> newMarkCategory; // none: never marked
};

// In the order they are built; the first (hair) sizes the others.
enum HomeButtonIndex : std::size_t { kHair, kGlasses, kGetCoins, kHats, kTorso, kShoes, kFace };

// The order must match HomeButtonIndex, because buttons, places and captions are all looked up by
// that index.
constexpr std::array<HomeButton, 7> kHomeButtons{{
    {{"hairButton.json", "hair", kCategoryShotColour, kStateCustomiseHair}, "HAIR", ItemCategory::Hair},
    {{"glassesButton.json", "glasses", kCategoryShotColour, kStateCustomiseGlasses},
     "GLASSES",
     ItemCategory::Glasses},
    {{"getCoinsButton.json", "getCoins", {255, 227, 64}, kStateGetCoins}, "GET COINS", std::nullopt},
    {{"hatButton.json", "hat", kCategoryShotColour, kStateCustomiseHats}, "HATS", ItemCategory::Hats},
    {{"shirtButton.json", "shirt", kCategoryShotColour, kStateCustomiseTorso}, "TORSO", ItemCategory::Torso},
    {{"shoesButton.json", "shoes", kCategoryShotColour, kStateCustomiseShoes}, "SHOES", ItemCategory::Shoes},
    {{"faceButton.json", "face", kCategoryShotColour, kStateCustomiseFace}, "FACE", ItemCategory::Faces},
}};

constexpr float kHairHeight = 0.225f;   // of the panel's height
constexpr float kHairDrop = 0.65f;      // its heights below the window's top
constexpr float kGlassesLift = 0.15f;   // hair-button heights above the window's centre
constexpr float kGetCoinsLift = 0.95f;  // hair-button heights above the window's bottom
constexpr float kSideColumn = 0.4f;     // of the way from the window's edge to its centre
constexpr float kCaptionHeight = 0.35f; // hair-button heights
constexpr Color3B kGetCoinsOverlay{255, 238, 0};
constexpr Color3B kGetCoinsMain{141, 130, 1};
constexpr int kButtonDepth = 1;

} // namespace

bool CustomiseHomeLayer::initWithParent(Node* parent) {
    if (!CustomiseBaseLayer::initWithParent(parent)) {
        return false;
    }
    pageState = kStateCustomiseHome;
    FrontEndServices::setAnalyticsScreen("Store Home");
    // Value-initialised to nulls, so a button that fails to build stays null and the layout loop
    // skips it.
    std::array<ShootButton*, kHomeButtons.size()> buttons{};
    for (std::size_t i = 0; i < kHomeButtons.size(); ++i) {
        buttons[i] = makePageButton(kHomeButtons[i].look);
        if (buttons[i] != nullptr) {
            buttons[i]->update(0.0f);
        }
    }
    ShootButton* hair = buttons[kHair];
    if (hair != nullptr) {
        const float height = hair->getBoundingBox().size.height;
        // Fits the hair button to kHairHeight of the panel: an unscaled 200-high box in a 400-high
        // panel gives 0.225 * 400 / 200 = 0.45, so it is 90 high; a zero height keeps scale 1.
        hair->setScale(height > 0.0f ? kHairHeight * panelHeight / height : 1.0f);
        // Its centre goes 0.65 of its scaled height below the window's top, 58.5 for the 90-high
        // example.
        hair->setPosition(windowCentreX, windowTop - kHairDrop * hair->getBoundingBox().size.height);
        // The scaled height is read again, and every lift, row and caption size below is measured
        // in it.
        const float h = hair->getBoundingBox().size.height;
        const float side = kSideColumn * (windowCentreX - windowLeft);
        const float glassesY = windowCentreY + kGlassesLift * h;
        const float getCoinsY = windowBottom + kGetCoinsLift * h;
        // The four side buttons form two rows, one halfway between hair and glasses and one
        // halfway between glasses and get coins, each 0.4 of the half-width in from the window's
        // sides.
        const float upperY = (hair->getPositionY() + glassesY) / 2;
        const float lowerY = (glassesY + getCoinsY) / 2;
        const std::array<Vec2, kHomeButtons.size()> places{
            hair->getPosition(),
            Vec2(windowCentreX, glassesY),
            Vec2(windowCentreX, getCoinsY),
            Vec2(windowLeft + side, upperY),
            Vec2(windowRight - side, upperY),
            Vec2(windowLeft + side, lowerY),
            Vec2(windowRight - side, lowerY),
        };
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i] == nullptr) {
                continue;
            }
            // Every button takes the hair button's scale rather than being fitted on its own, so
            // all are drawn at one scale.
            buttons[i]->setScale(hair->getScaleX());
            buttons[i]->setPosition(places[i]);
            addChild(buttons[i], kButtonDepth, buttons[i]->getTag());
            // Only buttons with a category get a new label built; it is shown when that category's
            // mask slot in the app is nonzero. Get coins has no category and gets neither.
            if (const auto category = kHomeButtons[i].newMarkCategory) {
                buttons[i]->createNewLabel();
                if (app->newItemMasks[categoryInfo(*category)->maskSlot] != 0) {
                    buttons[i]->addNewLabel();
                }
            }
        }
        addHeader("CUSTOMIZE", "customise", kStoreHeaderOverlay, kStoreHeaderMain);
        // Captions come after the header, all 0.35 of h high; get coins uses its own yellow
        // colours instead of the header's.
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const bool getCoins = i == kGetCoins;
            addButtonLabel(kHomeButtons[i].caption, buttons[i], kCaptionHeight * h, 0.0f,
                           getCoins ? kGetCoinsOverlay : kStoreHeaderOverlay,
                           getCoins ? kGetCoinsMain : kStoreHeaderMain, 255);
        }
    }
    // This stands outside the hair block, so the base's page label and arrows are hidden even when
    // the hair button failed.
    for (Node* unused :
         {static_cast<Node*>(pageLabel), static_cast<Node*>(arrowRight), static_cast<Node*>(arrowLeft)}) {
        if (unused != nullptr) {
            unused->setVisible(false);
        }
    }
    if (backButton != nullptr) {
        // buttonTouched passes each button's tag to changeState as the target, so back leads to
        // the title.
        backButton->setTag(kStateTitle);
    }
    listenToButtons({backButton, buttons[kHair], buttons[kHats], buttons[kFace], buttons[kShoes],
                     buttons[kGlasses], buttons[kTorso], buttons[kGetCoins]},
                    [this](Touch* touch, Event* event) { return buttonTouched(touch, event); });
    if (frontEnd != nullptr) {
        EquipperNode::equipAll(app->equipped, frontEnd->figure);
    }
    app->playBGM("store", true);
    return true;
}

// The touch counts only inside the button's circle; the button then plays its shot at the touch
// point and the front end changes from this page's state to the button's tag.
bool CustomiseHomeLayer::buttonTouched(Touch* touch, Event* event) {
    ShootButton* button = touchedButton(event);
    if (button == nullptr || !button->pointCircleCollision(touch->getLocation())) {
        return false;
    }
    button->shot(touch->getLocation());
    if (frontEnd != nullptr) {
        frontEnd->changeState(pageState, button->getTag());
    }
    return true;
}
