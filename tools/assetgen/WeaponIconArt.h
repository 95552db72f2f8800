// The weapon page's tile icons: pistols, paintball marker, shotgun, uzis, laser guns, the coming
// rocket launcher and the weapon vote.
#pragma once

#include "tools/assetgen/UiStyle.h"

#include <vector>

namespace kovra::assetgen {

const std::vector<ui::FrameArt>& weaponIconFrameArt();

} // namespace kovra::assetgen
