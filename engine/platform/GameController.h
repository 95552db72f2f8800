// What remains of game-controller support: the controller list, the listener id and the handler of
// connection notices. Nothing in the engine or the game calls them; Linux sends no such notices.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kovra {

class Controller {
public:
    // Empty for the life of the process.
    static std::vector<Controller*> s_allController;
};

class EventListenerController {
public:
    static const std::string LISTENER_ID; // "__kv_controller"
};

// Calls the stored connection or disconnection function with the controller a notice names.
class GCControllerConnectionEventHandler {
public:
    using ControllerCallback = std::function<void(Controller*)>;

    static GCControllerConnectionEventHandler* getInstance();
    static void destroyInstance();

    void observerConnection(ControllerCallback connection, ControllerCallback disconnection);
    void onControllerConnected(Controller* controller) const;
    void onControllerDisconnected(Controller* controller) const;

private:
    GCControllerConnectionEventHandler() = default;

    ControllerCallback _connectionBlock;
    ControllerCallback _disconnectionBlock;
};

} // namespace kovra
