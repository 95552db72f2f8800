// The holder of a round's wave state: the spawns left in the wave, the wave's number and the current
// difficulty tier's values. The round's wave steps read and write it.
#pragma once

#include "engine/scene/Node.h"

// A child of the round layer that draws nothing. Main thread only.
class WaveCreator : public kovra::Node {
public:
    static WaveCreator* create();
    // 25 spawns left in wave 1.
    bool init() override;

    int spawnsLeft = 0;
    int waveNumber = 0;
    float spawnInterval = 0.0f; // seconds between spawn attempts
    int doubleSpawnPercent = 0; // chance that an attempt sends a second enemy
    float moveTime = 0.0f;      // seconds an enemy takes to step out
    float fireDelay = 0.0f;     // seconds an enemy stands before it fires
    int extraThieves = 0;       // thieves the tier adds to the allowance
    float thiefPercent = 0.0f;  // chance that a spawned enemy is a thief

private:
    WaveCreator() = default;
};
