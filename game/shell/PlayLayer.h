// What the shell and the host ask of a running round: pause, its game-over state, the ad and reward
// hand-over, and the layer their popups go on. The round's layer implements it; the shell finds it
// under the play-layer tag (AppDelegate::findPlayLayer) and keeps no pointer to it.
#pragma once

#include <cstdint>

namespace kovra {
class Node;
}

class PlayLayer {
public:
    virtual ~PlayLayer() = default;

    // The round's layer, where popups for the round are added.
    virtual kovra::Node* popupLayer() = 0;
    // Pauses a running round: the pause menu shows. Nothing after the round has ended.
    virtual void localpause() = 0;
    // A sign-in completed while this finished round was on screen: the score and rank again.
    virtual void lateCheckRank() = 0;
    // A rewarded video offered by this round was watched (false; true does nothing).
    virtual void watchedVideo(bool skipped) = 0;
    // The interstitial of a pending restart or quit has been dismissed (or none was shown).
    virtual void didDismissAd(int) = 0;
    // Unique to this round for the life of the process: a video reward is handed only to the round
    // whose offer started the video.
    virtual std::uint64_t getOfferToken() const = 0;

    bool gameOver = false; // the round has ended; set by the round
};
