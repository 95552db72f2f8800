// The game's first scene until the front end arrives.
#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Layer.h"

namespace kovra {
class Scene;
class Touch;
} // namespace kovra

// The logo on the menu colour; a touch anywhere leaves a burst of sparks and a click, so a player sees
// the program answer. Sits under the front-end tag, where the front end's layer will be.
class PlaceholderFrontEnd : public kovra::LayerColor {
public:
    static constexpr kovra::Color4B kBackground{24, 38, 64, 255};

    // A new scene holding the layer; null when it cannot be built.
    static kovra::Scene* createScene();
    static PlaceholderFrontEnd* create();

    bool init() override;

private:
    void addLogo();
    bool touchBegan(kovra::Touch* touch);
};
