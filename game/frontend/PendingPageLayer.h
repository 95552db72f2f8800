// The store-style pages still to be built (free coins, settings, credits, statistics): their window,
// header and back button, and a notice in place of their content, so that every page of the menu can
// be reached and left.
#pragma once

#include "game/frontend/CustomiseBaseLayer.h"

class PendingPageLayer : public CustomiseBaseLayer {
public:
    // The page of the state (11, 12, 15 or 16); null for any other state.
    static PendingPageLayer* create(int state, kovra::Node* parent);

    bool initWithParent(kovra::Node* parent) override;

    int state = 0;
};
