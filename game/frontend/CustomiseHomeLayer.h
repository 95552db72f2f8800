// The customisation store's entrance: seven category buttons in the store window, each with a caption
// and, for clothing, a blinking "new" mark while its category holds an item not yet seen.
#pragma once

#include "game/frontend/CustomiseBaseLayer.h"

// Takes back any preview from the clothing pages: the figure wears the saved outfit. Back leads to
// the title page. Main thread only.
class CustomiseHomeLayer : public CustomiseBaseLayer {
public:
    bool initWithParent(kovra::Node* parent) override;

private:
    bool buttonTouched(kovra::Touch* touch, kovra::Event* event);
};
