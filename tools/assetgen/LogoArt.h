// The game's title lettering (the logo frame) and the credits picture of the credits page.
#pragma once

#include "tools/assetgen/UiStyle.h"

#include <string_view>
#include <vector>

namespace kovra::assetgen {

const std::vector<ui::FrameArt>& logoFrameArt();

// The project's own credits, lettered on a dark panel; at most 1.25 times wider than high.
Bitmap drawCredits();

// The credits picture's smallest lettering as painted, in its pixels, for the record of painted words.
struct CreditsWord {
    std::string_view word;
    ui::PaintedWord sizes;
    float pictureHeight = 0.0f;
};
CreditsWord creditsSmallestWord();

} // namespace kovra::assetgen
