// The round's art: coins, miss marks, the pause button, thief loot icons, laser bolts and the
// paint splatters left on the wall.
#pragma once

#include "tools/assetgen/UiStyle.h"

#include <vector>

namespace kovra::assetgen {

const std::vector<ui::FrameArt>& hudFrameArt();

} // namespace kovra::assetgen
