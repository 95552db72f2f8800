// The host's --touches option.
#pragma once

#include "app/native/TouchScript.h"

#include <cstddef>
#include <vector>

namespace kovra {

// Hands recorded touches to the view, each before the first frame drawn after as many frames as it
// was recorded after.
class TouchReplay {
public:
    explicit TouchReplay(std::vector<TouchRecord> records) : _records(std::move(records)) {}

    // Delivers, in order, every record not yet delivered whose frame is at most framesDrawn.
    void deliver(unsigned framesDrawn);

private:
    std::vector<TouchRecord> _records;
    std::size_t _next = 0;
};

} // namespace kovra
