// The title logo as the front end shows it; the title and mode pages lay their buttons out against a
// copy of it.
#pragma once

#include "engine/math/Size.h"

namespace kovra {
class Sprite;
}

// Its height as a share of the visible height: 0.235 on a 4:3 screen, 0.3 on a wide one, else 0.26.
float logoHeightShare(float screenAspect);

// "logo.png" scaled and placed for the screen (autoreleased, not added); null (logged by the sprite)
// when the frame is missing.
kovra::Sprite* makeLogo(float screenAspect, const kovra::Size& visibleSize);
