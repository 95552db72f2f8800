// The round's play layer, found by platform callbacks and by the enemies under the play-layer tag of
// a round's scene.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Size.h"
#include "engine/scene/Layer.h"

#include <cstdint>
#include <vector>

class BasicEnemy;
class DoubleLabel;
class PlayerCharacter;

namespace kovra {
class Sprite;
}

// So far what the platform side, the player's figure and the enemies ask of a running round: to pause
// when the application goes to the background, to take a rewarded video's reward, to go on after an
// interstitial, to end on an enemy's shot. The round itself builds on this class.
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

    // The enemy's shot went off: the round ends.
    virtual void enemyFired(BasicEnemy*) {}

    // A text that rises from the bottom middle and fades: 1.5 s, or 2 s when longer.
    void addFloatingLabel(const char* text, kovra::Color3B colour, bool longer);
    // The icon of an item won from a thief, popping up left of the score line after the ones before.
    void addThiefItemIcon(bool rare);

    // ---- State read by the figure and the enemies ----

    kovra::Size visibleSize;
    int coinMultiplier = 0; // coins per coin unit: 1, or 2 in a double-coins round
    int itemsWon = 0;       // items won from thieves this round
    int rareItemsWon = 0;
    bool gameOver = false;
    DoubleLabel* scoreLabel = nullptr;          // a child
    PlayerCharacter* player = nullptr;          // a child
    std::vector<BasicEnemy*> enemies;           // children, by panel
    std::vector<kovra::Sprite*> thiefItemIcons; // children, in the order won

private:
    std::uint64_t _offerToken;
};
