// The base of every event that travels through the event dispatcher.
#pragma once

#include "engine/core/Ref.h"

#include <cstdint>

namespace kovra {

class Node;

// An event lives for one dispatch, usually on its sender's stack. A listener may stop it, which
// ends the walk over the remaining listeners.
class Event : public Ref {
public:
    enum class Type : int32_t { TOUCH, KEYBOARD, ACCELERATION, MOUSE, FOCUS, GAME_CONTROLLER, CUSTOM };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }

    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // The node of the scene-graph listener being called, else null; set by the dispatcher.
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* target) { _currentTarget = target; }

private:
    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr; // not retained
};

} // namespace kovra
