// A play layer standing in for the round in tests of what the platform side asks of a round: it
// records the pauses, rewarded-video and interstitial calls it receives.
#pragma once

#include "game/rounds/GameScene.h"

#include <vector>

namespace kovra::test {

class StandInRound : public GameScene {
public:
    bool init() override { return Layer::init(); }
    void localpause() override { pauses += 1; }
    void watchedVideo(bool withoutReward) override { watched.push_back(withoutReward); }
    void didDismissAd(int code) override { dismissals.push_back(code); }

    std::vector<bool> watched;
    std::vector<int> dismissals;
    int pauses = 0;
};

} // namespace kovra::test
