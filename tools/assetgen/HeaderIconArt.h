// The store pages' header icons (settings, statistics, coins, customise and its six outfit pages,
// single and match weapons) and the two social offer icons, each a symbol on a round badge.
#pragma once

#include "tools/assetgen/UiStyle.h"

#include <vector>

namespace kovra::assetgen {

const std::vector<ui::FrameArt>& headerIconFrameArt();

} // namespace kovra::assetgen
