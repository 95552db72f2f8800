// The title and mode pages' shared layout, decor and touch handling.
#include "game/frontend/MenuPageLayer.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "game/frontend/FrontEndLogo.h"
#include "game/frontend/FrontEndScene.h"
#include "game/frontend/FrontEndServices.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/ButtonWordCapitals.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/ScreenShape.h"
#include "game/shell/ShootButton.h"

#include <algorithm>

using namespace kovra;

namespace {

// The side button's scale as a share of the main button's, applied once the main button is sized
// to the logo.
constexpr float kSideButtonScale = 0.8f; // of the main button's
constexpr float kButtonsY = 0.3f;        // of the visible height

// Scales the button to the width (measured in its current pose).
void scaleToWidth(ShootButton& button, float width) {
    // Updating first lets the box match the current pose, and dividing by the scale gives the
    // width at scale 1: a box 200 wide at scale 2 is 100, so a width of 150 needs scale 1.5. A
    // zero width keeps the old scale, and the second update refreshes the pose at the new scale.
    button.update(0.0f);
    const float current = button.getBoundingBox().size.width / button.getScaleX();
    if (current > 0.0f) {
        button.setScale(width / current);
    }
    button.update(0.0f);
}

float width(const Node& node) {
    return node.getBoundingBox().size.width;
}

// The largest scale at which the button's box, about its place, stays clear of the boxes of the two
// beside it.
float largestScaleBetween(const Node& button, const Node& one, const Node& other) {
    const float x = button.getPositionX();
    // When both neighbours share an x, the second one is taken as the left one.
    const Node& left = one.getPositionX() < other.getPositionX() ? one : other;
    const Node& right = &left == &one ? other : one;
    // The button's position is taken as its middle: with x at 300, a left box ending at 240 and a
    // right one starting at 380, room is 60, and an unscaled width of 100 gives scale 1.2. A zero
    // width returns the current scale.
    const float room = std::min(x - left.getBoundingBox().getMaxX(), right.getBoundingBox().getMinX() - x);
    const float halfWidthPerScale = width(button) / button.getScaleX() / 2;
    return halfWidthPerScale > 0.0f ? room / halfWidthPerScale : button.getScaleX();
}

} // namespace

float MenuPageLayer::mainButtonWidthShare(float screenAspect) {
    return isFourThreeScreen(screenAspect) ? 0.3f : 0.25f;
}

float MenuPageLayer::sideButtonInset(float screenAspect) {
    return isFourThreeScreen(screenAspect) ? 0.75f : 1.5f;
}

bool MenuPageLayer::initPage(int state, const char* analyticsScreen) {
    app = AppDelegate::get();
    // The application object supplies the screen aspect for the layout, so its absence fails the
    // page just as a failed layer does.
    if (!Layer::init() || app == nullptr) {
        return false;
    }
    visibleSize = Director::getInstance()->getVisibleSize();
    pageState = state;
    FrontEndServices::setAnalyticsScreen(analyticsScreen);
    // A page built while no front end is running gets no decor.
    if (FrontEndScene* frontEnd = runningFrontEnd()) {
        showMenuDecor(*frontEnd);
    }
    setKeyboardEnabled(true);
    return true;
}

void MenuPageLayer::showMenuDecor(FrontEndScene& frontEnd) {
    for (Node* hidden : {static_cast<Node*>(frontEnd.coinsLabel), static_cast<Node*>(frontEnd.coinIcon)}) {
        if (hidden != nullptr) {
            hidden->setVisible(false);
        }
    }
    frontEnd.showStrips(true);
    for (Node* shown : {static_cast<Node*>(frontEnd.logo), static_cast<Node*>(frontEnd.logoLines)}) {
        if (shown != nullptr) {
            shown->setVisible(true);
        }
    }
}

bool MenuPageLayer::addButtons(const ButtonLook& mainLook, const ButtonLook& sideLook,
                               const ButtonLook& middleLook, float middleScaleShare) {
    mainButton = makePageButton(mainLook);
    sideButton = makePageButton(sideLook);
    middleButton = makePageButton(middleLook);
    Sprite* logo = makeLogo(app->screenAspect, visibleSize);
    // The layout is measured off the logo, so all four are required; on failure no button is added
    // to the page.
    if (mainButton == nullptr || sideButton == nullptr || middleButton == nullptr || logo == nullptr) {
        log("MenuPageLayer: page %d lacks a button or the logo it is laid out by; it shows no buttons",
            pageState);
        return false;
    }
    const float logoX = logo->getPositionX();
    const float logoWidth = width(*logo);
    const float y = kButtonsY * visibleSize.height;

    scaleToWidth(*mainButton, mainButtonWidthShare(app->screenAspect) * logoWidth);
    // With the logo at x 240 and 400 wide, a main share of 0.25 makes the button 100 wide and
    // places it at 390.
    mainButton->setPosition(logoX + logoWidth / 2 - width(*mainButton) / 2, y);

    sideButton->setScale(kSideButtonScale * mainButton->getScaleX());
    sideButton->update(0.0f);
    // Continuing the example, the side button is 80 wide, and an inset of 1.5 places it at 40 +
    // 120 = 160.
    sideButton->setPosition(logoX - logoWidth / 2 + sideButtonInset(app->screenAspect) * width(*sideButton),
                            y);

    const float mainX = mainButton->getPositionX();
    const float sideX = sideButton->getPositionX();
    middleButton->update(0.0f);
    // Halfway between side and main, nudged by a quarter of each width: 160 + 115 + 20 - 25 = 270
    // in the running example. It is placed before it is scaled.
    middleButton->setPosition(sideX + (mainX - sideX) / 2 + width(*sideButton) / 4 - width(*mainButton) / 4,
                              y);
    middleButton->setScale(middleScaleShare * mainButton->getScaleX());
    middleButton->update(0.0f);
    // Smaller than the main one, it can be too small for its word on a small screen (the title's
    // CUSTOMISE at 480 x 320): it grows as far as its neighbours leave room.
    growUntilWordReads(*middleButton, largestScaleBetween(*middleButton, *sideButton, *mainButton));

    for (ShootButton* button : {mainButton, sideButton, middleButton}) {
        // Each button's tag, which is the state it leads to, also becomes its child tag.
        addChild(button, 0, button->getTag());
    }
    listenToButtons({mainButton, middleButton, sideButton},
                    [this](Touch* touch, Event* event) { return buttonTouched(touch, event); });
    return true;
}

bool MenuPageLayer::buttonTouched(Touch* touch, Event* event) {
    ShootButton* button = touchedButton(event);
    if (button == nullptr || !button->isVisible() || !button->pointCircleCollision(touch->getLocation())) {
        return false;
    }
    button->shot(touch->getLocation());
    if (FrontEndScene* frontEnd = frontEndOfButton(button)) {
        // The page's own state is the change's from, and the button's tag is its to.
        frontEnd->changeState(pageState, button->getTag());
    }
    return true;
}

void MenuPageLayer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*) {
    if (EventKeyboard::isBackKey(keyCode)) {
        goBack();
    }
}
