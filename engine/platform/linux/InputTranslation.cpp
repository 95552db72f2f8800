// Input rules of the window back end: coordinates, touch hand-overs and life-cycle de-duplication.
#include "engine/platform/linux/InputTranslation.h"

#include <algorithm>

namespace kovra {

Vec2 fingerToPixels(float normalisedX, float normalisedY, int drawableWidth, int drawableHeight) {
    // For example 0.25 and 0.5 on an 800x600 drawable give (200, 300).
    return Vec2(normalisedX * static_cast<float>(drawableWidth),
                normalisedY * static_cast<float>(drawableHeight));
}

Vec2 windowToPixels(int x, int y, float contentScale) {
    // For example (100, 50) at a scale of 2 gives (200, 100).
    return Vec2(static_cast<float>(x) * contentScale, static_cast<float>(y) * contentScale);
}

float contentScale(int drawableWidth, int windowWidth) {
    // A 1600-pixel drawable in an 800-unit window gives 2.0; a zero or negative window width gives
    // 1.
    return windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.0f;
}

bool isMouseFromTouch(uint32_t mouseId) {
    return mouseId == kTouchMouseId;
}

// ---- TouchBatch ----

void TouchBatch::add(TouchPhase phase, intptr_t id, Vec2 point) {
    // A change of phase, a full batch or a finger already held hands over what was gathered first;
    // two Moved touches of id 3 thus reach the listener in two calls.
    if (_count > 0 && (phase != _phase || _count == NativeSurface::kMaxTouchesPerEvent || holds(id))) {
        flush();
    }
    _phase = phase;
    const auto slot = static_cast<std::size_t>(_count);
    _ids[slot] = id;
    _xs[slot] = point.x;
    _ys[slot] = point.y;
    ++_count;
}

void TouchBatch::flush() {
    const int count = _count;
    if (count == 0) {
        return;
    }
    // The count is cleared before the listener is called, so the batch is empty again whatever the
    // listener does.
    _count = 0;
    switch (_phase) {
    case TouchPhase::Began:
        _listener.touchesBegan(count, _ids.data(), _xs.data(), _ys.data());
        return;
    case TouchPhase::Moved:
        _listener.touchesMoved(count, _ids.data(), _xs.data(), _ys.data());
        return;
    case TouchPhase::Ended:
        _listener.touchesEnded(count, _ids.data(), _xs.data(), _ys.data());
        return;
    case TouchPhase::Cancelled:
        _listener.touchesCancelled(count, _ids.data(), _xs.data(), _ys.data());
        return;
    }
}

bool TouchBatch::holds(intptr_t id) const {
    // Only the first _count slots are live; later ones hold ids from earlier batches.
    const auto end = _ids.begin() + _count;
    return std::find(_ids.begin(), end, id) != end;
}

// ---- BackgroundTracker ----

bool BackgroundTracker::enterBackground() {
    // Repeated notices return false after the first, so only a real change is delivered.
    const bool changed = !_inBackground;
    _inBackground = true;
    return changed;
}

bool BackgroundTracker::enterForeground() {
    const bool changed = _inBackground;
    _inBackground = false;
    return changed;
}

} // namespace kovra
