// The acceleration event and the reading it carries.
#pragma once

#include "engine/core/Event.h"

namespace kovra {

// One motion-sensor reading: the acceleration along the device axes and when it was taken.
// A copy carries the readings only; it starts with a reference count of its own.
class Acceleration : public Ref {
public:
    Acceleration() = default;
    Acceleration(double ax, double ay, double az, double atTimestamp)
        : x(ax), y(ay), z(az), timestamp(atTimestamp) {}
    Acceleration(const Acceleration& other)
        : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp) {}
    Acceleration& operator=(const Acceleration& other) {
        x = other.x;
        y = other.y;
        z = other.z;
        timestamp = other.timestamp;
        return *this;
    }
    ~Acceleration() override;

    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

// Holds its own copy of the reading, so the sender's record may go at once.
class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acceleration);
    ~EventAcceleration() override;

    // Handed to the listeners' callbacks, which take it by pointer.
    Acceleration* getAcceleration() { return &_acceleration; }

private:
    Acceleration _acceleration;
};

} // namespace kovra
