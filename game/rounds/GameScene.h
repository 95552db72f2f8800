// The round's play layer, found by platform callbacks under the play-layer tag of a round's scene.
#pragma once

#include "engine/scene/Layer.h"

#include <cstdint>

// So far what the platform side asks of a running round: to pause when the application goes to the
// background, to take a rewarded video's reward and to go on after an interstitial. The round itself
// builds on this class.
class GameScene : public kovra::Layer {
public:
    GameScene();

    // Pauses a running round; a match ignores it.
    virtual void localpause() {}
    // A rewarded video offered by this layer was watched; the controller always passes false.
    virtual void watchedVideo(bool) {}
    // The interstitial shown when the round was restarted or left has been dismissed.
    virtual void didDismissAd(int) {}
    // A sign-in completed while this finished single-player round was on screen: look its world rank
    // up again.
    virtual void lateCheckRank() {}

    // Unique to this layer for the life of the process: a video reward is handed only to the layer
    // whose offer started the video.
    std::uint64_t getOfferToken() const { return _offerToken; }

    bool gameOver = false; // the round has ended

private:
    std::uint64_t _offerToken;
};
