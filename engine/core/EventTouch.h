// The touch event: one phase of one or more touches.
#pragma once

#include "engine/core/Event.h"

#include <cstdint>
#include <vector>

namespace kovra {

class Touch;

// Carries the touches of one phase. The touches belong to the GL view's slot table and are not
// retained here.
class EventTouch : public Event {
public:
    static constexpr int MAX_TOUCHES = 15;

    enum class EventCode : int32_t { BEGAN, MOVED, ENDED, CANCELLED };

    EventTouch();
    ~EventTouch() override;

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

} // namespace kovra
