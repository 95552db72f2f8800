// The shootable buttons of the front-end pages: made one way, found back from a touch, and the way
// from a page to its front end.
#pragma once

#include "engine/math/Color.h"

#include <functional>
#include <initializer_list>

class FrontEndScene;
class ShootButton;

namespace kovra {
class Event;
class Node;
class Touch;
} // namespace kovra

// A button's skeleton, its idle animation (also its shot's return), the tint of its shot and its tag.
struct ButtonLook {
    const char* skeletonFile;
    const char* idleAnimation;
    kovra::Color3B shotColour;
    int tag;
};

// From the shared atlas at the art's scale, tagged, idling on track 0 and returning to idle after a
// shot; null (logged by the button) when its skeleton cannot be read.
ShootButton* makePageButton(const ButtonLook& look);

// One swallowing touch listener for the first button, a clone of it for each further one; null
// buttons are skipped.
void listenToButtons(std::initializer_list<ShootButton*> buttons,
                     std::function<bool(kovra::Touch*, kovra::Event*)> onBegan);

// The button the touch listener is registered on.
ShootButton* touchedButton(const kovra::Event* event);

// The front end that shows the page holding the button (the button's parent's parent), or null.
FrontEndScene* frontEndOfButton(kovra::Node* button);

// The front end of the running scene, or null when none runs.
FrontEndScene* runningFrontEnd();
