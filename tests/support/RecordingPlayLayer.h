// A play layer standing in for the round in tests of what the platform side asks of a round: it
// builds none of the round and records the pauses, rewarded-video and interstitial calls it receives.
#pragma once

#include "game/rounds/GameScene.h"

#include <vector>

namespace kovra::test {

class RecordingPlayLayer : public GameScene {
public:
    bool init() override { return Layer::init(); }
    void localpause() override { ++pauses; }
    void watchedVideo(bool withoutReward) override { watched.push_back(withoutReward); }
    void didDismissAd(int code) override { dismissals.push_back(code); }

    int pauses = 0;
    std::vector<bool> watched;
    std::vector<int> dismissals;
};

} // namespace kovra::test
