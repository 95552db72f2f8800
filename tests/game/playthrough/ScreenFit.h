// Whether a player can read the screen drawn now: every shown label, button, icon and figure lies
// inside the visible rectangle, no two labels overlap, and no label lies over a button, icon or figure
// that is not its own background. What is drawn is found by walking the running scene and the system
// views above it.
#pragma once

#include <string>
#include <vector>

namespace kovra::test {

// One line for each fault of the last laid-out frame; none when the screen reads.
std::vector<std::string> screenFitFaults();

} // namespace kovra::test
