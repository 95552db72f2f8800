// The base of the title and mode-select pages: three shootable buttons under the logo, each leading
// to the page its tag names, over the menu decor (strips, logo and lines shown, coins hidden).
#pragma once

#include "engine/math/Size.h"
#include "engine/scene/Layer.h"
#include "game/frontend/PageButtons.h"

class AppDelegate;
class FrontEndScene;
class ShootButton;

// A hit plays the shot and asks the front end for the button's page; a hidden or missed button leaves
// the touch to the listeners below. Main thread only.
class MenuPageLayer : public kovra::Layer {
public:
    // The back key: goBack.
    void onKeyReleased(kovra::EventKeyboard::KeyCode keyCode, kovra::Event* event) override;
    // What the page's back button does; the title page has none.
    virtual void goBack() {}

    // The buttons' layout for a screen shape: the main button's width in logo widths, and how many of
    // its own widths the side button stands in from the logo's left edge.
    static float mainButtonWidthShare(float screenAspect);
    static float sideButtonInset(float screenAspect);

    kovra::Size visibleSize;
    AppDelegate* app = nullptr;
    int pageState = 0;

protected:
    // The layer, the analytics screen, the back key, and the decor when a front end runs.
    bool initPage(int state, const char* analyticsScreen);
    // Lays the buttons out against the logo: the main one right under its right end, the side one at
    // 0.8 of its scale near its left end, the middle one between them at middleScaleShare of the main
    // one's scale. False (logged) when a button cannot be made.
    bool addButtons(const ButtonLook& mainLook, const ButtonLook& sideLook, const ButtonLook& middleLook,
                    float middleScaleShare);

    ShootButton* mainButton = nullptr;
    ShootButton* sideButton = nullptr;
    ShootButton* middleButton = nullptr;

private:
    void showMenuDecor(FrontEndScene& frontEnd);
    bool buttonTouched(kovra::Touch* touch, kovra::Event* event);
};
