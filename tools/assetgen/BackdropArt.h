// The backdrops: the tiled background, the lobby backdrop, the share picture's border and the front
// end's scrolling pose strips; also the round's never-shown touch-area image.
#pragma once

#include "tools/assetgen/UiStyle.h"

#include <vector>

namespace kovra::assetgen {

const std::vector<ui::FrameArt>& backdropFrameArt();

// Seamless in both directions: the game tiles it from the screen centre outwards.
Bitmap drawBackgroundTile();
// Only its size is read (to scale invisible touch areas).
Bitmap drawTouchAreaImage();

} // namespace kovra::assetgen
