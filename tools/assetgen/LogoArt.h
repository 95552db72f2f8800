// The game's title lettering (the logo frame) and the credits picture of the credits page.
#pragma once

#include "tools/assetgen/UiStyle.h"

#include <vector>

namespace kovra::assetgen {

const std::vector<ui::FrameArt>& logoFrameArt();

// The project's own credits, lettered on a dark panel; at most 1.25 times wider than high.
Bitmap drawCredits();

} // namespace kovra::assetgen
