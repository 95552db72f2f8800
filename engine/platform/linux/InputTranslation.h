// The rules by which the window back end turns window-system input into touches and life-cycle
// notices, kept apart from the window system so that they can be tested without one.
#pragma once

#include "engine/math/Vec2.h"
#include "engine/platform/NativeSurface.h"

#include <array>
#include <cstdint>

namespace kovra {

// The touch id of the left mouse button; the window system's finger ids are never negative.
constexpr intptr_t kMouseTouchId = -1;
// The mouse id that SDL gives to mouse events made up from touches (SDL_TOUCH_MOUSEID).
constexpr uint32_t kTouchMouseId = 0xFFFFFFFFu;

// A finger position, normalised to 0..1 of the window, in drawable pixels.
Vec2 fingerToPixels(float normalisedX, float normalisedY, int drawableWidth, int drawableHeight);
// A mouse position in window units, in drawable pixels.
Vec2 windowToPixels(int x, int y, float contentScale);
// Drawable pixels per window unit; 1 while the window reports no width.
float contentScale(int drawableWidth, int windowWidth);
// A mouse event that repeats a touch already delivered as one: one tap is one touch.
bool isMouseFromTouch(uint32_t mouseId);

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Gathers consecutive touches of one phase so that they reach the listener together, as the fingers
// of one event do on a phone. One hand-over holds at most kMaxTouchesPerEvent touches and each
// finger once; a touch that would break either rule starts the next hand-over, so none is lost.
class TouchBatch {
public:
    explicit TouchBatch(NativeSurfaceListener& listener) : _listener(listener) {}

    void add(TouchPhase phase, intptr_t id, Vec2 point);
    // Hands over what was gathered; call before any other notice so that the order is kept.
    void flush();

private:
    bool holds(intptr_t id) const;

    NativeSurfaceListener& _listener;
    TouchPhase _phase = TouchPhase::Began;
    int _count = 0;
    std::array<intptr_t, NativeSurface::kMaxTouchesPerEvent> _ids{};
    std::array<float, NativeSurface::kMaxTouchesPerEvent> _xs{};
    std::array<float, NativeSurface::kMaxTouchesPerEvent> _ys{};
};

// Lets a background or foreground notice through only when the state changes: minimising a window
// also hides it, and the game must not be paused or resumed twice.
class BackgroundTracker {
public:
    // Each returns whether the notice should be delivered.
    bool enterBackground();
    bool enterForeground();

    bool isInBackground() const { return _inBackground; }

private:
    bool _inBackground = false; // a new window starts in the foreground
};

} // namespace kovra
