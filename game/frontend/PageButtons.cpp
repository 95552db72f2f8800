// Making page buttons and finding the front end.
#include "game/frontend/PageButtons.h"

#include "engine/core/Event.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "game/frontend/FrontEndScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/SceneTags.h"
#include "game/shell/ShootButton.h"
#include "game/shell/StartupAssets.h"

#include <string>

using namespace kovra;

// With no app the art scale falls back to 1. When the skeleton cannot be read, null is returned
// before any look field is applied.
ShootButton* makePageButton(const ButtonLook& look) {
    const AppDelegate* app = AppDelegate::get();
    ShootButton* button = ShootButton::createWithFile(look.skeletonFile, std::string(kSkeletonAtlasFile),
                                                      app != nullptr ? app->resourceScale : 1.0f);
    if (button == nullptr) {
        return nullptr;
    }
    button->shotColour = look.shotColour;
    button->idleAnimation = look.idleAnimation;
    button->returnToIdle = true;
    // Loops the idle animation on track 0 from the start, so the button idles before it is ever
    // shot.
    button->setAnimation(0, look.idleAnimation, true);
    button->setTag(look.tag);
    return button;
}

void listenToButtons(std::initializer_list<ShootButton*> buttons,
                     std::function<bool(Touch*, Event*)> onBegan) {
    EventListenerTouchOneByOne* listener = nullptr;
    for (ShootButton* button : buttons) {
        if (button == nullptr) {
            continue;
        }
        // The first non-null button gets a fresh listener, and each later button gets a clone of
        // it. A scene-graph listener is bound to one node, so every button needs its own copy.
        // Example: for {null, a, b}, null is skipped, a gets the created listener and b gets its
        // clone.
        EventListenerTouchOneByOne* registered =
            listener == nullptr ? EventListenerTouchOneByOne::create() : listener->clone();
        // Swallowing and the callback are set only on the first listener, before any clone is
        // taken, so each clone carries both.
        if (listener == nullptr) {
            registered->setSwallowTouches(true);
            registered->onTouchBegan = onBegan;
            listener = registered;
        }
        button->getEventDispatcher()->addEventListenerWithSceneGraphPriority(registered, button);
    }
}

ShootButton* touchedButton(const Event* event) {
    // The current target is the node the listener was registered on; the result is null for a null
    // event or when that node is not a ShootButton.
    return event != nullptr ? dynamic_cast<ShootButton*>(event->getCurrentTarget()) : nullptr;
}

FrontEndScene* frontEndOfButton(Node* button) {
    Node* page = button != nullptr ? button->getParent() : nullptr;
    // Goes two levels up, from button to page to page's parent; null when either link is missing
    // or the grandparent is not a FrontEndScene.
    return page != nullptr ? dynamic_cast<FrontEndScene*>(page->getParent()) : nullptr;
}

FrontEndScene* runningFrontEnd() {
    // Checks hasInstance first, so asking never makes a director. The placeholder layer sits under
    // the same tag but is not a FrontEndScene, so while it runs the result is null.
    const Scene* scene = Director::hasInstance() ? Director::getInstance()->getRunningScene() : nullptr;
    return scene != nullptr ? dynamic_cast<FrontEndScene*>(scene->getChildByTag(kFrontEndLayerTag)) : nullptr;
}
