// The base of every event listener, and the ids of the listener kinds filed by the dispatcher.
#pragma once

#include "engine/core/Ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace kovra {

class Event;
class EventDispatcher;
class Node;

// A listener receives the events filed under its id. It is built paused and enabled, without node
// and unregistered; the dispatcher sets the rest while it holds the listener. Whenever it stops
// listening (disabled, paused or unregistered) it lets go of whatever it held across events, so a
// later change of state cannot revive a stale claim.
class EventListener : public Ref {
public:
    enum class Type : int32_t {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        GAME_CONTROLLER = 7,
        CUSTOM = 8,
    };

    // Ids of the kinds that live in higher layers or that this engine does not build.
    static constexpr std::string_view FOCUS_LISTENER_ID = "__kv_focus_event";
    static constexpr std::string_view MOUSE_LISTENER_ID = "__kv_mouse";
    static constexpr std::string_view CONTROLLER_LISTENER_ID = "__kv_controller";

    using Callback = std::function<void(Event*)>;

    ~EventListener() override;

    // Stores the three; registered false, paused true, enabled true.
    bool init(Type type, std::string_view listenerID, Callback callback);

    // A listener that is not available is not registered by the dispatcher.
    virtual bool checkAvailable() const;
    // A new autoreleased, unregistered listener of the same kind with the same callbacks.
    virtual EventListener* clone() = 0;

    Type getType() const { return _type; }
    const std::string& getListenerID() const { return _listenerID; }

    // A disabled listener is skipped by every dispatch.
    void setEnabled(bool enabled);
    bool isEnabled() const { return _isEnabled; }

    bool isPaused() const { return _paused; }
    bool isRegistered() const { return _isRegistered; }
    // 0 for a scene-graph listener.
    int getFixedPriority() const { return _fixedPriority; }
    Node* getAssociatedNode() const { return _node; }

protected:
    EventListener();

    // The tail of every create: runs init on a new listener (null when allocation failed) and
    // autoreleases it; deletes it and gives null when init fails.
    template <class Listener, class... Args>
    static Listener* initAndAutorelease(Listener* listener, Args&&... args) {
        if (listener == nullptr || !listener->init(std::forward<Args>(args)...)) {
            delete listener;
            return nullptr;
        }
        listener->autorelease();
        return listener;
    }

    // Nodes pause their listeners when they leave the running scene.
    void setPaused(bool paused);
    void setRegistered(bool registered);
    void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }
    void setAssociatedNode(Node* node) { _node = node; }

private:
    // Called each time the listener stops listening.
    virtual void onDeactivated() {}

    friend class EventDispatcher;

    Callback _onEvent; // called by the dispatcher for every event that is not a touch
    Type _type = Type::UNKNOWN;
    std::string _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr; // not retained
    bool _paused = true;
    bool _isEnabled = true;
};

} // namespace kovra
