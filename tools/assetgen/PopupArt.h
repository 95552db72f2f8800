// The popup's art: its panel, buttons and tinted overlay pieces, the icon border and plate, the
// large popup icons, and the "new" badge and shot decal laid over buttons.
#pragma once

#include "tools/assetgen/UiStyle.h"

#include <vector>

namespace kovra::assetgen {

const std::vector<ui::FrameArt>& popupFrameArt();

} // namespace kovra::assetgen
