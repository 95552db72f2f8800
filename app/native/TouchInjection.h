// Touches made at design points, and keys, handed to the director's view the way the platform's are:
// the host's replay and the test harness both touch the game this way.
#pragma once

#include "engine/core/EventKeyboard.h"
#include "engine/math/Vec2.h"
#include "engine/platform/linux/InputTranslation.h"

#include <cstdint>

namespace kovra {

// The frame pixel (origin top left) whose touch the view turns into the design point (origin bottom
// left), which is also where the point is drawn: through the director's projection, so it holds at
// every frame size and design resolution. (The 3D projection shows a hair more than the design area,
// so a point on its edge lies up to a pixel outside the frame.)
Vec2 designToFramePixels(const Vec2& designPoint);

// One touch phase at a design point, as the platform would deliver it; nothing without a view.
void injectTouch(TouchPhase phase, intptr_t id, const Vec2& designPoint);

// A key pressed or released, as the platform would deliver it; nothing without a view.
void injectKey(EventKeyboard::KeyCode code, bool pressed);

} // namespace kovra
