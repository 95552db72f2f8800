// The custom-event listener.
#pragma once

#include "engine/core/EventListener.h"

#include <functional>
#include <string>

namespace kovra {

class EventCustom;

// Filed under the name of the custom event it hears, such as "director_after_draw".
class EventListenerCustom : public EventListener {
public:
    using CustomCallback = std::function<void(EventCustom*)>;

    static EventListenerCustom* create(const std::string& eventName, const CustomCallback& callback);
    ~EventListenerCustom() override;

    bool init(const std::string& eventName, const CustomCallback& callback);

    // Available when a callback was given.
    bool checkAvailable() const override;
    EventListenerCustom* clone() override;

protected:
    EventListenerCustom();

private:
    CustomCallback _onCustomEvent;
};

} // namespace kovra
