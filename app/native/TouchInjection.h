// Touches made at design points, handed to the director's view the way the platform's are: the
// host's replay and the test harness both touch the game this way.
#pragma once

#include "engine/math/Vec2.h"
#include "engine/platform/linux/InputTranslation.h"

#include <cstdint>

namespace kovra {

// The frame pixel (origin top left) whose touch the view turns into the design point (origin bottom
// left): the inverse of the view's conversion, so it holds at every frame size and design resolution.
Vec2 designToFramePixels(const Vec2& designPoint);

// One touch phase at a design point, as the platform would deliver it; nothing without a view.
void injectTouch(TouchPhase phase, intptr_t id, const Vec2& designPoint);

} // namespace kovra
