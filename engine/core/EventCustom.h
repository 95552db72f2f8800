// The custom event: a named event with an optional pointer for its listeners.
#pragma once

#include "engine/core/Event.h"

#include <string>

namespace kovra {

// Listeners of a custom event are filed under the event's name.
class EventCustom : public Event {
public:
    explicit EventCustom(std::string eventName);
    ~EventCustom() override;

    const std::string& getEventName() const { return _eventName; }

    // Not owned; null when built.
    void* getUserData() const { return _userData; }
    void setUserData(void* userData) { _userData = userData; }

private:
    void* _userData = nullptr;
    std::string _eventName;
};

} // namespace kovra
