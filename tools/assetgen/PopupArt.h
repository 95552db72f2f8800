// The popup's art: its panel, buttons and tinted overlay pieces, the icon border and plate, the
// large popup icons, and the "new" badge and shot decal laid over buttons.
#pragma once

#include "tools/assetgen/UiStyle.h"

#include <string_view>
#include <vector>

namespace kovra::assetgen {

const std::vector<ui::FrameArt>& popupFrameArt();

// The "new" badge's word as painted, in the frame's master pixels, for the record of painted words;
// with the colours of its letters and of the pill under them.
struct BadgeWord {
    std::string_view frame;
    std::string_view word;
    ui::PaintedWord sizes;
    float pictureHeight = 0.0f;
    Rgba face;
    Rgba ground;
};
BadgeWord newTagWord();

} // namespace kovra::assetgen
