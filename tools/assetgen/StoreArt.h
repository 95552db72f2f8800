// The store window's pieces (corner, edge, backing and their untinted fills) and the marks laid over
// a store tile when its item is selected or equipped.
#pragma once

#include "tools/assetgen/UiStyle.h"

#include <vector>

namespace kovra::assetgen {

const std::vector<ui::FrameArt>& storeFrameArt();

} // namespace kovra::assetgen
