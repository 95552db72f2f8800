// The round's play layer, found by platform callbacks under the play-layer tag of a round's scene.
#pragma once

#include "engine/scene/Layer.h"

// So far only what the application object asks of a running round: to pause when the application
// goes to the background. The round itself builds on this class.
class GameScene : public kovra::Layer {
public:
    // Pauses a running round; a match ignores it.
    virtual void localpause() {}
};
