// Touch records and their conversion to world coordinates.
#include "engine/core/Touch.h"

namespace kovra {
namespace {

// Shared by every Touch; while it is null, the world getters return the stored view points
// unchanged.
Touch::ViewToWorld s_viewToWorld = nullptr;

Vec2 toWorld(const Vec2& viewPoint) {
    return s_viewToWorld == nullptr ? viewPoint : s_viewToWorld(viewPoint);
}

} // namespace

void Touch::setViewToWorld(ViewToWorld converter) {
    s_viewToWorld = converter;
}

Touch::Touch() = default;

Touch::~Touch() = default;

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    _prevPoint = _point;
    _point = Vec2(x, y);
    // On the first call the previous point is also set to the new one, so the first getDelta is
    // zero: setTouchInfo(0, 10, 20) leaves start, previous and current all at (10, 20).
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 Touch::getLocation() const {
    return toWorld(_point);
}

Vec2 Touch::getPreviousLocation() const {
    return toWorld(_prevPoint);
}

Vec2 Touch::getStartLocation() const {
    return toWorld(_startPoint);
}

Vec2 Touch::getDelta() const {
    return getLocation() - getPreviousLocation();
}

} // namespace kovra
