// One finger on the screen: the record the GL view keeps per touch slot.
#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Vec2.h"

namespace kovra {

// Points are stored in view coordinates: design units, origin at the top left of the viewport, y
// down. World coordinates (origin bottom left, y up) come from a converter the director installs,
// since this layer cannot see the director.
class Touch : public Ref {
public:
    using ViewToWorld = Vec2 (*)(const Vec2& viewPoint);

    // Null restores the identity.
    static void setViewToWorld(ViewToWorld converter);

    Touch();
    ~Touch() override;

    // The first call also captures the start point; later calls keep it.
    void setTouchInfo(int id, float x, float y);

    // The slot number given by the GL view, not the platform's identifier.
    int getId() const { return _id; }

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // Movement since the previous point, in world coordinates.
    Vec2 getDelta() const;

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace kovra
