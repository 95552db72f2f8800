// The three allowed misses as three marks near the top of a round; the round reads its count to
// find the third miss.
#pragma once

#include "engine/math/Size.h"
#include "engine/scene/Node.h"

#include <array>

namespace kovra {
class Sprite;
}

// Marks fill left, middle, right; later misses are counted but change nothing on screen. The round
// moves, hides, shows, pauses and resumes it. Main thread only.
class MissDisplay : public kovra::Node {
public:
    // Autoreleased; with the marks' frame missing the marks draw nothing (logged).
    static MissDisplay* create();
    bool init() override;

    // Counts a miss and fills the next mark.
    void addMiss();
    // The mark shows "miss.png" and swells to 1.25 times its size and back within 0.35 s.
    void fillMiss(kovra::Sprite* mark);

    kovra::Size visibleSize;
    std::array<kovra::Sprite*, 3> marks{}; // left, middle, right; children
    int misses = 0;

private:
    MissDisplay() = default;
};
