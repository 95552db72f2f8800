// The fixed child tags by which platform callbacks find the screens of the running scene.
#pragma once

// The round's play layer (a PlayLayer) in a round's scene.
inline constexpr int kPlayLayerTag = 9862;
// The front end's layer (a FrontEndLayer) in the front end's scene.
inline constexpr int kFrontEndLayerTag = 9863;
