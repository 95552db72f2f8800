// The title page: play, settings and the customisation store under the logo.
#pragma once

#include "game/frontend/MenuPageLayer.h"

// The store button's "new" tag blinks while a clothing category holds an item not yet seen in the
// store. Main thread only.
class TitleLayer : public MenuPageLayer {
public:
    // Null when the layer cannot be built.
    static TitleLayer* create();
    bool init() override;

private:
    TitleLayer() = default;
};
