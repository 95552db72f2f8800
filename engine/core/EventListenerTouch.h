// Touch listeners: one touch at a time with claiming and swallowing, or all touches of a phase at once.
#pragma once

#include "engine/core/EventListener.h"

#include <functional>
#include <string_view>
#include <vector>

namespace kovra {

class Touch;

// Receives each touch on its own. A touch is claimed when onTouchBegan returns true; only claimed
// touches reach the other callbacks. A swallowing listener keeps a claimed touch from the
// listeners after it. Claims are dropped when the touch ends or is cancelled, and whenever the
// listener stops listening (disabled, paused, removed).
class EventListenerTouchOneByOne : public EventListener {
public:
    static constexpr std::string_view LISTENER_ID = "__kv_touch_one_by_one";

    using TouchBeganCallback = std::function<bool(Touch*, Event*)>;
    using TouchCallback = std::function<void(Touch*, Event*)>;

    static EventListenerTouchOneByOne* create();
    ~EventListenerTouchOneByOne() override;

    bool init();

    // Available when onTouchBegan is set.
    bool checkAvailable() const override;
    // Copies the callbacks and the swallow flag; the copy claims nothing.
    EventListenerTouchOneByOne* clone() override;

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    TouchBeganCallback onTouchBegan;
    TouchCallback onTouchMoved;
    TouchCallback onTouchEnded;
    TouchCallback onTouchCancelled;

protected:
    EventListenerTouchOneByOne();

private:
    friend class EventDispatcher;

    void onDeactivated() override { _claimedTouches.clear(); }
    void claimTouch(Touch* touch) { _claimedTouches.push_back(touch); }
    bool hasClaimed(const Touch* touch) const;
    void releaseTouch(const Touch* touch);

    std::vector<Touch*> _claimedTouches; // not retained: the GL view owns the touches
    bool _needSwallow = false;
};

// Receives every touch of a phase that no swallowing one-by-one listener kept for itself.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static constexpr std::string_view LISTENER_ID = "__kv_touch_all_at_once";

    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;

    static EventListenerTouchAllAtOnce* create();
    ~EventListenerTouchAllAtOnce() override;

    bool init();

    // Available when any of the four callbacks is set.
    bool checkAvailable() const override;
    EventListenerTouchAllAtOnce* clone() override;

    TouchesCallback onTouchesBegan;
    TouchesCallback onTouchesMoved;
    TouchesCallback onTouchesEnded;
    TouchesCallback onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
};

} // namespace kovra
