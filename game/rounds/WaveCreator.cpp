// The wave holder.
#include "game/rounds/WaveCreator.h"

#include "game/rounds/RoundRules.h"

#include <new>

WaveCreator* WaveCreator::create() {
    auto* creator = new (std::nothrow) WaveCreator();
    if (creator != nullptr && creator->init()) {
        creator->autorelease();
        return creator;
    }
    delete creator;
    return nullptr;
}

bool WaveCreator::init() {
    if (!Node::init()) {
        return false;
    }
    // Wave 1 starts with 25 spawns. The tier fields keep their zero defaults until other code
    // writes them.
    spawnsLeft = kFirstWaveSize;
    waveNumber = 1;
    return true;
}
